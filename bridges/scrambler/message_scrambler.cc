#include "bridges/scrambler/message_scrambler.h"

#include <sodium.h>

#include <cstdint>

namespace bridges {
namespace {

// XOR of every byte with the key's bytes repeated from the key's start.
std::string xorWithKey(std::string_view bytes, std::string_view key) {
  std::string out(bytes);
  // A running key index instead of i % n: no division per byte.
  std::size_t k = 0;
  for (char& c : out) {
    c ^= key[k];
    if (++k == key.size()) k = 0;
  }
  return out;
}

}  // namespace

namespace {

// True for the 64 letters of standard Base64 and the padding "=".
constexpr bool isBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

}  // namespace

std::optional<std::string> base64Decode(std::string_view text) {
  // libsodium's decoder takes some bytes outside the alphabet (those above
  // 0x7F) for letters, so the alphabet is checked here first; the decoder
  // then checks the padding and the unused bits.
  for (char c : text) {
    if (!isBase64Character(c)) return std::nullopt;
  }
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // No characters to ignore and no end pointer: the whole text must be
  // consumed, padding included, or the call fails.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), /*ignore=*/nullptr, &length, /*b64_end=*/nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::string base64Encode(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the encoder's terminating NUL
  return out;
}

bool isValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra;
    std::uint32_t cp;
    std::uint32_t minimum;
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, cp = b & 0x1F, minimum = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, cp = b & 0x0F, minimum = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, cp = b & 0x07, minimum = 0x10000;
    } else {
      return false;  // continuation byte, C0/C1 or F5..FF as a lead byte
    }
    if (n - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto c = static_cast<std::uint8_t>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::string MessageScrambler::keyFromText(std::string_view keyText) {
  std::optional<std::string> decoded = base64Decode(keyText);
  if (!decoded || !isValidUtf8(*decoded)) return {};
  return *std::move(decoded);
}

std::string MessageScrambler::scramble(std::string_view message, std::string_view key) {
  if (key.empty()) return std::string(message);
  return base64Encode(xorWithKey(message, key));
}

std::string MessageScrambler::descramble(std::string_view text, std::string_view key) {
  std::optional<std::string> decoded = base64Decode(text);
  if (!decoded) return {};
  if (key.empty()) return std::string(text);
  std::string out = xorWithKey(*decoded, key);
  if (!isValidUtf8(out)) return {};
  return out;
}

}  // namespace bridges
