// Conversion between the caller's UTF-8 text and word text (ISO-8859-1).
#ifndef WORDLOOM_SRC_ENCODER_H_
#define WORDLOOM_SRC_ENCODER_H_

#include <optional>
#include <string>
#include <string_view>

#include "wordloom/src/stringx.h"

namespace wordloom {

struct Encoder {
  // The ISO-8859-1 bytes of the text, with U+2019 and U+00B4 written as an
  // apostrophe. Text that holds a character above U+00FF is composed first
  // (Unicode NFC), so a letter written with a combining mark that ISO-8859-1
  // holds as one character is that character ("e" + U+0301 gives é). Fails
  // (nullopt) when a character of the composed text still lies above U+00FF
  // or the text is not well-formed UTF-8; there is no partial result.
  static std::optional<std::string> try_encode(std::string_view utf8);

  // try_encode, with failure as the empty word. Callers cannot tell text that
  // does not fit from empty text, and no word list stores either.
  static Stringx encode(std::string_view utf8);

  // Every byte becomes the character of the same code point. Cannot fail.
  static std::string decode(std::string_view bytes);
};

}  // namespace wordloom

#endif  // WORDLOOM_SRC_ENCODER_H_
