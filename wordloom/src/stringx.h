// Word text: ISO-8859-1 bytes, one byte per character.
//
// Every word held by the library (word lists, the compressed dictionary, the
// n-gram model) is a Stringx. The order defined by Stringx::cmp is the order
// of every sorted list the library searches, so it must not change.
#ifndef WORDLOOM_SRC_STRINGX_H_
#define WORDLOOM_SRC_STRINGX_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace wordloom {

struct Candidate;

// fold(b): clears bit 0x20, and takes 0xC9 (É, and so é) as 'E'. Case variants
// of one letter fold alike; it also merges some non-letter pairs ('@' and '`',
// space and NUL), which is part of the rule.
constexpr std::uint8_t fold_byte(std::uint8_t b) {
  b = static_cast<std::uint8_t>(b & 0xDF);
  return b == 0xC9 ? std::uint8_t{0x45} : b;
}

// lower(b): sets bit 0x20 except on '@'. A bit operation, not a language's
// lower-casing ('ß' becomes 'ÿ', '_' becomes 0x7F).
constexpr std::uint8_t lower_byte(std::uint8_t b) {
  return b == 0x40 ? b : static_cast<std::uint8_t>(b | 0x20);
}

// The order of word bytes: folded bytes up to the shorter length, then the
// shorter first, then the raw bytes. Returns <0, 0 or >0. No allocation.
int compare_word_bytes(std::string_view a, std::string_view b);

// True when `self` begins with `prefix` under the fold; a stored É/é also
// matches a typed E/e, but not the reverse.
bool word_bytes_start_with(std::string_view self, std::string_view prefix);

// A word's text as owned ISO-8859-1 bytes. Equality is byte identity.
class Stringx {
 public:
  Stringx() = default;
  explicit Stringx(std::string bytes) : bytes_(std::move(bytes)) {}

  // Encoder::encode of UTF-8 text: empty when the text does not fit ISO-8859-1.
  static Stringx from(std::string_view utf8);
  // A copy of a candidate's word bytes (already ISO-8859-1; not re-encoded).
  static Stringx from(const Candidate& c);

  static int cmp(const Stringx& a, const Stringx& b) {
    return compare_word_bytes(a.bytes_, b.bytes_);
  }
  Stringx to_lower() const;
  bool starts_with_stringx(const Stringx& prefix) const {
    return word_bytes_start_with(bytes_, prefix.bytes_);
  }
  // Number of bytes after the last space byte (the whole length when there is
  // none, 0 when the value ends in a space).
  std::size_t last_space_index() const;

  // The text as UTF-8.
  std::string to_text() const;

  std::string_view bytes() const { return bytes_; }
  const std::string& str() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  std::uint8_t operator[](std::size_t i) const {
    return static_cast<std::uint8_t>(bytes_[i]);
  }

  friend bool operator==(const Stringx&, const Stringx&) = default;

 private:
  std::string bytes_;
};

// Writes the decoded (UTF-8) text.
std::ostream& operator<<(std::ostream& out, const Stringx& s);

}  // namespace wordloom

#endif  // WORDLOOM_SRC_STRINGX_H_
