#include "testsupport/sample_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string_view>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "testsupport/wordzest_builder.h"
#include "wordloom/src/capitalize.h"
#include "wordloom/src/encoder.h"
#include "wordloom/src/stringx.h"
#include "wordloom/src/tokenizer.h"
#include "wordloom/src/unicase.h"

namespace testsupport {

namespace {

// The cut-offs. A word or n-gram seen once is as much chance as habit, and
// counting those would make the n-gram data almost five times as large, so
// everything counted must be seen kMinCount = 2 times or more; the model is
// then about 1.1 MB (0.6 MB of it the dictionary) and written in about half
// a second. The first word list takes the 2000 most frequent words (in the
// fortunes, those seen 19 times or more), which keeps short the walk through
// it that follows a sentence start. A bigram list keeps its 128 most
// frequent followers and a trigram list 32, so that the walk through a list
// for a typed prefix stays short; few lists are longer, and their tails are
// words seen two or three times.
constexpr std::size_t kFirstListWords = 2000;
constexpr std::size_t kBigramFollowers = 128;
constexpr std::size_t kTrigramFollowers = 32;
constexpr std::uint32_t kMinCount = 2;

// N-gram ids are 16 bits and 0xFFFF is reserved: at most 0xFFFF words.
constexpr std::size_t kMaxIds = 0xFFFF;

// Files of the fortunes package that hold no English prose.
constexpr std::string_view kNotProse[] = {"ascii-art", "translate-me"};

// The model's abbreviations, as the tokenizer compares them: whole, with
// their dots, in the case written, so every form meant is listed. Each is
// kept as one token that ends no sentence, so "(e.g. this" is no unknown
// "e.g" and no new sentence at "this". Only forms that seldom end a
// sentence: not "No." or "in.", nor "Inc." or "U.S.", which end many. The
// lower-case ones that also begin sentences are listed capitalized too
// ("E.g. this" reads as "e.g. this"); "Etc.", "Vs.", "A.m." and "P.m."
// hardly begin one, and "etc." and "p.m." end many.
const std::vector<std::string> kAbbreviations = {
    "e.g.", "i.e.", "etc.", "cf.",  "vs.",  "approx.", "a.m.", "p.m.", "Mr.",   "Mrs.",
    "Ms.",  "Dr.",  "Prof.", "St.", "Jr.",  "Sr.",     "Mt.",  "Rev.", "Capt.", "Lt.",
    "E.g.", "I.e.", "Cf.",  "Approx.",
};

// The whole of the regular file `path` in `text`; false with `reason` set
// when it cannot be opened or read, or is no regular file. A FIFO or a
// device is refused before it is opened, and the file checked again once
// open, without blocking, so that no read waits on one put in its place.
bool read_regular_file(const std::string& path, std::string& text, std::string& reason) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = "not a regular file";
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  const auto fail = [&](const char* why) {
    reason = why;
    ::close(fd);
    return false;
  };
  if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  text.clear();
  std::array<char, 1 << 16> buf;
  for (;;) {
    const ssize_t got = ::read(fd, buf.data(), buf.size());
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(std::strerror(errno));
    text.append(buf.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

// The fortunes of one file's text, appended to `out`.
void split_fortunes(std::string_view file, std::vector<std::string>& out) {
  std::string fortune;
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t end = file.find('\n', pos);
    if (end == std::string_view::npos) end = file.size();
    const std::string_view line = file.substr(pos, end - pos);
    pos = end + 1;
    if (line == "%") {
      if (!fortune.empty()) out.push_back(std::move(fortune));
      fortune.clear();
      continue;
    }
    for (const char c : line) {
      if (c == '\b') {
        // Overstriking: the character before the backspace gives way to the
        // one after it (for "_\bW" and "W\bW" alike), whole UTF-8 sequences.
        while (!fortune.empty() && (static_cast<unsigned char>(fortune.back()) & 0xC0) == 0x80) {
          fortune.pop_back();
        }
        if (!fortune.empty()) fortune.pop_back();
      } else if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
        fortune.push_back(' ');
      } else {
        fortune.push_back(c);
      }
    }
    fortune.push_back('\n');
  }
  if (!fortune.empty()) out.push_back(std::move(fortune));
}

// What a token of a text counts as: a word of the list (its index), the
// first word of a sentence that the list holds in two cases (resolved once
// every text is read), or a break that no n-gram reaches across.
constexpr std::uint32_t kBreak = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kTwoCases = 0x80000000u;  // flag on the capitalized form's index

// The words of the list and the counts of them over the texts.
class Counts {
 public:
  explicit Counts(std::vector<std::string> words) : words_(std::move(words)) {
    // Words past the first 2^21 - 1 (no word list is that long) are not
    // counted.
    const std::size_t counted = std::min<std::size_t>(words_.size(), (1u << kBits) - 1);
    index_.reserve(counted);
    for (std::uint32_t i = 0; i < counted; ++i) index_.try_emplace(words_[i], i);
    unigrams_.assign(words_.size(), 0);
    within_.assign(words_.size(), 0);
  }

  // First pass: each text as the model's tokenizer reads it, with its
  // abbreviations, turned into word indexes and breaks; counts how often
  // each word stands within sentences. An abbreviation is one token that
  // the list does not hold ("Mr." is not "Mr"), so it breaks the context as
  // it does for the reader, and the word after it continues the sentence.
  void read(const std::vector<std::string>& texts) {
    const wordloom::Tokenizer tokenizer(kAbbreviations);
    for (const std::string& text : texts) {
      bool sentence_start = true;
      for (const wordloom::Token& t : tokenizer.tokens(text)) {
        if (t.kind == wordloom::TokenType::Space) continue;  // as the n-gram keys skip it
        // The tokenizer starts a sentence after ".", "!" and "?", which are
        // punctuation and break the context themselves.
        if (t.kind == wordloom::TokenType::SentenceStart) {
          sentence_start = true;
          continue;
        }
        // Opening marks before a sentence's first word leave it the first.
        if (t.kind == wordloom::TokenType::Punctuation) {
          stream_.push_back(kBreak);
          continue;
        }
        stream_.push_back(t.kind == wordloom::TokenType::Word ? lookup(t.text, sentence_start) : kBreak);
        if (stream_.back() != kBreak && !sentence_start) ++within_[stream_.back()];
        sentence_start = false;
      }
      stream_.push_back(kBreak);
    }
  }

  // Second pass: how often each word, pair and triple of words occurs.
  void count() {
    std::uint32_t before = kBreak;
    std::uint32_t last = kBreak;
    for (std::uint32_t w : stream_) {
      if (w != kBreak && (w & kTwoCases) != 0) w = resolve(w & ~kTwoCases);
      if (w == kBreak) {
        before = last = kBreak;
        continue;
      }
      ++unigrams_[w];
      if (last != kBreak) {
        ++bigrams_[pack(last, w)];
        if (before != kBreak) ++trigrams_[pack(pack(before, last), w)];
      }
      before = last;
      last = w;
    }
    stream_ = {};
  }

  const std::vector<std::string>& words() const { return words_; }
  std::uint32_t unigram(std::uint32_t w) const { return unigrams_[w]; }
  const std::unordered_map<std::uint64_t, std::uint32_t>& bigrams() const { return bigrams_; }
  const std::unordered_map<std::uint64_t, std::uint32_t>& trigrams() const { return trigrams_; }

  // Word indexes are below 2^21; a key packs the words of an n-gram, its
  // last word in the lowest bits.
  static constexpr int kBits = 21;
  static std::uint64_t pack(std::uint64_t context, std::uint64_t w) { return (context << kBits) | w; }
  static std::uint32_t field(std::uint64_t key, int i) {
    return static_cast<std::uint32_t>((key >> (i * kBits)) & ((1u << kBits) - 1));
  }

 private:
  // A word of the text as a word of the list: the same text, or for a
  // capitalized first word of a sentence also its lower case.
  std::uint32_t lookup(std::string_view text, bool sentence_start) const {
    const auto exact = index_.find(text);
    if (!sentence_start || wordloom::Capitalize::captype(text) != wordloom::CapType::Capitalized) {
      return exact != index_.end() ? exact->second : kBreak;
    }
    const auto lower = index_.find(wordloom::lower_text(text));
    if (lower == index_.end()) return exact != index_.end() ? exact->second : kBreak;
    if (exact == index_.end()) return lower->second;
    return exact->second | kTwoCases;
  }

  // A capitalized first word of a sentence whose lower case the list holds
  // too: the form the texts write more often within sentences, lower case
  // on a tie ("It", "A" and "Will" become "it", "a" and "will"; "I" and
  // "John" stay).
  std::uint32_t resolve(std::uint32_t capitalized) const {
    const std::uint32_t lower = index_.find(wordloom::lower_text(words_[capitalized]))->second;
    return within_[capitalized] > within_[lower] ? capitalized : lower;
  }

  std::vector<std::string> words_;  // UTF-8, each fits ISO-8859-1
  std::unordered_map<std::string, std::uint32_t, wordloom::TextHash, wordloom::TextEq> index_;
  std::vector<std::uint32_t> stream_;
  std::vector<std::uint32_t> unigrams_;
  std::vector<std::uint32_t> within_;  // occurrences not first in a sentence
  std::unordered_map<std::uint64_t, std::uint32_t> bigrams_;
  std::unordered_map<std::uint64_t, std::uint32_t> trigrams_;
};

// An 8-bit score for a count: 255 for the `top` count, falling with the
// logarithm so that the whole range of counts keeps its order.
std::uint8_t score(std::uint32_t count, std::uint32_t top) {
  const double s = 255.0 * std::log1p(count) / std::log1p(top);
  return static_cast<std::uint8_t>(std::clamp(std::lround(s), 1L, 255L));
}

// One list of followers: (count, word), most frequent first, then in the
// list's order.
using Followers = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

void sort_followers(Followers& f) {
  std::sort(f.begin(), f.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
}

}  // namespace

std::vector<std::string> read_fortunes(const std::string& folder, FortuneFileError* error) {
  const auto failed = [error](std::string file, std::string reason) {
    if (error != nullptr) *error = FortuneFileError{std::move(file), std::move(reason)};
    return std::vector<std::string>();
  };
  // A folder that cannot be opened holds no fortune file; one that fails
  // while it is listed may have held more.
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return {};
  std::vector<std::filesystem::path> files;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find('.') != std::string::npos) continue;
    if (std::find(std::begin(kNotProse), std::end(kNotProse), name) != std::end(kNotProse)) continue;
    // A folder, or a link to one, is no fortune file; anything else without
    // an extension is, and must be read.
    std::error_code type_ec;
    if (it->is_directory(type_ec)) continue;
    files.push_back(it->path());
  }
  if (ec) return failed(folder, ec.message());
  std::sort(files.begin(), files.end());
  std::vector<std::string> fortunes;
  std::string text;
  std::string reason;
  for (const std::filesystem::path& file : files) {
    if (!read_regular_file(file.string(), text, reason)) return failed(file.string(), reason);
    split_fortunes(text, fortunes);
  }
  return fortunes;
}

Bytes sample_english_model(const std::vector<std::string>& words, const std::vector<std::string>& texts) {
  std::vector<std::string> listed;
  listed.reserve(words.size());
  for (const std::string& w : words) {
    if (wordloom::Encoder::try_encode(w)) listed.push_back(w);
  }
  if (listed.empty()) return {};
  Counts counts(std::move(listed));
  counts.read(texts);
  counts.count();
  const std::vector<std::string>& list = counts.words();

  // The words seen, most frequent first; only the first kMaxIds of them can
  // have an n-gram id.
  std::vector<std::uint32_t> seen;
  for (std::uint32_t w = 0; w < list.size(); ++w) {
    if (counts.unigram(w) > 0) seen.push_back(w);
  }
  std::sort(seen.begin(), seen.end(), [&](std::uint32_t a, std::uint32_t b) {
    return counts.unigram(a) != counts.unigram(b) ? counts.unigram(a) > counts.unigram(b) : a < b;
  });
  std::vector<bool> may_have_id(list.size(), false);
  for (std::size_t i = 0; i < seen.size() && i < kMaxIds; ++i) may_have_id[seen[i]] = true;

  // The first word list: the most frequent words, ranked by count.
  std::vector<std::uint32_t> first;
  for (std::uint32_t w : seen) {
    if (first.size() == kFirstListWords || counts.unigram(w) < kMinCount) break;
    first.push_back(w);
  }

  // The dictionary: every word, those of the first list at level 1, the
  // rest at level 2; all in both spelling variants.
  std::vector<bool> in_first(list.size(), false);
  for (std::uint32_t w : first) in_first[w] = true;
  std::vector<ZestEntry> dict;
  dict.reserve(list.size());
  for (std::uint32_t w = 0; w < list.size(); ++w) dict.push_back({list[w], 0x60u | (in_first[w] ? 1u : 2u)});
  const std::vector<std::uint8_t> blob = build_wordzest_blob(dict);

  AlbumSpec s;
  s.label = "sample-en";
  s.date = "2025-01-02T03:04:05Z";
  s.language = 1;  // English (code 2 at the C interface)
  s.wp2z = DictionarySpec{std::string(blob.begin(), blob.end()), dict.size()};
  if (!first.empty()) {
    const std::uint32_t top = counts.unigram(first.front());
    std::vector<std::pair<wordloom::Stringx, std::uint8_t>> ranked;
    for (std::uint32_t w : first) {
      ranked.emplace_back(wordloom::Encoder::encode(list[w]), score(counts.unigram(w), top));
    }
    std::sort(ranked.begin(), ranked.end(),
              [](const auto& a, const auto& b) { return wordloom::Stringx::cmp(a.first, b.first) < 0; });
    for (const auto& [w, rank] : ranked) s.wp1.push_back({w.str(), rank});
  }

  // The reader looks a context word up by its lower case, so the words of
  // one lower-case text share one context: the lists of its most frequent
  // form stand for it ("will", not "Will" as in "Will Rogers").
  std::unordered_map<std::string, std::uint32_t> class_index;
  std::vector<std::uint32_t> class_of(list.size(), kBreak);
  std::vector<bool> is_context(list.size(), false);
  for (const std::uint32_t w : seen) {
    if (!may_have_id[w]) break;
    const auto next = static_cast<std::uint32_t>(class_index.size());
    const auto [it, added] = class_index.try_emplace(wordloom::lower_text(list[w]), next);
    class_of[w] = it->second;
    is_context[w] = added;
  }

  // The lists: followers seen kMinCount times or more after a context, the
  // most frequent first, all with ids.
  struct List {
    std::uint32_t before;  // the word before the last; kBreak for a bigram
    std::uint32_t last;
    Followers followers;
  };
  std::vector<List> lists;
  const auto collect = [&](const std::unordered_map<std::uint64_t, std::uint32_t>& grams, std::size_t length,
                           bool trigram) {
    std::unordered_map<std::uint64_t, Followers> by_context;
    for (const auto& [key, n] : grams) {
      const std::uint32_t w = Counts::field(key, 0);
      const std::uint32_t last = Counts::field(key, 1);
      const bool context = is_context[last] && (!trigram || is_context[Counts::field(key, 2)]);
      if (n >= kMinCount && may_have_id[w] && context) by_context[key >> Counts::kBits].emplace_back(n, w);
    }
    for (auto& [key, followers] : by_context) {
      sort_followers(followers);
      if (followers.size() > length) followers.resize(length);
      const std::uint32_t before = trigram ? Counts::field(key, 1) : kBreak;
      lists.push_back({before, Counts::field(key, 0), std::move(followers)});
    }
  };
  collect(counts.bigrams(), kBigramFollowers, false);
  collect(counts.trigrams(), kTrigramFollowers, true);

  // N-gram ids: the words of the lists and their contexts, most frequent
  // first. A context is found by the last id of its lower-case text.
  std::vector<bool> needs_id(list.size(), false);
  for (const List& l : lists) {
    for (const auto& f : l.followers) needs_id[f.second] = true;
    needs_id[l.last] = true;
    if (l.before != kBreak) needs_id[l.before] = true;
  }
  std::vector<std::uint16_t> id(list.size(), 0);
  std::vector<std::uint16_t> context_id(class_index.size(), 0);
  for (const std::uint32_t w : seen) {
    if (!needs_id[w]) continue;
    id[w] = static_cast<std::uint16_t>(s.idmap.size());
    context_id[class_of[w]] = id[w];
    s.idmap.push_back(wordloom::Encoder::encode(list[w]).str());
  }

  // Bigram lists on the edges from 0xFFFF, trigram lists on the edge from
  // the last word's id to the one before; rows and entries by id.
  std::vector<std::tuple<std::uint16_t, std::uint16_t, PredListSpec>> edges;
  for (const List& l : lists) {
    PredListSpec spec;
    if (l.followers.size() == 1) {
      spec = PredListSpec{1, {id[l.followers[0].second]}, {}};
    } else {
      spec.tag = 3;
      const std::uint32_t top = l.followers.front().first;
      for (const auto& [n, w] : l.followers) spec.pairs.emplace_back(id[w], score(n, top));
    }
    const bool bigram = l.before == kBreak;
    const std::uint16_t last = context_id[class_of[l.last]];
    edges.emplace_back(bigram ? std::uint16_t{0xFFFF} : last, bigram ? last : context_id[class_of[l.before]],
                       std::move(spec));
  }
  std::sort(edges.begin(), edges.end(), [](const auto& a, const auto& b) {
    // The bigram row first, then the trigram rows.
    const auto row = [](std::uint16_t r) { return r == 0xFFFF ? -1 : int{r}; };
    return std::pair(row(std::get<0>(a)), std::get<1>(a)) < std::pair(row(std::get<0>(b)), std::get<1>(b));
  });
  for (auto& [row, inner, spec] : edges) {
    if (s.ngrams.empty() || s.ngrams.back().row != row) s.ngrams.push_back({row, {}});
    s.ngrams.back().entries.push_back({inner, std::move(spec)});
  }

  s.confusable_index = {{"their", {0}}, {"there", {0}}, {"they're", {0}},
                        {"to", {1}},    {"too", {1}},   {"two", {1}},
                        {"its", {2}},   {"it's", {2}}};
  s.confusable_sets = {"<their> belongs to them\n<there> in that place\n<they're> they are\n",
                       "<to> towards\n<too> also\n<two> 2\n", "<its> of it\n<it's> it is\n"};
  s.abbreviations = kAbbreviations;
  return album_bytes(s);
}

}  // namespace testsupport
