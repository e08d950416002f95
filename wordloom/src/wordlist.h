// Sorted word lists with a one-byte rank per word.
//
// A Wordlist<M> owns a vector of words in ascending Stringx order without
// identical entries or empty words (when built with add). Lists read from
// language data or a catalogue are taken as stored; every search assumes the
// same order. Searches only read and may run concurrently; add and clear need
// exclusive access.
#ifndef WORDLOOM_SRC_WORDLIST_H_
#define WORDLOOM_SRC_WORDLIST_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "wordloom/src/capitalize.h"
#include "wordloom/src/markers.h"
#include "wordloom/src/stringx.h"

namespace wordloom {

// Converts a list number; nullopt for any value other than 1 to 4, so an
// invalid WordlistType cannot be formed.
std::optional<WordlistType> wordlist_type_from(std::uint16_t number);

template <typename Marker>
struct Word {
  Stringx wordx;
  std::uint8_t rank = 0;  // as stored in data; 0 for words added at run time
};

struct FindResult {
  bool found = false;
  std::uint64_t index = 0;  // the match, or the insertion point
};

namespace wordlist_detail {

// The list's binary search: ends on the last of several equal entries.
// `c(i)` answers how entry i stands against the sought value (<0, 0, >0).
template <typename Cmp>
FindResult binary_search(std::size_t n, Cmp&& c) {
  if (n == 0) return {false, 0};
  std::size_t base = 0;
  std::size_t size = n;
  while (size > 1) {
    const std::size_t half = size / 2;
    const std::size_t mid = base + half;
    if (c(mid) <= 0) base = mid;
    size -= half;
  }
  const int r = c(base);
  if (r == 0) return {true, base};
  return {false, r < 0 ? base + 1 : base};
}

// Case-insensitive order: Stringx order of the lower()ed bytes of both sides,
// computed in place.
int compare_lowered(std::string_view a, std::string_view b);

}  // namespace wordlist_detail

template <typename Marker>
class Wordlist {
 public:
  using WordType = Word<Marker>;
  static constexpr WordlistType kType = Marker::kType;

  Wordlist() = default;
  explicit Wordlist(std::vector<WordType> words) : words_(std::move(words)) {}

  // Inserts at the sorted place; an empty or unencodable word, or one whose
  // bytes are already present, is dropped (the stored rank stays).
  void add(std::string_view utf8) { add(WordType{Stringx::from(utf8), 0}); }
  void add(WordType word) {
    if (word.wordx.empty()) return;
    const FindResult r = wordlist_detail::binary_search(words_.size(), [&](std::size_t i) {
      return Stringx::cmp(words_[i].wordx, word.wordx);
    });
    if (r.found) return;
    words_.insert(words_.begin() + static_cast<std::ptrdiff_t>(r.index), std::move(word));
  }

  // The same list as add() called for each word in turn, built in
  // O(n log n): the words are appended, sorted stably and cut to the first of
  // identical entries, so a word already present keeps its rank and among
  // equal new words the first offered wins. Empty words are dropped.
  void add_all(std::vector<WordType> batch) {
    std::erase_if(batch, [](const WordType& w) { return w.wordx.empty(); });
    if (batch.empty()) return;
    words_.reserve(words_.size() + batch.size());
    for (WordType& w : batch) words_.push_back(std::move(w));
    std::stable_sort(words_.begin(), words_.end(), [](const WordType& a, const WordType& b) {
      return Stringx::cmp(a.wordx, b.wordx) < 0;
    });
    words_.erase(std::unique(words_.begin(), words_.end(),
                             [](const WordType& a, const WordType& b) { return a.wordx == b.wordx; }),
                 words_.end());
  }

  // Case-insensitive search; among case variants it lands on the lower-case
  // one when the list holds it.
  FindResult find_id(std::string_view utf8) const {
    return find_lowered(Stringx::from(utf8));
  }

  // Whether the list holds the text in a spelling compatible with how it was
  // typed: a lower-case typing needs a lower-case entry; any other typing is
  // known from any case variant.
  bool contains_compatible_word(std::string_view utf8) const;

  // The contiguous run of entries beginning with `prefix` around the entry
  // the search finds; borrowed until the list changes.
  std::span<const WordType> starts_with_stringx(const Stringx& prefix) const {
    const auto starts = [&](std::size_t i) {
      return word_bytes_start_with(words_[i].wordx.bytes(), prefix.bytes());
    };
    const FindResult r = wordlist_detail::binary_search(words_.size(), [&](std::size_t i) {
      return starts(i) ? 0 : Stringx::cmp(words_[i].wordx, prefix);
    });
    if (!r.found) return {};
    std::size_t first = r.index;
    std::size_t last = r.index + 1;
    while (first > 0 && starts(first - 1)) --first;
    while (last < words_.size() && starts(last)) ++last;
    return std::span<const WordType>(words_.data() + first, last - first);
  }

  const std::vector<WordType>& words() const { return words_; }
  std::size_t size() const { return words_.size(); }
  bool empty() const { return words_.empty(); }
  void clear() { words_.clear(); }

 private:
  FindResult find_lowered(const Stringx& q) const {
    return wordlist_detail::binary_search(words_.size(), [&](std::size_t i) {
      return wordlist_detail::compare_lowered(words_[i].wordx.bytes(), q.bytes());
    });
  }

  std::vector<WordType> words_;
};

template <typename Marker>
bool Wordlist<Marker>::contains_compatible_word(std::string_view utf8) const {
  const FindResult r = find_lowered(Stringx::from(utf8));
  if (!r.found) return false;
  if (!Capitalize::is_lowercase(utf8)) return true;
  return Capitalize::is_lowercase(words_[r.index].wordx.to_text());
}

}  // namespace wordloom

#endif  // WORDLOOM_SRC_WORDLIST_H_
