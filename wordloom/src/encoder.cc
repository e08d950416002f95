#include "wordloom/src/encoder.h"

#include <cstdint>

#include "wordloom/src/unicase.h"
#include "wordloom/src/utf8.h"

namespace wordloom {
namespace {

// try_encode of text that holds a character above U+00FF. The character may
// be a combining mark that makes one ISO-8859-1 letter with the letter
// before it (e + U+0301 is é), so the composed text is encoded instead. Text
// that composition leaves as it is (composed already, or ill-formed) does not
// fit.
std::optional<std::string> encode_composed(std::string_view utf8) {
  const std::string composed = compose_text(utf8);
  if (composed == utf8) return std::nullopt;
  return Encoder::try_encode(composed);
}

}  // namespace

std::optional<std::string> Encoder::try_encode(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::int32_t cp = utf8::next(utf8, pos);
    if (cp == 0x2019 || cp == 0xB4) cp = '\'';
    // Only text beyond ISO-8859-1 leaves the loop for the composition.
    if (cp < 0 || cp > 0xFF) return cp < 0 ? std::nullopt : encode_composed(utf8);
    out.push_back(static_cast<char>(cp));
  }
  return out;
}

Stringx Encoder::encode(std::string_view utf8) {
  std::optional<std::string> bytes = try_encode(utf8);
  return bytes ? Stringx(std::move(*bytes)) : Stringx();
}

std::string Encoder::decode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) utf8::append(out, static_cast<std::uint8_t>(c));
  return out;
}

}  // namespace wordloom
