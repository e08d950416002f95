/*
 * Decodes little-endian fixed-width values and u64-length-prefixed strings from a borrowed byte
 * span, moving pos_ forward only when a read succeeds. Every read goes through take, which checks
 * the bounds before it moves the cursor. A failure goes through fail, which keeps the first
 * message and moves pos_ to the end, so each later read fails in take and returns a zero or empty
 * value. The checked readers (boolean, option, text, variant, count) read the field first, then
 * validate it, and report the offset where the field began.
 */
#include "wordloom/src/record_reader.h"

#include <utility>

#include "wordloom/src/utf8.h"

namespace wordloom {

void RecordReader::fail(std::string message) {
  // Only the first message is kept, but pos_ is moved to the end on every call.
  if (error_.empty()) error_ = std::move(message);
  // A failed reader answers every further read from the end of its input.
  pos_ = bytes_.size();
}

bool RecordReader::take(std::size_t n, const char* what, std::size_t& at) {
  // A failed reader reads nothing here; `at` is left as it was and each caller returns its zero
  // value.
  if (!ok()) return false;
  // Comparing with remaining() instead of testing pos_ + n keeps a very large n from wrapping
  // around.
  if (n > remaining()) {
    fail("Data ends inside " + std::string(what) + " at offset " + std::to_string(pos_) +
         " (" + std::to_string(n) + " bytes needed, " + std::to_string(remaining()) +
         " left)");
    return false;
  }
  at = pos_;
  pos_ += n;
  return true;
}

std::uint8_t RecordReader::u8(const char* what) {
  std::size_t at = 0;
  return take(1, what, at) ? bytes_[at] : 0;
}

std::uint16_t RecordReader::u16(const char* what) {
  std::size_t at = 0;
  if (!take(2, what, at)) return 0;
  // Little-endian: the byte at `at` is the low half, so the bytes 0x34 0x12 give 0x1234.
  return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
}

std::uint32_t RecordReader::u32(const char* what) {
  std::size_t at = 0;
  if (!take(4, what, at)) return 0;
  std::uint32_t v = 0;
  // Starts at the highest byte and shifts each earlier byte in below it, so the bytes 01 00 00 00
  // give 1.
  for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[at + static_cast<std::size_t>(i)];
  return v;
}

std::uint64_t RecordReader::u64(const char* what) {
  std::size_t at = 0;
  if (!take(8, what, at)) return 0;
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | bytes_[at + static_cast<std::size_t>(i)];
  return v;
}

bool RecordReader::boolean(const char* what) {
  // Taken before the read, so the message points at the flag byte itself.
  const std::size_t at = pos_;
  const std::uint8_t b = u8(what);
  // A byte such as 2 fails here; a failed read yields 0, returns false and adds no second message.
  if (b > 1) {
    fail("Invalid bool value " + std::to_string(b) + " for " + what + " at offset " +
         std::to_string(at));
  }
  return b == 1;
}

bool RecordReader::option(const char* what) {
  const std::size_t at = pos_;
  const std::uint8_t b = u8(what);
  if (b > 1) {
    fail("Invalid option tag " + std::to_string(b) + " for " + what + " at offset " +
         std::to_string(at));
  }
  return b == 1;
}

std::span<const std::uint8_t> RecordReader::length_prefixed(const char* what) {
  const std::uint64_t n = u64(what);
  if (!ok()) return {};
  // Checked before take so that the message can name the length and where its prefix began (pos_ -
  // 8); after this check take cannot fail.
  if (n > remaining()) {
    fail("Length " + std::to_string(n) + " of " + what + " at offset " +
         std::to_string(pos_ - 8) + " exceeds the " + std::to_string(remaining()) +
         " bytes left");
    return {};
  }
  std::size_t at = 0;
  take(static_cast<std::size_t>(n), what, at);
  // The span points into the borrowed buffer; bytes and byte_vector copy out of it.
  return bytes_.subspan(at, static_cast<std::size_t>(n));
}

std::string RecordReader::bytes(const char* what) {
  const std::span<const std::uint8_t> b = length_prefixed(what);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

std::vector<std::uint8_t> RecordReader::byte_vector(const char* what) {
  const std::span<const std::uint8_t> b = length_prefixed(what);
  return std::vector<std::uint8_t>(b.begin(), b.end());
}

std::string RecordReader::text(const char* what) {
  const std::size_t at = pos_;
  std::string s = bytes(what);
  // UTF-8 is checked only after a successful read, so a short read keeps its own message.
  if (ok() && !utf8::valid(s)) {
    fail("Invalid UTF-8 in " + std::string(what) + " at offset " + std::to_string(at));
    return {};
  }
  return s;
}

std::uint32_t RecordReader::variant(const char* what, std::uint32_t variants) {
  const std::size_t at = pos_;
  const std::uint32_t v = u32(what);
  // An index equal to `variants` is out of range: with 6 variants, 0 to 5 pass and 6 fails.
  if (ok() && v >= variants) {
    fail("Invalid variant index " + std::to_string(v) + " for " + what + " at offset " +
         std::to_string(at));
    return 0;
  }
  return v;
}

std::uint64_t RecordReader::count(const char* what, std::size_t min_element_size) {
  const std::size_t at = pos_;
  const std::uint64_t n = u64(what);
  if (!ok()) return 0;
  // A min_element_size of 0 is taken as 1. With 100 bytes left and 29-byte elements at most 3 fit,
  // so a count of 4 fails before any element is read.
  const std::uint64_t fits = remaining() / std::max<std::size_t>(min_element_size, 1);
  if (n > fits) {
    fail("Count " + std::to_string(n) + " of " + what + " at offset " + std::to_string(at) +
         " exceeds what the " + std::to_string(remaining()) + " bytes left can hold");
    return 0;
  }
  return n;
}

}  // namespace wordloom
