// Reader of fixed-width little-endian records with 64-bit length prefixes:
// the encoding of language data and singles catalogues.
//
//   unsigned 8/16/32/64-bit  1/2/4/8 bytes, little-endian
//   bool                     1 byte, 0 or 1; anything else is an error
//   optional X               tag byte 0 (absent) or 1 (X follows)
//   text                     u64 byte count n, n bytes of strict UTF-8
//   byte string              u64 byte count n, n bytes taken as they are
//   vector / map             u64 element count n, n elements back to back
//   enumeration              u32 variant index, then the variant's payload
//
// The reader keeps the first error and is sticky: after a failure every read
// returns a zero value and reads nothing, so a record reader may go on to its
// end and test ok() once, while every loop over a count also stops on the
// first failure. Each check happens before the bytes are taken; nothing from
// outside can make it read out of bounds, throw or reserve without limit.
//
// Not thread-safe; one reader per buffer. The bytes are borrowed for the
// reader's lifetime.
#ifndef WORDLOOM_SRC_RECORD_READER_H_
#define WORDLOOM_SRC_RECORD_READER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wordloom {

class RecordReader {
 public:
  // A declared count reserves room for at most this many bytes of elements;
  // containers grow beyond it only as elements actually arrive.
  static constexpr std::size_t kMaxReserveBytes = std::size_t{1} << 20;

  explicit RecordReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::size_t offset() const { return pos_; }
  std::size_t remaining() const { return bytes_.size() - pos_; }

  // `what` names the field in the error message ("wp1 count", "date").
  std::uint8_t u8(const char* what);
  std::uint16_t u16(const char* what);
  std::uint32_t u32(const char* what);
  std::uint64_t u64(const char* what);
  bool boolean(const char* what);
  // The tag of an optional: true when a value follows.
  bool option(const char* what);
  // A byte string, unchecked.
  std::string bytes(const char* what);
  // A byte string as a byte vector (for large blobs).
  std::vector<std::uint8_t> byte_vector(const char* what);
  // A text: a byte string that must be well-formed UTF-8.
  std::string text(const char* what);
  // An enumeration index below `variants`.
  std::uint32_t variant(const char* what, std::uint32_t variants);
  // The element count of a vector or map whose elements take at least
  // `min_element_size` bytes each; a count that cannot fit in the bytes left
  // fails at once (the read would run off the end anyway). 0 on failure.
  std::uint64_t count(const char* what, std::size_t min_element_size);

  // Records the first failure; later ones are dropped.
  void fail(std::string message);

  // How many elements of `element_size` bytes to reserve for a declared
  // count: the count, but never more than kMaxReserveBytes worth.
  static std::size_t reserve_for(std::uint64_t declared, std::size_t element_size) {
    const std::uint64_t cap = kMaxReserveBytes / std::max<std::size_t>(element_size, 1);
    return static_cast<std::size_t>(std::min(declared, cap));
  }

 private:
  // The bytes of a u64 length prefix and that many bytes; empty on failure.
  std::span<const std::uint8_t> length_prefixed(const char* what);
  // True and the bytes' position when n bytes remain; fails otherwise.
  bool take(std::size_t n, const char* what, std::size_t& at);

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace wordloom

#endif  // WORDLOOM_SRC_RECORD_READER_H_
