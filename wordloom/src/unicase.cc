#include "wordloom/src/unicase.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace wordloom {

std::string lower_text(std::string_view utf8) {
  // ASCII is by far the most common input; it needs no trip through UTF-16.
  bool ascii = true;
  for (const char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    std::string out(utf8);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
  }
  // ICU counts in 32 bits; no word or context comes near that size.
  if (utf8.size() > 0x7FFFFFFF) return std::string(utf8);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace wordloom
