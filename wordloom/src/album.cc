/*
 * Loads one language's model from plain or enciphered bytes and answers word-list queries over it.
 * Loading dispatches on the first byte. Formats 6 and 7 go through the AlbumV6 and AlbumV7 records
 * and Album::from, which rebuilds the n-gram predictor from the graph and the first word list,
 * while format 8 is read field by field straight into an Album. from_bytes wraps this with the
 * envelope and runs the dictionary's init once everything is read. The search methods turn list
 * words into Candidates for n-gram completion, phonetic matching and multi-word phrases.
 */
#include "wordloom/src/album.h"

#include <utility>

#include "wordloom/src/encoder.h"
#include "wordloom/src/fuzzy.h"
#include "wordloom/src/parallel.h"
#include "wordloom/src/utf8.h"

#include "wordloom/src/envelope.h"
#include "wordloom/src/wordlist_record.h"

namespace wordloom {
namespace {

// The dictionary as stored; its index is built by Wordzest::init after the
// whole buffer has been read.
std::optional<Wordzest> read_dictionary(RecordReader& in) {
  // A false option means the data has no dictionary; a read failure also gives nullopt and is left
  // for the caller's ok() check to report.
  if (!in.option("wp2z")) return std::nullopt;
  std::vector<std::uint8_t> blob = in.byte_vector("dictionary blob");
  const std::uint64_t nwords = in.u64("dictionary word count");
  if (!in.ok()) return std::nullopt;
  return Wordzest(std::move(blob), nwords);
}

std::vector<std::string> read_abbreviations(RecordReader& in) {
  const std::uint64_t n = in.count("abbreviation count", 8);
  std::vector<std::string> out;
  out.reserve(RecordReader::reserve_for(n, sizeof(std::string)));
  // Reading stops as soon as the reader fails, so a bad count cannot drive the loop on past the
  // data.
  for (std::uint64_t i = 0; i < n && in.ok(); ++i) out.push_back(in.text("abbreviation"));
  return out;
}

// Fields 2 to 7 of formats 6 and 7 (their n-gram field is the graph alone).
Result<AlbumV7> read_v7_body(RecordReader& in, AlbumMeta meta) {
  // The fields are read in their stored order; the reader's state is checked only once, after the
  // last one.
  AlbumV7 a;
  a.meta = std::move(meta);
  a.wp1 = read_wordlist<Wp1>(in, "wp1 count");
  a.wp2 = read_wordlist<Wp2>(in, "wp2 count");
  a.wp2z = read_dictionary(in);
  a.ngrams = NgramGraph::deserialize(in);
  a.confusables = Confusables::deserialize(in);
  a.tokenizer = read_abbreviations(in);
  if (!in.ok()) return Error{in.error()};
  return a;
}

}  // namespace

AlbumMeta read_album_meta(RecordReader& in, bool with_flag) {
  AlbumMeta m;
  m.version = in.u8("version");
  if (in.option("label")) m.label = in.text("label");
  if (in.option("date")) {
    // The offset is taken before the text is read so that the error names where the date starts.
    const std::size_t at = in.offset();
    const std::string text = in.text("date");
    if (in.ok()) {
      m.date = parse_rfc3339(text);
      if (!m.date) {
        in.fail("The date at offset " + std::to_string(at) + " is not an RFC 3339 date-time");
      }
    }
  }
  m.language = static_cast<std::uint8_t>(in.variant("language", kLanguageCount));
  if (with_flag) m.flag = in.boolean("flag");
  return m;
}

Result<AlbumV7> AlbumV7::from_bytes(std::span<const std::uint8_t> bytes) {
  RecordReader in(bytes);
  AlbumMeta meta = read_album_meta(in, true);
  return read_v7_body(in, std::move(meta));
}

Result<AlbumV6> AlbumV6::from_bytes(std::span<const std::uint8_t> bytes) {
  RecordReader in(bytes);
  AlbumMeta meta = read_album_meta(in, false);
  Result<AlbumV7> body = read_v7_body(in, std::move(meta));
  // The format-6 body has the format-7 shape, so only the header differs and the flag keeps its
  // default false.
  if (!body) return Error{body.error()};
  return AlbumV6{std::move(body).value()};
}

Album Album::from(AlbumV7 old) {
  Album a;
  // This must run before old.wp1 is moved into a.wp1_ below, because it reads that list's words to
  // derive the n-gram ids.
  a.ngrams_ = NgramPredictor::from_wordlist(std::move(old.ngrams), old.wp1.words());
  a.wp1_ = std::move(old.wp1);
  a.meta_ = std::move(old.meta);
  a.wp2_ = std::move(old.wp2);
  a.wp2z_ = std::move(old.wp2z);
  a.confusables_ = std::move(old.confusables);
  a.tokenizer_ = Tokenizer(std::move(old.tokenizer));
  return a;
}

CandidateSet Album::ngram_predict(const Sentence& sentence, const Options& options) const {
  CandidateSet set = ngrams_.predict(sentence, options);
  if (set.full()) return set;
  // A typed word that does not fit ISO-8859-1 begins no word of the list.
  const std::optional<Stringx> prefix = typed_prefix(sentence);
  if (!prefix) return set;
  const std::vector<std::string_view> keys = ngram_keys(sentence);
  if (keys.size() == 1 && keys[0].empty()) return set;
  // An empty prefix offers all of wp1; otherwise only the run of words that begin with the prefix
  // is offered.
  const std::span<const Word<Wp1>> run = prefix->empty()
                                             ? std::span<const Word<Wp1>>(wp1_.words())
                                             : wp1_.starts_with_stringx(*prefix);
  for (const Word<Wp1>& w : run) {
    Candidate c;
    c.word = w.wordx.bytes();
    c.score = w.rank;
    c.wordlist = static_cast<std::uint8_t>(WordlistType::Wp1);
    c.source = kSourcePrediction;
    set.update(c);
    // Completions order after every n-gram candidate: once the worst kept
    // candidate is an n-gram hit, no completion can enter any more.
    if (set.full()) {
      const Candidate& worst = set.candidates().back();
      if (worst.order > 0 && worst.source != kSourcePhonetic) break;
    }
  }
  return set;
}

Result<Album> Album::from_unencrypted_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return Error{"No bytes to be loaded"};
  // The first byte is the format number; read_album_meta reads it again as meta.version.
  switch (bytes[0]) {
    case 6: {
      Result<AlbumV6> old = AlbumV6::from_bytes(bytes);
      if (!old) return Error{old.error()};
      return Album::from(std::move(std::move(old).value().rest));
    }
    case 7: {
      Result<AlbumV7> old = AlbumV7::from_bytes(bytes);
      if (!old) return Error{old.error()};
      return Album::from(std::move(old).value());
    }
    case 8: {
      RecordReader in(bytes);
      Album a;
      a.meta_ = read_album_meta(in, true);
      a.wp1_ = read_wordlist<Wp1>(in, "wp1 count");
      a.wp2_ = read_wordlist<Wp2>(in, "wp2 count");
      a.wp2z_ = read_dictionary(in);
      // Format 8 stores the n-gram predictor itself, so nothing is derived from wp1 as it is for
      // formats 6 and 7.
      a.ngrams_ = NgramPredictor::deserialize(in);
      a.confusables_ = Confusables::deserialize(in);
      a.tokenizer_ = Tokenizer(read_abbreviations(in));
      if (!in.ok()) return Error{in.error()};
      return a;
    }
    default:
      return Error{"Unsupported album version " + std::to_string(bytes[0])};
  }
}

Result<Album> Album::from_bytes(std::span<const std::uint8_t> bytes) {
  std::optional<Album> opened;
  {
    // The key is wiped right after the envelope attempt, before any parsing happens.
    EnvelopeKey key = album_key();
    std::optional<std::vector<std::uint8_t>> plain = open_envelope(bytes, key);
    wipe_key(key);
    if (plain) {
      Result<Album> inner = from_unencrypted_bytes(*plain);
      if (inner) opened.emplace(std::move(inner).value());
    }
    // The plaintext is released here, whatever became of it.
  }
  // When opening or parsing the envelope failed, the input itself is parsed as plain data;
  // unenciphered bytes of format 6, 7 or 8 are loaded this way.
  Result<Album> loaded = opened ? Result<Album>(std::move(*opened)) : from_unencrypted_bytes(bytes);
  if (!loaded) return loaded;
  // from_unencrypted_bytes leaves the dictionary uninitialised; its index is built here on either
  // path, and an init error fails the whole load.
  if (loaded->wp2z_) {
    const Status init = loaded->wp2z_->init();
    if (!init) return Error{init.error()};
  }
  return loaded;
}

template <typename Marker>
std::vector<Candidate> Album::fuzzy_search(const Wordlist<Marker>& list, std::string_view typed,
                                           std::size_t grain) const {
  const FuzzAlgos algos = FuzzAlgos::from_language(meta_.language);
  const Stringx prepared = algos.prep_userword(typed);
  if (prepared.empty()) return {};
  const auto wordlist = static_cast<std::uint8_t>(Marker::kType);
  // Each word is measured on its own, so the list can be split across workers; only words whose
  // distance is defined become candidates.
  return parallel_filter_map(
      std::span<const Word<Marker>>(list.words()), grain,
      [&](const Word<Marker>& w) -> std::optional<Candidate> {
        const std::optional<std::uint64_t> d = algos.distance(prepared, w.wordx);
        if (!d) return std::nullopt;
        Candidate c;
        c.word = w.wordx.bytes();
        c.cost = static_cast<std::uint8_t>(*d);  // at most 19
        c.score = w.rank;
        c.wordlist = wordlist;
        c.source = kSourcePhonetic;
        return c;
      });
}

// The template body is defined only in this file, so these two marker types are the ones other
// files can call it with.
template std::vector<Candidate> Album::fuzzy_search(const Wordlist<WpUser>&, std::string_view,
                                                    std::size_t) const;
template std::vector<Candidate> Album::fuzzy_search(const Wordlist<WpCustom>&, std::string_view,
                                                    std::size_t) const;

namespace {

// Pieces separated by white space in ISO-8859-1 bytes (each byte is the code
// point of the same value), without decoding.
std::size_t count_words_latin1(std::string_view bytes) {
  // Counts the starts of runs of non-space bytes: "a  bc " gives 2, and an empty or all-space
  // string gives 0.
  std::size_t words = 0;
  bool in_word = false;
  for (const char b : bytes) {
    const bool space = utf8::is_white_space(static_cast<std::uint8_t>(b));
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

}  // namespace

std::vector<Candidate> Album::multi_word_search(const Wordlist<WpCustom>& list,
                                                const Sentence& sentence) const {
  std::vector<Candidate> out;
  std::string base_text;
  for (const PredBases::Window& window : sentence.pred_bases()) {
    // One buffer is reused for every window and cleared each time, so tokens of an earlier window
    // do not leak into the next base.
    base_text.clear();
    for (std::size_t i = 0; i < window.size(); ++i) {
      if (i > 0) base_text.push_back(' ');
      base_text.append(window[i].deref());
    }
    const Stringx base = Encoder::encode(base_text);
    // A base that encodes to no bytes gives nothing to search with, so its window is skipped.
    if (base.empty()) continue;
    // Where the base's last word begins; candidates are the entries' text
    // from there on.
    const std::size_t cut = base.size() - base.last_space_index();
    const std::size_t m = utf8::count_words(base_text);
    for (const Word<WpCustom>& entry : list.starts_with_stringx(base)) {
      const std::size_t n = count_words_latin1(entry.wordx.bytes());
      // With the base "new york" (m = 2), the entries "new york", "new yorker" (n = 2) and "new
      // york city" (n = 3) qualify, but "new york city hall" (n = 4) does not.
      if (n != m && n != m + 1) continue;  // same words, or one more
      Candidate c;
      c.word = entry.wordx.bytes().substr(cut);
      // A three-token window gives order 2 and a two-token one order 1, so matches on the longer
      // context rank first under the candidate order.
      c.order = window.size() - 1;
      c.score = entry.rank;
      c.wordlist = static_cast<std::uint8_t>(WordlistType::WpCustom);
      c.source = kSourceMultiWord;
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace wordloom
