// The words of a whole text that neither the loaded dictionary nor the user's
// own words know, for the caller to mark as possible misspellings.
#ifndef ZEPH_SRC_UNKNOWN_WORDS_H_
#define ZEPH_SRC_UNKNOWN_WORDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zeph/src/lib.h"

namespace zeph {

// Walks `text` (UTF-8) token by token with the album's tokenizer and keeps
// the words, e-mail addresses and URLs that the dictionary does not hold
// (under spelling variant `variant`, 1 or 2) and the user words do not hold
// in any case. A token ending with "-" is looked up without that hyphen and
// listed with it. The kept tokens are joined in text order by line feeds,
// repeats included, with none at the end; no unknown word gives the empty
// text. nullopt when the album has no dictionary.
//
// The text is read in one pass, chunk by chunk between white space; chunks of
// 101 bytes or more are skipped whole. Memory grows with the result only,
// never with the length of the text. Reads the engine, never changes it.
std::optional<std::string> unknown_words(const Zeph& engine, std::string_view text,
                                         std::uint32_t variant);

}  // namespace zeph

#endif  // ZEPH_SRC_UNKNOWN_WORDS_H_
