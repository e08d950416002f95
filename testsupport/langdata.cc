/*
 * Builds the byte images of language data and singles catalogues field by field through
 * ByteWriter, which appends little-endian integers and writes each text or byte string as a u64
 * length before its bytes. album_bytes walks an AlbumSpec in one fixed order, using the small
 * writers here for word lists, predecessor lists and the n-gram adjacency, and lets the version
 * pick which fields appear. seal wraps a finished buffer in wordloom's envelope, and write_file
 * puts any buffer on disk.
 */
#include "testsupport/langdata.h"

#include <fstream>

#include "wordloom/src/encoder.h"
#include "wordloom/src/envelope.h"

namespace testsupport {

ByteWriter& ByteWriter::u8(std::uint8_t v) {
  out_.push_back(v);
  return *this;
}

ByteWriter& ByteWriter::u16(std::uint16_t v) {
  // Lowest byte first: 0x1234 is written as 0x34, then 0x12.
  for (int i = 0; i < 2; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}

ByteWriter& ByteWriter::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}

ByteWriter& ByteWriter::u64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}

ByteWriter& ByteWriter::bytes(std::string_view b) {
  // For "ab" this gives the bytes 2,0,0,0,0,0,0,0, then 'a' and 'b'.
  u64(b.size());
  return raw(b);
}

ByteWriter& ByteWriter::raw(std::string_view b) {
  out_.insert(out_.end(), b.begin(), b.end());
  return *this;
}

ByteWriter& ByteWriter::raw(const Bytes& b) {
  out_.insert(out_.end(), b.begin(), b.end());
  return *this;
}

ByteWriter& ByteWriter::optional_text(const std::optional<std::string>& t) {
  if (!t) return u8(0);
  u8(1);
  return bytes(*t);
}

namespace {

// The word count comes first, then each word's length-prefixed bytes followed by its rank byte.
void write_words(ByteWriter& w, const std::vector<WordSpec>& words) {
  w.u64(words.size());
  for (const WordSpec& word : words) w.bytes(word.bytes).u8(word.rank);
}

}  // namespace

void write_pred_list(ByteWriter& w, const PredListSpec& list) {
  // The tag is written even when it is none of 1 to 3, so a test can write a tag that readers
  // refuse; such a list has nothing after its tag.
  w.u32(list.tag);
  switch (list.tag) {
    case 1:
      // A tag-1 list with no ids still writes an id, 0, so the layout stays whole.
      w.u16(list.ids.empty() ? 0 : list.ids[0]);
      break;
    case 2:
      w.u64(list.ids.size());
      for (const std::uint16_t id : list.ids) w.u16(id);
      break;
    case 3:
      w.u64(list.pairs.size());
      for (const auto& [id, score] : list.pairs) w.u16(id).u8(score);
      break;
    default:
      break;
  }
}

void write_adjacency(ByteWriter& w, const std::vector<NgramRowSpec>& rows) {
  w.u64(rows.size());
  for (const NgramRowSpec& row : rows) {
    // Each row writes its id and entry count, then each entry's inner id and its list.
    w.u16(row.row).u64(row.entries.size());
    for (const NgramEntrySpec& e : row.entries) {
      w.u16(e.inner);
      write_pred_list(w, e.list);
    }
  }
}

Bytes album_bytes(const AlbumSpec& spec) {
  ByteWriter w;
  w.u8(spec.version).optional_text(spec.label).optional_text(spec.date).u32(spec.language);
  // Only version 6 leaves out the flag byte; every other value, even an unknown one, writes it.
  if (spec.version != 6) w.u8(spec.flag);
  write_words(w, spec.wp1);
  write_words(w, spec.wp2);
  if (spec.wp2z) {
    w.u8(1).bytes(spec.wp2z->blob).u64(spec.wp2z->nwords);
  } else {
    w.u8(0);
  }
  write_adjacency(w, spec.ngrams);
  // The id map is written only for version 8 exactly.
  if (spec.version == 8) {
    w.u64(spec.idmap.size());
    for (const std::string& word : spec.idmap) w.bytes(word);
  }
  w.u64(spec.confusable_index.size());
  for (const auto& [word, sets] : spec.confusable_index) {
    w.bytes(word).u64(sets.size());
    for (const std::uint16_t s : sets) w.u16(s);
  }
  w.u64(spec.confusable_sets.size());
  for (const std::string& s : spec.confusable_sets) w.bytes(s);
  w.u64(spec.abbreviations.size());
  for (const std::string& a : spec.abbreviations) w.bytes(a);
  return w.take();
}

Bytes seal(const Bytes& plain, const std::array<std::uint8_t, 32>& key) {
  std::array<std::uint8_t, wordloom::kEnvelopeNonceSize> nonce{};
  // The nonce depends only on each byte's index, so every seal gets the same nonce.
  for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<std::uint8_t>(0xA0 + i);
  return wordloom::seal_envelope(plain, key, nonce);
}

Bytes seal(const Bytes& plain) {
  wordloom::EnvelopeKey key = wordloom::album_key();
  Bytes out = seal(plain, key);
  // The local copy of the key is wiped once the envelope is built.
  wordloom::wipe_key(key);
  return out;
}

void write_single(ByteWriter& w, const SingleSpec& single) {
  w.u32(single.language).bytes(single.title).bytes(single.description);
  write_words(w, single.words);
  w.u8(single.enabled);
}

Bytes catalogue_bytes(const std::vector<SingleSpec>& singles) {
  ByteWriter w;
  w.u64(singles.size());
  for (const SingleSpec& s : singles) write_single(w, s);
  return w.take();
}

bool write_file(const std::string& path, const Bytes& bytes) {
  // An existing file is truncated; a failed write can leave it partly written, and the stream
  // state reports that.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<WordSpec> words_of(const std::vector<std::string>& utf8, std::uint8_t rank) {
  std::vector<WordSpec> out;
  out.reserve(utf8.size());
  for (const std::string& t : utf8) out.push_back({wordloom::Encoder::encode(t).str(), rank});
  return out;
}

}  // namespace testsupport
