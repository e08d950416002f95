// One language's model: metadata, two word lists, the compressed dictionary,
// the n-gram model, the confusable-word sets and the tokenizer's
// abbreviations, read from language data of format 6, 7 or 8.
//
// Layout of format 8 (every record as record_reader.h encodes it):
//   meta         u8 version, optional text label, optional text date
//                (RFC 3339), u32 language index (0 to 5), bool flag
//   wp1, wp2     vector of Word: byte string (ISO-8859-1), u8 rank
//   wp2z         optional compressed dictionary: byte string blob, u64 count
//   ngrams       adjacency list, then vector of byte strings (word ids)
//   confusables  map from text to vector of u16, then vector of text
//   tokenizer    vector of text: the abbreviations, with their dots
// Format 7 has the adjacency list alone as its n-gram field; format 6 also
// lacks the header's flag. Bytes after the last field are ignored.
//
// An album owns all its parts and is only read once loaded; queries are
// thread-safe. Not copyable (the dictionary is large); movable.
#ifndef WORDLOOM_SRC_ALBUM_H_
#define WORDLOOM_SRC_ALBUM_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "wordloom/src/candidate.h"
#include "wordloom/src/confusables.h"
#include "wordloom/src/datetime.h"
#include "wordloom/src/markers.h"
#include "wordloom/src/ngram.h"
#include "wordloom/src/result.h"
#include "wordloom/src/sentence.h"
#include "wordloom/src/tokenizer.h"
#include "wordloom/src/wordlist.h"
#include "wordloom/src/wordzest.h"

namespace wordloom {

struct AlbumMeta {
  std::uint8_t version = 0;
  std::optional<std::string> label;
  // Present exactly when a language is loaded.
  std::optional<DateTime> date;
  std::uint8_t language = 0;  // internal code 0 to 5
  bool flag = false;
};

// Records of the older formats; they live only during a load.
struct AlbumV7 {
  AlbumMeta meta;
  Wordlist<Wp1> wp1;
  Wordlist<Wp2> wp2;
  std::optional<Wordzest> wp2z;
  NgramGraph ngrams;
  Confusables confusables;
  std::vector<std::string> tokenizer;

  static Result<AlbumV7> from_bytes(std::span<const std::uint8_t> bytes);
};

struct AlbumV6 {
  AlbumV7 rest;  // a format-6 record reads into the format-7 shape, flag false
  static Result<AlbumV6> from_bytes(std::span<const std::uint8_t> bytes);
};

class Album {
 public:
  // The empty album of a new engine: no words, no dictionary, the empty
  // n-gram graph, no confusables or abbreviations, no date.
  Album() = default;
  Album(const Album&) = delete;
  Album& operator=(const Album&) = delete;
  Album(Album&&) = default;
  Album& operator=(Album&&) = default;

  // Plain or enciphered data (the envelope is tried first; any failure to
  // open it falls back to reading the bytes as plain data, whose error is
  // the one reported). The bytes are only read during the call.
  static Result<Album> from_bytes(std::span<const std::uint8_t> bytes);
  // Plain data of format 6, 7 or 8, selected by the first byte.
  static Result<Album> from_unencrypted_bytes(std::span<const std::uint8_t> bytes);
  // Older data: n-gram ids derived from the first word list.
  static Album from(AlbumV7 old);

  const AlbumMeta& meta() const { return meta_; }
  bool has_date() const { return meta_.date.has_value(); }
  std::uint8_t language() const { return meta_.language; }
  const Wordlist<Wp1>& wp1() const { return wp1_; }
  const Wordlist<Wp2>& wp2() const { return wp2_; }
  // The compressed dictionary, initialised; nullptr when the data has none.
  const Wordzest* wp2z() const { return wp2z_ ? &*wp2z_ : nullptr; }
  const NgramPredictor& ngrams() const { return ngrams_; }
  const Confusables& confusables() const { return confusables_; }
  const std::vector<std::string>& abbreviations() const { return tokenizer_.abbreviations(); }
  const Tokenizer& tokenizer() const { return tokenizer_; }

  // The context of the caret in `text`, with the album's abbreviations. The
  // sentence borrows `text`.
  Sentence tokenize(std::string_view text) const { return Sentence(tokenizer_.tokenize(text)); }

  // N-gram candidates for the sentence, then completions of the typed prefix
  // from wp1 (order 0, score = rank, list type 1) while they can still enter.
  // A typed word that does not fit ISO-8859-1 gets neither. The candidates
  // borrow the album's word lists.
  CandidateSet ngram_predict(const Sentence& sentence, const Options& options) const;
  // ngram_predict with no minimum length, at most 40 candidates, flags 0.
  CandidateSet ngram_for_sentence(const Sentence& sentence) const {
    return ngram_predict(sentence, Options{0, 40, 0});
  }

  // The words of `list` that sound like `typed` under the rule set of the
  // album's language, in list order: word as stored, order 0, cost = the
  // phonetic distance, score = rank, the list's type (3 user words, 4 a
  // single), source 1. Nothing when the typed text prepares to the empty
  // word (it would match every word at one flat cost). Long lists are
  // measured on the shared worker pool; the call returns when all are done.
  // The candidates borrow the list, which must not change meanwhile.
  // `grain`: lists up to this many words stay on the calling thread, longer
  // ones go to the pool in chunks of this size (SIZE_MAX: never the pool).
  static constexpr std::size_t kFuzzyGrain = 512;
  template <typename Marker>
  std::vector<Candidate> fuzzy_search(const Wordlist<Marker>& list, std::string_view typed,
                                      std::size_t grain = kFuzzyGrain) const;

  // Phrase completions from a single's list: for the last three and then the
  // last two tokens of the sentence, the entries that begin with their joined
  // text and have as many words or one more; each gives the rest of the
  // entry from the start of the base's last word (order = tokens - 1, cost 0,
  // score = rank, list type 4, source 2). Runs on the calling thread. The
  // candidates borrow the list.
  std::vector<Candidate> multi_word_search(const Wordlist<WpCustom>& list,
                                           const Sentence& sentence) const;

 private:
  AlbumMeta meta_;
  Wordlist<Wp1> wp1_;
  Wordlist<Wp2> wp2_;
  std::optional<Wordzest> wp2z_;
  NgramPredictor ngrams_;
  Confusables confusables_;
  Tokenizer tokenizer_;
};

// Reads an AlbumMeta; `with_flag` is false for the format-6 header.
AlbumMeta read_album_meta(RecordReader& in, bool with_flag);

}  // namespace wordloom

#endif  // WORDLOOM_SRC_ALBUM_H_
