/*
 * Implements the word order and the prefix test on ISO-8859-1 bytes, and converts to and from
 * UTF-8 through Encoder. compare_word_bytes decides by folded bytes, then by length, then by raw
 * bytes, so case variants sort next to each other while different byte strings never compare
 * equal.
 */
#include "wordloom/src/stringx.h"

#include <algorithm>

#include "wordloom/src/encoder.h"

namespace wordloom {

int compare_word_bytes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t fa = fold_byte(static_cast<std::uint8_t>(a[i]));
    const std::uint8_t fb = fold_byte(static_cast<std::uint8_t>(b[i]));
    // "apple" against "apricot": the folds agree on A and P, then 'P' (0x50) is below 'R' (0x52),
    // so the result is -1.
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Same fold and length: raw unsigned bytes decide (string_view compares
  // through char_traits<char>, which compares as unsigned char).
  const int raw = a.compare(b);
  // "Abc" against "abc": the folds and lengths are equal, and 'A' (0x41) is below 'a' (0x61), so
  // the result is -1.
  return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

bool word_bytes_start_with(std::string_view self, std::string_view prefix) {
  if (self.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto s = static_cast<std::uint8_t>(self[i] & 0xDF);
    const auto p = static_cast<std::uint8_t>(prefix[i] & 0xDF);
    // é is 0xE9 and masks to 0xC9, while e masks to 0x45, so a stored é passes against a typed e;
    // the pair in the other order fails.
    if (s != p && !(s == 0xC9 && p == 0x45)) return false;
  }
  return true;
}

Stringx Stringx::from(std::string_view utf8) { return Encoder::encode(utf8); }

Stringx Stringx::to_lower() const {
  std::string out(bytes_);
  for (char& c : out) c = static_cast<char>(lower_byte(static_cast<std::uint8_t>(c)));
  return Stringx(std::move(out));
}

std::size_t Stringx::last_space_index() const {
  const std::size_t pos = bytes_.rfind(' ');
  // For "ab cd", rfind gives 2 and the result is 5 - 2 - 1 = 2.
  return pos == std::string::npos ? bytes_.size() : bytes_.size() - pos - 1;
}

std::string Stringx::to_text() const { return Encoder::decode(bytes_); }

std::ostream& operator<<(std::ostream& out, const Stringx& s) {
  return out << s.to_text();
}

}  // namespace wordloom
