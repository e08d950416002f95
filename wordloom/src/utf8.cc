/*
 * Decodes, checks, encodes and counts UTF-8 text, with ICU's U8_NEXT as the only decoder. valid,
 * count_words and count all loop on next, which always moves pos forward, so each loop ends. White
 * space is tested with an ASCII shortcut before ICU's property lookup.
 */
#include "wordloom/src/utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace wordloom::utf8 {

std::int32_t next(std::string_view text, std::size_t& pos) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t i = static_cast<std::int64_t>(pos);
  UChar32 c;
  // U8_NEXT moves i past at least one byte, even for an ill-formed sequence, and sets c negative
  // in that case.
  U8_NEXT(s, i, length, c);
  pos = static_cast<std::size_t>(i);
  return c;
}

bool valid(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (next(text, pos) < 0) return false;
  }
  return true;
}

void append(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // The lead byte's marker bits mark the length, and each continuation byte carries 6 bits:
    // U+00E9 gives 0xC3 0xA9.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_white_space(std::int32_t cp) {
  if (cp < 0) return false;
  // Tab, line feed, vertical tab, form feed and carriage return (0x09 to 0x0D) and space.
  if (cp < 0x80) return cp == ' ' || (cp >= 0x09 && cp <= 0x0D);
  return u_hasBinaryProperty(cp, UCHAR_WHITE_SPACE) != 0;
}

std::size_t count_words(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const bool space = is_white_space(next(text, pos));
    // A word is counted where a non-space code point follows a space or the start: " a  b" gives
    // 2.
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

std::size_t count(std::string_view text) {
  std::size_t n = 0;
  // Each ill-formed sequence counts as one.
  for (std::size_t pos = 0; pos < text.size(); ++n) next(text, pos);
  return n;
}

}  // namespace wordloom::utf8
