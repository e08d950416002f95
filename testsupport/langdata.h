// Writers of language data, envelopes and singles catalogues for tests and
// benchmarks: the same byte layouts that wordloom's readers take (see
// wordloom/src/album.h and wordloom/src/record_reader.h), built field by
// field so that tests can also write what no valid file holds.
#ifndef TESTSUPPORT_LANGDATA_H_
#define TESTSUPPORT_LANGDATA_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// Little-endian field writer.
class ByteWriter {
 public:
  ByteWriter& u8(std::uint8_t v);
  ByteWriter& u16(std::uint16_t v);
  ByteWriter& u32(std::uint32_t v);
  ByteWriter& u64(std::uint64_t v);
  // u64 length, then the bytes as they are (texts and byte strings alike).
  ByteWriter& bytes(std::string_view b);
  ByteWriter& raw(std::string_view b);
  ByteWriter& raw(const Bytes& b);
  // Optional tag 0, or tag 1 and the text.
  ByteWriter& optional_text(const std::optional<std::string>& t);

  const Bytes& data() const { return out_; }
  Bytes take() { return std::move(out_); }

 private:
  Bytes out_;
};

// A stored word: ISO-8859-1 bytes and rank.
struct WordSpec {
  std::string bytes;
  std::uint8_t rank = 0;
};

// A PredWordlistCompressed: tag 0 (nothing), 1 (ids[0]), 2 (ids), 3 (pairs).
struct PredListSpec {
  std::uint32_t tag = 0;
  std::vector<std::uint16_t> ids;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> pairs;
};

struct NgramEntrySpec {
  std::uint16_t inner = 0;
  PredListSpec list;
};

struct NgramRowSpec {
  std::uint16_t row = 0;
  std::vector<NgramEntrySpec> entries;
};

struct DictionarySpec {
  std::string blob;
  std::uint64_t nwords = 0;
};

// Every field of a language-data buffer. Raw numbers are kept raw (language
// index, flag byte) so that a test can write out-of-range values.
struct AlbumSpec {
  std::uint8_t version = 8;  // 6, 7 or 8 selects the layout
  std::optional<std::string> label;
  std::optional<std::string> date;
  std::uint32_t language = 0;
  std::uint8_t flag = 0;  // not written for version 6
  std::vector<WordSpec> wp1;
  std::vector<WordSpec> wp2;
  std::optional<DictionarySpec> wp2z;
  std::vector<NgramRowSpec> ngrams;
  std::vector<std::string> idmap;  // format 8 only: word id -> bytes
  std::vector<std::pair<std::string, std::vector<std::uint16_t>>> confusable_index;
  std::vector<std::string> confusable_sets;
  std::vector<std::string> abbreviations;
};

// The plain buffer described by `spec`, in its version's layout.
Bytes album_bytes(const AlbumSpec& spec);

void write_pred_list(ByteWriter& w, const PredListSpec& list);
void write_adjacency(ByteWriter& w, const std::vector<NgramRowSpec>& rows);

// `plain` sealed in the envelope under `key` (default: the build's album key)
// with a fixed nonce.
Bytes seal(const Bytes& plain);
Bytes seal(const Bytes& plain, const std::array<std::uint8_t, 32>& key);

// One single of a catalogue.
struct SingleSpec {
  std::uint32_t language = 0;  // enumeration index
  std::string title;
  std::string description;
  std::vector<WordSpec> words;
  std::uint8_t enabled = 1;  // bool byte
};

// A catalogue: the vector of singles, nothing before or after it.
Bytes catalogue_bytes(const std::vector<SingleSpec>& singles);
void write_single(ByteWriter& w, const SingleSpec& single);

// Writes bytes to a file; false when it cannot.
bool write_file(const std::string& path, const Bytes& bytes);

// Words from UTF-8 texts (ISO-8859-1 encoded), each with the given rank.
std::vector<WordSpec> words_of(const std::vector<std::string>& utf8, std::uint8_t rank = 0);

}  // namespace testsupport

#endif  // TESTSUPPORT_LANGDATA_H_
