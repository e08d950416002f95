#include "wordloom/src/encoder.h"

#include <cstdint>

#include "wordloom/src/utf8.h"

namespace wordloom {

std::optional<std::string> Encoder::try_encode(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::int32_t cp = utf8::next(utf8, pos);
    if (cp == 0x2019 || cp == 0xB4) cp = '\'';
    if (cp < 0 || cp > 0xFF) return std::nullopt;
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
