// The prediction pipeline: gathers candidates for the word being typed from
// every source in a fixed order and lets the candidate list rank them.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wordloom/src/candidate.h"
#include "wordloom/src/capitalize.h"
#include "wordloom/src/encoder.h"
#include "wordloom/src/sentence.h"
#include "wordloom/src/stringx.h"
#include "wordloom/src/utf8.h"
#include "wordloom/src/wordzest.h"
#include "zeph/src/autocorrect.h"
#include "zeph/src/lib.h"

namespace zeph {
namespace {

using wordloom::Candidate;
using wordloom::CapType;
using wordloom::Capitalize;
using wordloom::Encoder;
using wordloom::Stringx;
using wordloom::Wordzest;
using wordloom::WordzestQuery;
using wordloom::WordzestWord;

// Attribute bits of dictionary entries that the pipeline reads itself.
constexpr std::uint32_t kMagnetBits = 0x2000 | 0x4000;
constexpr std::uint32_t kJoinAutocorrectBit = 0x20000;
constexpr std::uint32_t kLevelBits = 0x3;

// A typed word found anywhere inside this text never completes a two-word
// join.
constexpr std::string_view kJoinExclusions = " de en er ens ger ";

// The internal code of English, whose n-gram ranks and notes differ.
constexpr std::uint8_t kEnglish = 1;

// Phonetic costs that may mean the typed word is complete or a prefix.
bool exact_cost(std::uint64_t cost) { return cost == 0 || cost == 4; }

// The dictionary queries of one prediction, one per kind of lookup.
struct Queries {
  WordzestQuery typed;          // is the typed word known, and in which list
  WordzestQuery plain;          // magnet targets, n-gram checks, phonetic search
  WordzestQuery fuzzy_magnet;   // target of a magnet the phonetic search found
  WordzestQuery join;           // the two-word join: phrase entries only

  explicit Queries(const ZephPredictOptions& o)
      : typed{o.variant, o.filter, 1, 0, 0},
        plain{o.variant, o.filter, 0, 0, 0},
        fuzzy_magnet{0, 0, 0, 0, 0},
        join{o.variant, o.filter, 0, 0, 1} {}
};

// The rank of a phonetic match and whether it is a guess (`fuzzy`).
struct PhoneticResult {
  std::uint64_t rank = 0;
  bool fuzzy = false;
};

// Whether a non-phonetic candidate of rank r can no longer enter within the
// limit: the last wanted place is taken by a non-phonetic one at least as
// good.
bool fails_limit_test(const Candvec& list, std::uint64_t r) {
  const std::size_t limit = static_cast<std::size_t>(list.limit());
  if (limit == 0 || list.size() < limit) return false;
  const CandidateConcrete& last = list.candidates()[limit - 1];
  return last.rank <= r && last.fuzzy == 0;
}

// Whether a phonetic guess of rank r can no longer enter the full list.
bool fails_capacity_test(const Candvec& list, std::uint64_t r) {
  return list.at_capacity() && list.candidates().back().rank <= r;
}

// A match that costs 0 or 4 and collates equal to the typed word, or begins
// with it, is complete (rank 0, or 5 plus its extra length) and must fit within
// the limit; any other match is a phonetic guess ranked by its cost and must
// fit in the list. nullopt when it does not fit.
std::optional<PhoneticResult> phonetic_result(const Candvec& list, std::string_view found,
                                              std::uint64_t cost, const Stringx& typed) {
  const std::int32_t order = wordloom::zestcompare(found, typed.bytes());
  if (exact_cost(cost) && (order == 0 || order == 1)) {
    const std::uint64_t rank = found.size() > typed.size() ? found.size() - typed.size() + 5 : 0;
    if (fails_limit_test(list, rank)) return std::nullopt;
    return PhoneticResult{rank, false};
  }
  if (fails_capacity_test(list, cost)) return std::nullopt;
  return PhoneticResult{cost, true};
}

// Rank of an n-gram candidate of `len` bytes for a typed word of `typed_len`
// characters: as long or shorter is as good as typed; one letter more is
// close when the word ends in a doubled letter (or, in English, in 'e' or
// 'g', as in "hop" -> "hope", "sin" -> "sing").
std::uint64_t ngram_rank(std::string_view word, std::size_t typed_len, std::uint8_t language) {
  const std::size_t len = word.size();
  if (len <= typed_len) return 0;
  if (len == typed_len + 1 && len >= 3) {
    const char last = word[len - 1];
    if (last == word[len - 2]) return 1;
    if (language == kEnglish && (last == 'e' || last == 'g')) return 1;
  }
  return 5;
}

// The characters of the host's text that a two-word join replaces: both
// words and the white space between them, however their letters are written
// (a letter with a combining mark counts as the two characters the host
// holds). Both tokens borrow the text being predicted, the first before the
// second, so the run between them is a piece of it.
std::size_t join_replace_len(const wordloom::Token& first, const wordloom::Token& second) {
  const char* begin = first.text.data();
  const char* end = second.text.data() + second.text.size();
  return wordloom::utf8::count(std::string_view(begin, static_cast<std::size_t>(end - begin)));
}

// Adds one batch of phonetic matches from a small word list (user words or a
// single). Every match is weighed against the list as it was before the
// batch; only then are the kept ones added, in the order found.
void add_list_matches(Candvec& list, const std::vector<Candidate>& found, const Stringx& typed,
                      std::uint8_t wordlist) {
  struct Kept {
    const Candidate* match;
    PhoneticResult result;
  };
  std::vector<Kept> kept;
  for (const Candidate& m : found) {
    if (const auto r = phonetic_result(list, m.word, m.cost, typed)) kept.push_back({&m, *r});
  }
  for (const Kept& k : kept) {
    CandidateConcrete c;
    c.word = Encoder::decode(k.match->word);
    c.rank = k.result.rank;
    c.fuzzy = k.result.fuzzy ? 1 : 0;
    c.wordlist = wordlist;
    list.add_candidate(std::move(c));
  }
}

}  // namespace

Candvec Zeph::predict(const ZephPredictOptions& options, std::string_view text) const {
  // 0. Nothing to predict from, or nothing wanted.
  const Wordzest* dict = album_.wp2z();
  if (dict == nullptr || !album_.has_date() || options.max_candidates == 0) return Candvec();

  // 1. The context of the caret and the word being typed.
  const wordloom::Sentence sentence = album_.tokenize(text);
  const wordloom::Token token = sentence.last_word();
  const std::uint8_t language = album_.language();
  Candvec list(token, options.max_candidates, language);
  const std::string_view typed = token.deref();
  // The typed word as the word lists hold words: composed, in ISO-8859-1;
  // empty when it does not fit, and then it matches no word of any list.
  const Stringx typed_x = Stringx::from(typed);
  // Its length as the lists count it, one character per byte, so that a
  // letter written with a combining mark counts once. (The replace length
  // counts the characters of the text as the host holds it.)
  const std::size_t typed_len = typed_x.empty() ? token.char_count() : typed_x.size();
  const Queries q(options);

  // 2. The typed word itself, then a user magnet or else the dictionary's.
  // Whether a magnet was offered here: the phonetic search (step 6) finds a
  // dictionary magnet typed in full again, and must not offer its target a
  // second time.
  bool magnet_offered = false;
  if (!typed.empty()) {
    std::uint8_t typed_list = 0;
    if (const auto entry = dict->find(typed, q.typed)) {
      typed_list = static_cast<std::uint8_t>(entry->wordlist_type());
    } else if (userwords_.contains_compatible_word(typed)) {
      typed_list = static_cast<std::uint8_t>(wordloom::WordlistType::WpUser);
    } else {
      for (const wordloom::Single& single : catalogue_.singles()) {
        if (single.enabled && single.wordlist.contains_compatible_word(typed)) {
          typed_list = static_cast<std::uint8_t>(wordloom::WordlistType::WpCustom);
          break;
        }
      }
    }
    CandidateConcrete typed_word;
    // Offered composed, so that the same word found in a list is not
    // offered a second time in its other form.
    typed_word.word = std::string(list.typed_text());
    typed_word.wordlist = typed_list;
    list.add_candidate(std::move(typed_word));

    // A magnet replaces what was typed without asking when the typed word is
    // unknown, and always for the lone "i". A typed word that does not fit
    // ISO-8859-1 gets only the user's magnet: looked up as the empty word, it
    // would find the magnet of an empty dictionary entry.
    const std::uint8_t magnet_autocorrect = (typed_list == 0 || typed == "i") ? 1 : 0;
    if (const std::string* target = usermagnet(typed)) {
      CandidateConcrete c;
      c.word = *target;
      c.magnet = 1;
      c.autocorrect = magnet_autocorrect;
      const auto entry = dict->find(*target, q.plain);
      c.wordlist = entry ? static_cast<std::uint8_t>(entry->wordlist_type())
                         : static_cast<std::uint8_t>(wordloom::WordlistType::WpUser);
      list.add_candidate(std::move(c));
      magnet_offered = true;
    } else if (const auto magnet = typed_x.empty() ? std::nullopt : dict->find_magnet(typed)) {
      if (const auto target = dict->word_from_magnet(*magnet, q.plain)) {
        CandidateConcrete c;
        c.word = target->text();
        c.magnet = 1;
        c.autocorrect = magnet_autocorrect;
        c.wordlist = static_cast<std::uint8_t>(target->wordlist_type());
        list.add_candidate(std::move(c));
        magnet_offered = true;
      }
    }
  }

  // 3. Phrase completions from the enabled singles.
  for (const wordloom::Single& single : catalogue_.singles()) {
    if (!single.enabled) continue;
    for (const Candidate& m : album_.multi_word_search(single.wordlist, sentence)) {
      CandidateConcrete c;
      c.word = Encoder::decode(m.word);
      c.wordlist = static_cast<std::uint8_t>(wordloom::WordlistType::WpCustom);
      list.add_candidate(std::move(c));
    }
  }

  // 4. N-gram predictions and completions that the dictionary spells alike.
  {
    const wordloom::CandidateSet ngrams = album_.ngram_for_sentence(sentence);
    for (const Candidate& m : ngrams.candidates()) {
      if (list.at_capacity()) break;
      const std::uint64_t rank = ngram_rank(m.word, typed_len, language);
      if (fails_limit_test(list, rank)) continue;
      std::string word = Encoder::decode(m.word);
      if (!dict->contains(word, q.plain)) continue;
      CandidateConcrete c;
      c.word = std::move(word);
      c.rank = rank;
      c.wordlist = m.wordlist;
      list.add_candidate(std::move(c));
    }
  }

  // 5. Phonetic matches in the user words, then in each enabled single.
  if (typed_len >= 2 && !list.at_capacity()) {
    add_list_matches(list, album_.fuzzy_search(userwords_, typed), typed_x,
                     static_cast<std::uint8_t>(wordloom::WordlistType::WpUser));
    for (const wordloom::Single& single : catalogue_.singles()) {
      if (!single.enabled) continue;
      add_list_matches(list, album_.fuzzy_search(single.wordlist, typed), typed_x,
                       static_cast<std::uint8_t>(wordloom::WordlistType::WpCustom));
    }
  }

  // 6. Phonetic matches in the dictionary.
  if (typed_len >= 2) {
    const bool typed_lower = Capitalize::captype(typed) == CapType::Lowercase;
    // The visitor sees each match on a reused cursor, so a match that cannot
    // enter the list costs no copy of its word.
    dict->fuzzy_visit(typed, q.plain, language, [&](const WordzestWord& entry, std::uint64_t cost) {
      const auto result = phonetic_result(list, entry.word(), cost, typed_x);
      if (!result) return;
      CandidateConcrete c;
      if ((entry.attr() & kMagnetBits) != 0) {
        // A magnet entry offers its target, and only when it was typed in
        // full and step 2 offered no magnet (the user's, which overrides the
        // dictionary's, or this very one, whose autocorrect flag a second
        // copy would wipe out); otherwise it offers nothing.
        if (const auto target = dict->word_from_magnet(entry, q.fuzzy_magnet)) {
          if (result->fuzzy || result->rank != 0 || magnet_offered) return;
          c.word = target->text();
          c.magnet = 1;
        } else {
          c.word = entry.text();
        }
      } else {
        c.word = entry.text();
      }
      c.rank = result->rank;
      c.fuzzy = result->fuzzy ? 1 : 0;
      // A capitalized word for lower-case typing is a step away.
      if (typed_lower && Capitalize::captype(c.word) == CapType::Capitalized) ++c.rank;
      c.level = entry.attr() & kLevelBits;
      c.wordlist = static_cast<std::uint8_t>(entry.wordlist_type());
      list.add_candidate(std::move(c));
    });
  }

  // 7. The automatic correction.
  apply_autocorrection(list, options.autocorrect != 0);

  // 8. Two words typed apart that the dictionary knows as one. The words
  // are read composed, as the lists hold words.
  if (const auto pair = sentence.last_two_words()) {
    const std::string_view second = pair->second_text;
    if (kJoinExclusions.find(second) == std::string_view::npos) {
      std::string joined = pair->first_text;
      joined.append(second);
      if (const auto entry = dict->find(joined, q.join)) {
        CandidateConcrete c;
        c.word = std::move(joined);
        c.replace_len = join_replace_len(pair->first, pair->second);
        c.autocorrect = (entry->attr() & kJoinAutocorrectBit) != 0 ? 1 : 0;
        c.wordlist = static_cast<std::uint8_t>(entry->wordlist_type());
        list.add_candidate(std::move(c));
      }
    }
  }

  // 9. Confusable-word notes; English notes come in two spelling variants.
  std::string_view context;
  if (language == kEnglish && options.variant == 1) context = "@B ";
  if (language == kEnglish && options.variant == 2) context = "@A ";
  for (CandidateConcrete& c : list.candidates()) {
    std::optional<std::string> note = album_.confusables().get(c.word, context);
    c.note = note ? std::move(*note) : std::string();
  }

  return list;
}

}  // namespace zeph
