// Strict UTF-8 helpers shared by the text modules.
//
// Decoding follows ICU's U8_NEXT, which rejects overlong forms, surrogates and
// code points above U+10FFFF; an ill-formed sequence decodes to a negative
// value and advances past the bytes that were examined.
#ifndef WORDLOOM_SRC_UTF8_H_
#define WORDLOOM_SRC_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wordloom::utf8 {

// Decodes the code point at `pos` and advances `pos`. Returns a negative value
// for an ill-formed sequence. Requires pos < text.size().
std::int32_t next(std::string_view text, std::size_t& pos);

// True when the whole text is well-formed UTF-8.
bool valid(std::string_view text);

// Appends the UTF-8 form of a code point (0 to 0x10FFFF, not a surrogate).
void append(std::string& out, std::uint32_t cp);

// Whether a code point has Unicode's White_Space property (false for a
// negative value, an ill-formed sequence).
bool is_white_space(std::int32_t cp);

// Number of pieces of the text separated by white space; empty pieces do not
// count. Ill-formed sequences count as part of a piece.
std::size_t count_words(std::string_view text);

// Number of code points in well-formed text.
std::size_t count(std::string_view text);

}  // namespace wordloom::utf8

#endif  // WORDLOOM_SRC_UTF8_H_
