// The compressed dictionary: a language's large sorted word list, kept in one
// byte block (the blob) and decoded on demand.
//
// Blob layout. A text header of five lines, each ended by one line feed (no
// carriage return):
//   <WORDLIST>
//   <STRINGLIST COMPRESSED>
//   <count>            decimal: [+]digits, below 2^64; at most 2^31 - 1 here
//   strcmp_simple
//   <number>           decimal, value unused
// then `count` entries in ascending zestcompare order, then the end marker.
// One entry:
//   header     1 byte: bit 7 clear; bits 0-4 shared length s; bit 5 an
//              attribute number follows; bit 6 a magnet number follows
//   [attr]     variable-length number (only with bit 5)
//   [magnet]   variable-length number (only with bit 6), after attr
//   suffix     bytes other than 0 (ISO-8859-1)
//   0          terminator
// The entry's text is the first s bytes of the previous text (all of it when
// shorter) followed by the suffix. Entries 0, 32, 64, ... have s = 0, so that
// decoding can start there; init indexes them. A variable-length number is
// a run of 7-bit groups, most significant first, bit 7 of a byte meaning
// another follows; it is accumulated in 32 bits (higher bits are lost). The
// end marker is a byte with bit 7 set; when the count is a non-zero multiple
// of 32 its bits 0-4 must also be 0. Bytes after it are ignored.
//
// Attribute bits and magnets are read by the lookups (Wordzest::find and
// friends): bits 0-1 a level, 0x20/0x40 spelling variants, 0x2000/0x4000 a
// magnet entry whose magnet number is the 1-based index of its target.
//
// Thread safety: after init a Wordzest is only read; every lookup works on its
// own cursor, so any number of threads may look words up at once.
#ifndef WORDLOOM_SRC_WORDZEST_H_
#define WORDLOOM_SRC_WORDZEST_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "wordloom/src/fuzzer/state.h"
#include "wordloom/src/markers.h"
#include "wordloom/src/result.h"
#include "wordloom/src/stringx.h"

namespace wordloom {

namespace fuzzer {
struct DictView;
}  // namespace fuzzer

// The dictionary collation: every byte's collation value. Case, accents and
// most punctuation fold; '+', '-' and '=' form the hyphen class, which
// zestcompare skips. Values order as: end of word (0), space, '#', '-', '.',
// digits, 'a'..'z', 'ß' (0xDF), 'ä' (0xE4), 'å' (0xE5), 'ö' (0xF6), 'ü' (0xFC).
inline constexpr std::array<std::uint8_t, 256> kZestCollation = [] {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0x01; b <= 0xBF; ++b) t[b] = '.';
  t[0x00] = 0;
  t[' '] = ' ';
  t['#'] = '#';
  t['+'] = '-';
  t['-'] = '-';
  t['='] = '-';
  for (int b = '0'; b <= '9'; ++b) t[b] = static_cast<std::uint8_t>(b);
  for (int b = 'a'; b <= 'z'; ++b) {
    t[b] = static_cast<std::uint8_t>(b);
    t[b - 0x20] = static_cast<std::uint8_t>(b);
  }
  // Latin-1 letters, upper case at 0xC0-0xDE and lower case 0x20 above.
  const struct {
    std::uint8_t first, last, value;
  } latin[] = {
      {0xC0, 0xC3, 'a'},  {0xC4, 0xC4, 0xE4}, {0xC5, 0xC5, 0xE5}, {0xC6, 0xC6, 0xE4},
      {0xC7, 0xC7, 'c'},  {0xC8, 0xCB, 'e'},  {0xCC, 0xCF, 'i'},  {0xD0, 0xD0, 'd'},
      {0xD1, 0xD1, 'n'},  {0xD2, 0xD5, 'o'},  {0xD6, 0xD6, 0xF6}, {0xD7, 0xD7, '.'},
      {0xD8, 0xD8, 0xF6}, {0xD9, 0xDB, 'u'},  {0xDC, 0xDC, 0xFC}, {0xDD, 0xDD, 'y'},
      {0xDE, 0xDE, 't'},
  };
  for (const auto& r : latin) {
    for (int b = r.first; b <= r.last; ++b) {
      t[b] = r.value;
      t[b + 0x20] = r.value;
    }
  }
  t[0xDF] = 0xDF;  // ß has no upper-case partner in ISO-8859-1
  t[0xFF] = 'y';
  return t;
}();

// Compares two words (ISO-8859-1 bytes) in dictionary order: -1 when a sorts
// before b (also when a is a proper prefix of b), 0 when they collate equal,
// 1 when b is a proper prefix of a, 2 when a sorts after b at a position where
// both still have a character. One hyphen-class byte is skipped per step; a
// hyphen between a doubled letter and a third one ("tull-lista") drops that
// third letter too, so the word collates like its unhyphenated form.
std::int32_t zestcompare(std::string_view a, std::string_view b);

class Wordzest;

// A cursor on one entry of one dictionary. It borrows the dictionary's blob
// and must not outlive the Wordzest that made it (copies keep their own word
// but borrow the same blob). A default-made cursor is at its end.
class WordzestWord {
 public:
  WordzestWord() = default;

  // Moves to the next entry; false at the end marker, after which the cursor
  // stays where it is. Never reads outside the blob.
  bool next();

  // The current entry's text as ISO-8859-1 bytes; empty before the first.
  std::string_view word() const { return word_; }
  Stringx wordx() const { return Stringx(word_); }
  // The text decoded from ISO-8859-1 (UTF-8).
  std::string text() const;
  std::int32_t k() const { return k_; }  // index; -1 before the first entry
  std::uint32_t attr() const { return attr_; }
  std::uint32_t magnet() const { return magnet_; }
  std::uint32_t nwords() const { return nwords_; }
  std::size_t p() const { return p_; }  // blob position of the next header

  // Whether the typed text (UTF-8) may be written for this entry: a lower-case
  // entry typed capitalized or in capitals, a capitalized entry typed in
  // capitals, or else the very same text once the typed text is encoded
  // (so a typographic apostrophe or an acute accent typed for "'" counts as
  // the apostrophe).
  bool has_compatible_spelling(std::string_view typed_utf8) const;
  // The same, with the typed text already encoded (Encoder::try_encode of
  // `typed_utf8`), for lookups that test several entries against one text.
  bool has_compatible_spelling(std::string_view typed_utf8,
                               const std::optional<std::string>& typed_encoded) const;

  // 1 when the entry's level (attribute bits 0-1) is 1, otherwise 2.
  WordlistType wordlist_type() const {
    return (attr_ & 3) == 1 ? WordlistType::Wp1 : WordlistType::Wp2;
  }

 private:
  friend class Wordzest;

  enum class Step : std::uint8_t { Entry, End, Broken };
  // Decodes the entry at p_. Entry: the cursor moved onto it. End: p_ is on
  // the end marker (k_ is then one past the last entry). Broken: the entry or
  // the marker would lie outside the blob; the cursor is unchanged.
  Step step();

  std::string word_;
  std::span<const std::uint8_t> blob_;
  std::size_t p_ = 0;
  std::uint32_t nwords_ = 0;
  std::int32_t k_ = -1;
  std::uint32_t attr_ = 0;
  std::uint32_t magnet_ = 0;
};

// The filter of a dictionary lookup, built by the engine from the caller's
// options.
struct WordzestQuery {
  // 1 requires attribute bit 0x40, 2 bit 0x20, any other value neither.
  std::uint32_t variant = 0;
  // Bits 0-1 the highest admitted level (0 no limit); 0x20, 0x40 further
  // required variant bits; 0x2000, 0x4000, 0x8000 further excluded bits.
  std::uint32_t filter = 0;
  std::uint8_t admit_bit15 = 0;    // 0 excludes entries with bit 0x8000
  std::uint8_t admit_magnets = 0;  // 0 excludes magnet entries (not in fuzzy_search)
  std::uint8_t require_bit4 = 0;   // 1 admits only entries with bit 0x10 (not in contains)
};

// One match of Wordzest::fuzzy_search.
struct WordzestMatch {
  WordzestWord entry;  // a copy of the cursor, with its own word
  std::uint64_t cost = 0;
};

// One match in compact form: the entry's index (Wordzest::getword) and cost.
struct WordzestHit {
  std::int32_t k = 0;
  std::uint32_t cost = 0;
  friend bool operator==(const WordzestHit&, const WordzestHit&) = default;
};

// Where a phonetic search runs: split into blocks of entries on the shared
// worker pool (the call returns when every block is done), or wholly on the
// calling thread. The results are the same.
enum class FuzzyThreads : std::uint8_t { Pool, Caller };

// The compressed dictionary (blob layout at the top of this file). Made by
// the language-data reader, then init must succeed once before any other
// call. Movable (cursors survive a move, which keeps the blob's storage);
// not copyable.
class Wordzest {
 public:
  Wordzest() = default;
  // `nwords` is the stored count; init replaces it by the header's.
  explicit Wordzest(std::vector<std::uint8_t> blob, std::uint64_t nwords = 0)
      : blob_(std::move(blob)), nwords_(nwords) {}
  Wordzest(Wordzest&&) = default;
  Wordzest& operator=(Wordzest&&) = default;
  Wordzest(const Wordzest&) = delete;
  Wordzest& operator=(const Wordzest&) = delete;

  // Checks the header and the framing of every entry and builds the index of
  // every 32nd entry. Fails on any malformed blob, without reading outside it;
  // after success no operation reads outside it. Call once.
  Status init();

  const std::vector<std::uint8_t>& blob() const { return blob_; }
  std::uint64_t nwords() const { return nwords_; }
  bool initialized() const { return !blocks_.empty(); }

  // k = -1: the cursor before the first entry; 0 <= k < count: the cursor on
  // entry k, decoded from the nearest indexed entry (at most 32 entries).
  // Any other k, or a dictionary not initialised, gives a cursor at the end.
  WordzestWord getword(std::int32_t k) const;

  // The cursor on the last entry that sorts before `word` (ISO-8859-1), or
  // before the first entry when none does; its next() moves to the first
  // entry that does not sort before the word.
  WordzestWord getword_prefix(std::string_view word) const;

  // The first entry that collates equal to the text, passes the query and may
  // be spelt as typed.
  std::optional<WordzestWord> find(std::string_view utf8, const WordzestQuery& q) const;
  // Whether an entry collating equal to the text passes the query (without
  // require_bit4), has the same bytes once bit 0x20 is cleared, and may be
  // spelt as typed.
  bool contains(std::string_view utf8, const WordzestQuery& q) const;
  // The first entry collating equal to the text that is a magnet entry.
  std::optional<WordzestWord> find_magnet(std::string_view utf8) const;
  // The entry that a magnet entry points to, when it passes the query.
  std::optional<WordzestWord> word_from_magnet(const WordzestWord& magnet,
                                               const WordzestQuery& q) const;
  // Every entry that passes the query (magnets admitted) and sounds like the
  // typed text under the rule set of the internal language byte, with its
  // phonetic cost, in dictionary order. Nothing when the typed text prepares
  // to an empty word. The result is exactly that of measuring every entry
  // in turn (fuzzy_search_reference); the search shares the work of
  // neighbouring entries (fuzzer/dict_walk.h) and, with FuzzyThreads::Pool
  // and a large dictionary, runs blocks of entries on the worker pool.
  std::vector<WordzestMatch> fuzzy_search(std::string_view typed_utf8, const WordzestQuery& q,
                                          std::uint8_t language,
                                          FuzzyThreads threads = FuzzyThreads::Pool) const;
  // The same search with a given rule set and a typed word already prepared
  // (and not empty); fuzzy_search calls it with the language's rules. A rule
  // set of its own must read nothing of the list word but its window and
  // the bytes behind it (fuzzer/dict_walk.h), and with FuzzyThreads::Pool
  // it is called from several threads at once.
  std::vector<WordzestMatch> fuzzy_search_prepared(std::string_view prepared,
                                                   fuzzer::RuleSet rules, const WordzestQuery& q,
                                                   FuzzyThreads threads = FuzzyThreads::Pool) const;
  // The matches in compact form, in dictionary order.
  std::vector<WordzestHit> fuzzy_hits(std::string_view prepared, fuzzer::RuleSet rules,
                                      const WordzestQuery& q,
                                      FuzzyThreads threads = FuzzyThreads::Pool) const;
  // Calls visit(const WordzestWord& entry, std::uint64_t cost) for every
  // match of fuzzy_search, in dictionary order, on the calling thread. The
  // entry is one cursor reused for every call: copy it to keep it. Spares
  // the copy of every matching word that fuzzy_search makes.
  template <typename Visit>
  void fuzzy_visit(std::string_view typed_utf8, const WordzestQuery& q, std::uint8_t language,
                   Visit&& visit, FuzzyThreads threads = FuzzyThreads::Pool) const {
    const std::optional<PreparedTyped> typed = prepare_typed(typed_utf8, language);
    if (!typed) return;
    using V = std::remove_reference_t<Visit>;
    visit_matches(
        typed->bytes.bytes(), typed->rules, q, threads,
        [](void* v, const WordzestWord& w, std::uint64_t cost) { (*static_cast<V*>(v))(w, cost); },
        const_cast<void*>(static_cast<const void*>(std::addressof(visit))));
  }
  // The straightforward search: every entry decoded and measured on its own
  // with FuzzAlgos::distance. The reference for tests and benchmarks.
  std::vector<WordzestMatch> fuzzy_search_reference(std::string_view prepared,
                                                    fuzzer::RuleSet rules,
                                                    const WordzestQuery& q) const;
  // The search index as the phonetic walk reads it, for instrumented runs
  // of the walk (fuzzer/dict_walk.h); nwords is 0 when there is no index.
  fuzzer::DictView search_view() const;
  // Bytes held by the search index that init builds beside the blob (the
  // position of every entry and its shared lower-cased prefix).
  std::size_t index_bytes() const {
    return offsets_.capacity() * sizeof(std::uint16_t) + lcp_.capacity();
  }

 private:
  // A cursor before the first entry, or at the end when not initialised.
  WordzestWord start_cursor() const;
  // Repositions `w` on entry k (0 <= k < count), reusing its word buffer.
  void seek(WordzestWord& w, std::int32_t k) const;

  // The search's matches in order, each given to visit(ctx, entry, cost) on
  // the calling thread; fuzzy_visit's body.
  using MatchVisitor = void (*)(void* ctx, const WordzestWord& entry, std::uint64_t cost);
  void visit_matches(std::string_view prepared, fuzzer::RuleSet rules, const WordzestQuery& q,
                     FuzzyThreads threads, MatchVisitor visit, void* ctx) const;
  // How many blocks of entries a search splits into (1: on the calling
  // thread), and the walk of block b of `blocks`.
  std::size_t search_blocks(FuzzyThreads threads) const;
  void walk_block(std::size_t b, std::size_t blocks, std::string_view prepared,
                  fuzzer::RuleSet rules, const WordzestQuery& q,
                  std::vector<WordzestHit>& out) const;

  struct PreparedTyped {
    Stringx bytes;
    fuzzer::RuleSet rules;
  };
  // The typed text prepared by the language's rules; none when it prepares
  // to the empty word.
  static std::optional<PreparedTyped> prepare_typed(std::string_view typed_utf8,
                                                    std::uint8_t language);

  std::vector<std::uint8_t> blob_;
  std::uint64_t nwords_ = 0;
  std::vector<std::size_t> blocks_;  // entry 0, 32, 64, ... (and the end marker)
  // The search index, built by init (empty when a block of 32 entries spans
  // 64 KiB or more; the search then measures every entry on its own): every
  // entry's header position from its block's start, and the prefix it
  // shares with the entry before it once both are lower-cased as the
  // phonetic walk reads them (capped at 254; 255 when the two read the
  // same). Three bytes per entry.
  std::vector<std::uint16_t> offsets_;
  std::vector<std::uint8_t> lcp_;
};

}  // namespace wordloom

#endif  // WORDLOOM_SRC_WORDZEST_H_
