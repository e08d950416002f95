// Reading a stored word list: a vector of Word, each a byte string (the word's
// ISO-8859-1 bytes) and a u8 rank. The words are taken in stored order, not
// sorted and not deduplicated: stored lists are expected in Wordlist order.
// Shared by the language data and the singles catalogue.
#ifndef WORDLOOM_SRC_WORDLIST_RECORD_H_
#define WORDLOOM_SRC_WORDLIST_RECORD_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "wordloom/src/record_reader.h"
#include "wordloom/src/wordlist.h"

namespace wordloom {

// Number of languages; a stored language index must be below it.
inline constexpr std::uint32_t kLanguageCount = 6;

// `what` names the list's count in an error message ("wp1 count").
template <typename Marker>
Wordlist<Marker> read_wordlist(RecordReader& in, const char* what) {
  // Smallest word: an empty byte string and its rank.
  const std::uint64_t n = in.count(what, 9);
  std::vector<Word<Marker>> words;
  words.reserve(RecordReader::reserve_for(n, sizeof(Word<Marker>)));
  for (std::uint64_t i = 0; i < n && in.ok(); ++i) {
    Stringx wordx(in.bytes("word"));
    const std::uint8_t rank = in.u8("word rank");
    words.push_back({std::move(wordx), rank});
  }
  if (!in.ok()) return {};
  return Wordlist<Marker>(std::move(words));
}

}  // namespace wordloom

#endif  // WORDLOOM_SRC_WORDLIST_RECORD_H_
