#include "zeph/src/autocorrect.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wordloom/src/capitalize.h"
#include "wordloom/src/utf8.h"

namespace zeph {
namespace {

using wordloom::Capitalize;

constexpr std::uint8_t kEnglish = 1;
constexpr std::uint8_t kSwedish = 0;
constexpr std::string_view kRightQuote = "\xE2\x80\x99";  // U+2019

std::size_t chars(const CandidateConcrete& c) { return wordloom::utf8::count(c.word); }

// Exact: rank 0 and not a phonetic guess.
bool exact(const CandidateConcrete& c) { return c.rank == 0 && c.fuzzy == 0; }

// Worth correcting to: a near-exact rank, or any phonetic match.
bool qualifies(const CandidateConcrete& c) { return c.rank < 2 || c.fuzzy != 0; }

std::string without_right_quotes(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (std::size_t i = 0; i < word.size();) {
    if (word.substr(i, kRightQuote.size()) == kRightQuote) {
      i += kRightQuote.size();
    } else {
      out.push_back(word[i++]);
    }
  }
  return out;
}

// The index of the first qualifying entry at or after `from`.
std::optional<std::size_t> next_qualifying(const std::vector<CandidateConcrete>& c, std::size_t from) {
  for (std::size_t i = from; i < c.size(); ++i) {
    if (qualifies(c[i])) return i;
  }
  return std::nullopt;
}

enum class Rule { kStop, kGeneral, kEnglish };

// Which rule decides between the first two qualifying candidates A and B,
// by A's rank and how B compares with it. One branch per case, in order.
Rule rule_for(std::uint64_t ra, std::uint64_t rb, bool longer, bool capital, std::uint8_t lang) {
  const Rule english = lang == kEnglish ? Rule::kEnglish : Rule::kStop;
  if (ra == 0) {
    if (rb != 0 || longer) return Rule::kGeneral;
    if (capital) return Rule::kGeneral;
    return Rule::kStop;
  }
  if (ra == 1) {
    if (rb > 2) return Rule::kGeneral;
    return english;
  }
  if (ra == 2) {
    if (rb > 3) return Rule::kGeneral;
    return english;
  }
  return english;  // rank 3 or more
}

// General rule: any language but Swedish, or a rank small for the shorter
// word's length.
bool general_promotes(std::uint64_t ra, std::size_t m, std::uint8_t lang) {
  return lang != kSwedish || ra + 3 <= m;
}

// English rule: a long enough word clearly ahead of the runner-up (or ahead
// only by the runner-up being the same word with an apostrophe); else a
// rank-1 candidate ahead of one of rank 2 or more.
bool english_promotes(const CandidateConcrete& a, const CandidateConcrete& b, std::size_t m) {
  const std::uint64_t ra = a.rank;
  const std::uint64_t rb = b.rank;
  if (m >= 5 && ra + 3 <= m &&
      (rb >= ra + 2 || (rb == ra + 1 && without_right_quotes(b.word) == a.word))) {
    return true;
  }
  return ra == 1 && rb >= 2;
}

void promote(std::vector<CandidateConcrete>& c, std::size_t a) {
  // Entries 1 .. a-1 move up by one; the rest keep their places.
  std::rotate(c.begin() + 1, c.begin() + static_cast<std::ptrdiff_t>(a),
              c.begin() + static_cast<std::ptrdiff_t>(a) + 1);
  c[1].autocorrect = 1;
}

}  // namespace

void apply_autocorrection(Candvec& list, bool enabled) {
  std::vector<CandidateConcrete>& c = list.candidates();
  const wordloom::Token& typed = list.token();

  // Preconditions: asked for, something behind the typed word, no correction
  // already in place (a magnet's or a join's), a typed word in a correctable
  // case, and a known typed word only at the start of a sentence in lower case.
  if (!enabled || c.size() < 2 || c[1].autocorrect != 0) return;
  if (!typed.can_be_autocorrected()) return;
  if (c[0].wordlist != 0 &&
      !(Capitalize::is_lowercase(typed.deref()) && typed.sentence_start)) {
    return;
  }

  const std::optional<std::size_t> a_index = next_qualifying(c, 1);
  if (!a_index) return;
  const std::size_t a = *a_index;
  const std::optional<std::size_t> b = next_qualifying(c, a + 1);
  const CandidateConcrete& ca = c[a];
  const std::size_t t0 = chars(c[0]);
  const std::size_t count_a = chars(ca);
  const std::uint64_t ra = ca.rank;
  const std::uint8_t lang = list.language();
  const bool typed_lower = Capitalize::is_lowercase(c[0].word);

  // Very short typed words take only an exact candidate.
  if (t0 <= 2 && !exact(ca)) return;
  // Never correct to an abbreviation or a word with a full stop.
  if (!ca.word.empty() && ca.word.back() == '.') return;
  // Short guesses: not to a rare word, and not to a capital for lower case.
  if (count_a <= 5 && !exact(ca) &&
      (ca.level == 3 || (typed_lower && !Capitalize::is_lowercase(ca.word)))) {
    return;
  }

  if (!b) {
    if (ra < 6) promote(c, a);
    return;
  }

  const CandidateConcrete& cb = c[*b];
  const std::size_t count_b = chars(cb);
  const std::size_t m = std::min(count_a, count_b);
  const bool longer = count_a >= t0 && count_b > count_a;
  const bool capital = count_a == t0 && typed_lower && Capitalize::is_capitalized(ca.word);

  bool promotes = false;
  switch (rule_for(ra, cb.rank, longer, capital, lang)) {
    case Rule::kStop:
      break;
    case Rule::kGeneral:
      promotes = general_promotes(ra, m, lang);
      break;
    case Rule::kEnglish:
      promotes = english_promotes(ca, cb, m);
      break;
  }
  if (promotes) promote(c, a);
}

}  // namespace zeph
