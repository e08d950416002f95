#include "wordloom/src/wordzest.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <limits>

#include "wordloom/src/capitalize.h"
#include "wordloom/src/encoder.h"
#include "wordloom/src/fuzzer/de.h"
#include "wordloom/src/fuzzer/dict_walk.h"
#include "wordloom/src/fuzzer/en.h"
#include "wordloom/src/fuzzer/sv.h"
#include "wordloom/src/fuzzy.h"
#include "wordloom/src/parallel.h"

namespace wordloom {
namespace {

constexpr std::uint8_t kHyphenClass = '-';
constexpr std::uint8_t kEndBit = 0x80;
constexpr std::uint8_t kAttrBit = 0x20;
constexpr std::uint8_t kMagnetBit = 0x40;
constexpr std::uint8_t kSharedMask = 0x1F;
constexpr std::uint32_t kBlockSize = 32;
constexpr std::uint64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

// Attribute bits read by the lookups.
constexpr std::uint32_t kMagnetAttrs = 0x6000;
constexpr std::uint32_t kNeverReturned = 0x10780;

// One side of zestcompare: a word and the position of its next byte.
struct CollationSide {
  const std::uint8_t* x;
  std::size_t n;
  std::size_t i = 0;

  std::uint8_t value(std::size_t at) const { return kZestCollation[x[at]]; }

  // The next collation value; 0 at the end (and from then on).
  std::uint8_t step() {
    if (i >= n) return 0;
    const std::uint8_t c = value(i);
    if (c != kHyphenClass) {
      ++i;
      return c;
    }
    // A hyphen-class byte is skipped.
    if (i + 1 == n) {
      i = n;
      return 0;
    }
    const std::uint8_t next = value(i + 1);
    if (i >= 2 && value(i - 2) == next && value(i - 1) == next) {
      // "tull-lista": the third letter after a doubled one goes too.
      if (i + 2 >= n) {
        i = n;
        return 0;
      }
      const std::uint8_t after = value(i + 2);
      i += 3;
      return after;
    }
    i += 2;
    return next;
  }
};

CollationSide side(std::string_view s) {
  return CollationSide{reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A decimal line: one optional '+', then one or more digits, below 2^64.
std::optional<std::uint64_t> parse_decimal(std::string_view line) {
  if (!line.empty() && line.front() == '+') line.remove_prefix(1);
  if (line.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char ch : line) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(ch - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The query test, prepared once per lookup.
using QueryMask = fuzzer::AttrFilter;

enum class Use { Lookup, Contains, Fuzzy };

QueryMask mask_of(const WordzestQuery& q, Use use) {
  const std::uint32_t variant = q.variant == 1 ? 0x40 : (q.variant == 2 ? 0x20 : 0);
  QueryMask m;
  m.required = (variant | q.filter) & 0x60;
  m.level = q.filter & 3;
  m.excluded = (q.filter & 0xE000) | kNeverReturned;
  if (q.admit_bit15 == 0) m.excluded |= 0x8000;
  if (q.admit_magnets == 0 && use != Use::Fuzzy) m.excluded |= kMagnetAttrs;
  m.bit4 = q.require_bit4 != 0 && use != Use::Contains;
  return m;
}

// The prefix that two entries share as the phonetic walk reads them (each
// byte lower-cased): 255 when they read the same, else the length, capped
// at 254.
std::uint8_t lowered_common_prefix(std::string_view a, std::string_view b) {
  if (a.size() == b.size()) {
    std::size_t i = 0;
    while (i < a.size() && lower_byte(static_cast<std::uint8_t>(a[i])) ==
                               lower_byte(static_cast<std::uint8_t>(b[i]))) {
      ++i;
    }
    if (i == a.size()) return 255;
  }
  const std::size_t n = std::min<std::size_t>({a.size(), b.size(), 254});
  std::size_t i = 0;
  while (i < n && lower_byte(static_cast<std::uint8_t>(a[i])) ==
                      lower_byte(static_cast<std::uint8_t>(b[i]))) {
    ++i;
  }
  return static_cast<std::uint8_t>(i);
}

bool equal_without_bit5(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if ((static_cast<std::uint8_t>(a[i]) & 0xDF) != (static_cast<std::uint8_t>(b[i]) & 0xDF)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::int32_t zestcompare(std::string_view a, std::string_view b) {
  CollationSide sa = side(a);
  CollationSide sb = side(b);
  std::uint8_t va = 0;
  std::uint8_t vb = 0;
  do {
    va = sa.step();
    vb = sb.step();
  } while (va != 0 && va == vb);
  if (va < vb) return -1;
  if (va == vb) return 0;
  return vb == 0 ? 1 : 2;
}

// ---- WordzestWord ----

WordzestWord::Step WordzestWord::step() {
  const std::size_t size = blob_.size();
  if (p_ >= size) return Step::Broken;
  const std::uint8_t h = blob_[p_];
  if ((h & kEndBit) != 0) {
    // The marker: k_ becomes one past the last entry, once.
    if (k_ < static_cast<std::int64_t>(nwords_)) ++k_;
    return Step::End;
  }
  std::size_t p = p_ + 1;
  const auto varint = [&](std::uint32_t& out) {
    std::uint32_t v = 0;
    for (;;) {
      if (p >= size) return false;
      const std::uint8_t b = blob_[p++];
      v = v * 128 + (b & 0x7F);  // wraps: bits above 32 are lost
      if ((b & 0x80) == 0) break;
    }
    out = v;
    return true;
  };
  std::uint32_t attr = 0;
  std::uint32_t magnet = 0;
  if ((h & kAttrBit) != 0 && !varint(attr)) return Step::Broken;
  if ((h & kMagnetBit) != 0 && !varint(magnet)) return Step::Broken;
  if (p >= size) return Step::Broken;
  // Suffixes are a few bytes long: a plain loop beats a call to memchr.
  const std::uint8_t* suffix = blob_.data() + p;
  const std::uint8_t* const end = blob_.data() + size;
  const std::uint8_t* zero = suffix;
  while (zero != end && *zero != 0) ++zero;
  if (zero == end) return Step::Broken;

  const std::size_t shared = h & kSharedMask;
  if (word_.size() > shared) word_.resize(shared);
  word_.append(reinterpret_cast<const char*>(suffix), static_cast<std::size_t>(zero - suffix));
  p_ = static_cast<std::size_t>(zero - blob_.data()) + 1;
  ++k_;
  attr_ = attr;
  magnet_ = magnet;
  return Step::Entry;
}

bool WordzestWord::next() { return step() == Step::Entry; }

std::string WordzestWord::text() const { return Encoder::decode(word_); }

bool WordzestWord::has_compatible_spelling(std::string_view typed_utf8) const {
  return has_compatible_spelling(typed_utf8, Encoder::try_encode(typed_utf8));
}

bool WordzestWord::has_compatible_spelling(std::string_view typed_utf8,
                                           const std::optional<std::string>& typed_encoded) const {
  const std::string entry = text();
  const CapType e = Capitalize::captype(entry);
  const CapType t = Capitalize::captype(typed_utf8);
  if (e == CapType::Lowercase && (t == CapType::Uppercase || t == CapType::Capitalized)) {
    return true;
  }
  if (e == CapType::Capitalized && t == CapType::Uppercase) return true;
  // Otherwise the same spelling, with the typed text read as the encoder
  // reads it: "don’t" and "don´t" are typed forms of the entry "don't", as
  // "Don’t" already is through the case rules above.
  return typed_encoded.has_value() && *typed_encoded == word_;
}

// ---- Wordzest: init and positioning ----

Status Wordzest::init() {
  blocks_.clear();
  offsets_.clear();
  lcp_.clear();
  const std::size_t size = blob_.size();
  std::size_t pos = 0;
  int line_no = 0;
  std::string_view line;
  const auto next_line = [&]() {
    ++line_no;
    const void* nl = pos < size ? std::memchr(blob_.data() + pos, '\n', size - pos) : nullptr;
    if (nl == nullptr) return false;
    const auto end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nl) - blob_.data());
    line = std::string_view(reinterpret_cast<const char*>(blob_.data()) + pos, end - pos);
    pos = end + 1;
    return true;
  };
  const auto missing = [&]() {
    return Error{"Dictionary header: line " + std::to_string(line_no) +
                 " has no line feed before the end of the data"};
  };
  const auto expect_text = [&](std::string_view want) -> std::optional<Error> {
    if (!next_line()) return missing();
    if (line != want) {
      return Error{"Dictionary header: line " + std::to_string(line_no) + " is not \"" +
                   std::string(want) + "\""};
    }
    return std::nullopt;
  };
  const auto not_a_number = [&]() {
    return Error{"Dictionary header: line " + std::to_string(line_no) +
                 " is not a decimal number"};
  };

  if (auto e = expect_text("<WORDLIST>")) return *e;
  if (auto e = expect_text("<STRINGLIST COMPRESSED>")) return *e;
  if (!next_line()) return missing();
  const std::optional<std::uint64_t> count = parse_decimal(line);
  if (!count) return not_a_number();
  if (*count > kMaxCount) {
    return Error{"Dictionary header: entry count " + std::to_string(*count) +
                 " is above 2147483647"};
  }
  if (auto e = expect_text("strcmp_simple")) return *e;
  if (!next_line()) return missing();
  if (!parse_decimal(line)) return not_a_number();

  // Every entry takes at least two bytes, so a count that the data cannot
  // hold reserves no more than the data could.
  const std::size_t plausible =
      std::min<std::size_t>(static_cast<std::size_t>(*count), (size - pos) / 2);
  std::vector<std::size_t> blocks;
  blocks.reserve(plausible / kBlockSize + 1);
  blocks.push_back(pos);
  // The search index; left out when a block of 32 entries spans 64 KiB or
  // more (words of kilobytes), which no word list has.
  bool index = true;
  std::vector<std::uint16_t> offsets;
  std::vector<std::uint8_t> lcp;
  offsets.reserve(plausible);
  lcp.reserve(plausible);
  std::string previous;
  WordzestWord w;
  w.blob_ = blob_;
  w.p_ = pos;
  w.nwords_ = static_cast<std::uint32_t>(*count);
  for (;;) {
    const std::size_t at = w.p_;
    const WordzestWord::Step s = w.step();
    if (s == WordzestWord::Step::End) break;
    if (s == WordzestWord::Step::Broken) {
      return Error{"Dictionary entry " + std::to_string(static_cast<std::int64_t>(w.k_) + 1) +
                   " at offset " + std::to_string(at) +
                   " runs past the end of the data (count " + std::to_string(*count) + ")"};
    }
    if (static_cast<std::uint64_t>(w.k_) >= *count) {
      return Error{"Dictionary holds more entries than its count " + std::to_string(*count)};
    }
    if (index) {
      const std::size_t from_block = at - blocks[static_cast<std::uint32_t>(w.k_) / kBlockSize];
      if (from_block > std::numeric_limits<std::uint16_t>::max()) {
        index = false;
      } else {
        offsets.push_back(static_cast<std::uint16_t>(from_block));
        lcp.push_back(w.k_ == 0 ? 0 : lowered_common_prefix(previous, w.word_));
        previous = w.word_;
      }
    }
    if (static_cast<std::uint32_t>(w.k_) % kBlockSize == kBlockSize - 1) {
      if (w.p_ >= size) {
        return Error{"Dictionary ends after entry " + std::to_string(w.k_) +
                     " without an end marker"};
      }
      if ((blob_[w.p_] & kSharedMask) != 0) {
        return Error{"Dictionary entry " + std::to_string(w.k_ + 1) + " at offset " +
                     std::to_string(w.p_) + " shares a prefix but starts a block"};
      }
      blocks.push_back(w.p_);
    }
  }
  if (static_cast<std::uint64_t>(w.k_) != *count) {
    return Error{"Dictionary ends after " + std::to_string(w.k_) + " entries, its count is " +
                 std::to_string(*count)};
  }
  nwords_ = *count;
  blocks_ = std::move(blocks);
  if (index) {
    offsets_ = std::move(offsets);
    lcp_ = std::move(lcp);
  }
  return Ok{};
}

WordzestWord Wordzest::start_cursor() const {
  WordzestWord w;
  if (blocks_.empty()) return w;  // not initialised: next() finds nothing
  w.blob_ = blob_;
  w.p_ = blocks_.front();
  w.nwords_ = static_cast<std::uint32_t>(nwords_);
  return w;
}

void Wordzest::seek(WordzestWord& w, std::int32_t k) const {
  const auto block = static_cast<std::uint32_t>(k) / kBlockSize;
  const auto before_block = static_cast<std::int32_t>(block * kBlockSize) - 1;
  // A cursor already in k's block, at or before k, just goes on (the last
  // probes of a binary search fall in one block); otherwise decoding
  // restarts at the block's first entry.
  if (w.k_ < before_block || w.k_ > k) {
    w.word_.clear();
    w.p_ = blocks_[block];
    w.k_ = before_block;
  }
  while (w.k_ < k && w.next()) {
  }
}

WordzestWord Wordzest::getword(std::int32_t k) const {
  WordzestWord w = start_cursor();
  if (k == -1 || blocks_.empty()) return w;
  if (k < -1 || static_cast<std::uint64_t>(k) >= nwords_) {
    w.p_ = blob_.size();  // outside every entry: next() reads nothing
    return w;
  }
  seek(w, k);
  return w;
}

WordzestWord Wordzest::getword_prefix(std::string_view word) const {
  WordzestWord w = start_cursor();
  if (blocks_.empty()) return w;
  // Indexes in 64 bits, so that low + high cannot overflow.
  std::int64_t low = -1;
  auto high = static_cast<std::int64_t>(nwords_);
  while (high - low > 1) {
    const std::int64_t mid = (high + low) / 2;
    seek(w, static_cast<std::int32_t>(mid));
    if (zestcompare(w.word(), word) >= 0) {
      high = mid;
    } else {
      low = mid;
    }
  }
  if (low < 0) return start_cursor();
  if (w.k_ != low) seek(w, static_cast<std::int32_t>(low));
  return w;
}

// ---- Lookups ----

namespace {

// The equal run of `encoded`: the entries from getword_prefix on that collate
// equal to it. Returns the first entry for which `test` holds.
template <typename Test>
std::optional<WordzestWord> scan_equal_run(const Wordzest& dict, std::string_view encoded,
                                           Test test) {
  WordzestWord w = dict.getword_prefix(encoded);
  while (w.next()) {
    if (zestcompare(w.word(), encoded) != 0) break;
    if (test(w)) return w;
  }
  return std::nullopt;
}

}  // namespace

std::optional<WordzestWord> Wordzest::find(std::string_view utf8, const WordzestQuery& q) const {
  // Text that does not fit ISO-8859-1 is looked up as the empty word.
  const std::optional<std::string> typed = Encoder::try_encode(utf8);
  const std::string_view encoded = typed ? std::string_view(*typed) : std::string_view();
  const QueryMask mask = mask_of(q, Use::Lookup);
  return scan_equal_run(*this, encoded, [&](const WordzestWord& w) {
    return mask.admits(w.attr()) && w.has_compatible_spelling(utf8, typed);
  });
}

bool Wordzest::contains(std::string_view utf8, const WordzestQuery& q) const {
  const std::optional<std::string> typed = Encoder::try_encode(utf8);
  const std::string_view encoded = typed ? std::string_view(*typed) : std::string_view();
  const QueryMask mask = mask_of(q, Use::Contains);
  return scan_equal_run(*this, encoded, [&](const WordzestWord& w) {
           return mask.admits(w.attr()) && equal_without_bit5(w.word(), encoded) &&
                  w.has_compatible_spelling(utf8, typed);
         }).has_value();
}

std::optional<WordzestWord> Wordzest::find_magnet(std::string_view utf8) const {
  const Stringx encoded = Encoder::encode(utf8);
  return scan_equal_run(*this, encoded.bytes(), [](const WordzestWord& w) {
    return (w.attr() & kMagnetAttrs) != 0;
  });
}

std::optional<WordzestWord> Wordzest::word_from_magnet(const WordzestWord& magnet,
                                                       const WordzestQuery& q) const {
  if ((magnet.attr() & kMagnetAttrs) == 0) return std::nullopt;
  if (magnet.magnet() == 0 || magnet.magnet() > nwords_) return std::nullopt;
  WordzestWord target = getword(static_cast<std::int32_t>(magnet.magnet() - 1));
  if (target.k() != static_cast<std::int32_t>(magnet.magnet() - 1)) return std::nullopt;
  if (!mask_of(q, Use::Lookup).admits(target.attr())) return std::nullopt;
  return target;
}

std::optional<Wordzest::PreparedTyped> Wordzest::prepare_typed(std::string_view typed_utf8,
                                                               std::uint8_t language) {
  const FuzzAlgos algos = FuzzAlgos::from_language(language);
  // Prepared once for the whole search.
  Stringx typed = algos.prep_userword(typed_utf8);
  // A typed text that prepares to nothing (it does not fit ISO-8859-1) would
  // match every entry at a flat cost and copy the whole dictionary; it
  // matches none.
  if (typed.empty()) return std::nullopt;
  return PreparedTyped{std::move(typed), algos.rules()};
}

std::vector<WordzestMatch> Wordzest::fuzzy_search(std::string_view typed_utf8,
                                                  const WordzestQuery& q, std::uint8_t language,
                                                  FuzzyThreads threads) const {
  const std::optional<PreparedTyped> typed = prepare_typed(typed_utf8, language);
  if (!typed) return {};
  return fuzzy_search_prepared(typed->bytes.bytes(), typed->rules, q, threads);
}

namespace {

// Entries per block of work on the pool: a multiple of 32 (each block starts
// where decoding can start), large enough that the walk's sharing between
// neighbours is rarely cut, small enough to balance the workers.
constexpr std::uint32_t kPoolBlock = 2048;
// Below this many entries the pool costs more than it saves.
constexpr std::uint32_t kPoolMinimum = 8192;

fuzzer::DictWalkFn walk_for(fuzzer::RuleSet rules) {
  if (rules == &fuzzer::en::match_rules) return &fuzzer::en::walk_dictionary;
  if (rules == &fuzzer::sv::match_rules) return &fuzzer::sv::walk_dictionary;
  if (rules == &fuzzer::de::match_rules) return &fuzzer::de::walk_dictionary;
  return nullptr;
}

// Runs body(0) .. body(blocks - 1), on the pool when there is more than one.
void run_blocks(std::size_t blocks, const std::function<void(std::size_t)>& body) {
  if (blocks == 1) {
    body(0);
  } else {
    run_chunks_on_pool(blocks, body);
  }
}

}  // namespace

fuzzer::DictView Wordzest::search_view() const {
  if (blocks_.empty() || offsets_.size() != nwords_) return {};
  return fuzzer::DictView{blob_.data(), blocks_.data(), offsets_.data(), lcp_.data(),
                          static_cast<std::uint32_t>(nwords_), blob_.data() + blob_.size()};
}

std::size_t Wordzest::search_blocks(FuzzyThreads threads) const {
  const auto n = static_cast<std::uint32_t>(nwords_);
  if (threads == FuzzyThreads::Caller || n < kPoolMinimum) return 1;
  return (n + kPoolBlock - 1) / kPoolBlock;
}

void Wordzest::walk_block(std::size_t b, std::size_t blocks, std::string_view prepared,
                          fuzzer::RuleSet rules, const WordzestQuery& q,
                          std::vector<WordzestHit>& out) const {
  const auto n = static_cast<std::uint32_t>(nwords_);
  const auto first = blocks == 1 ? 0 : static_cast<std::uint32_t>(b * kPoolBlock);
  const std::uint32_t last = blocks == 1 ? n : std::min(n, first + kPoolBlock);
  const fuzzer::AttrFilter filter = mask_of(q, Use::Fuzzy);
  const fuzzer::DictView view = search_view();
  std::vector<fuzzer::DictHit> hits;
  if (const fuzzer::DictWalkFn compiled = walk_for(rules)) {
    compiled(view, prepared, filter, first, last, hits);
  } else {
    fuzzer::walk_dictionary_with(rules, view, prepared, filter, first, last, hits);
  }
  out.reserve(out.size() + hits.size());
  for (const fuzzer::DictHit& h : hits) out.push_back(WordzestHit{h.k, h.cost});
}

std::vector<WordzestHit> Wordzest::fuzzy_hits(std::string_view prepared, fuzzer::RuleSet rules,
                                              const WordzestQuery& q,
                                              FuzzyThreads threads) const {
  std::vector<WordzestHit> hits;
  if (blocks_.empty()) return hits;
  if (offsets_.size() != nwords_) {
    // No index (a block of entries beyond 64 KiB): measure entry by entry.
    for (const WordzestMatch& m : fuzzy_search_reference(prepared, rules, q)) {
      hits.push_back(WordzestHit{m.entry.k(), static_cast<std::uint32_t>(m.cost)});
    }
    return hits;
  }
  const std::size_t blocks = search_blocks(threads);
  if (blocks == 1) {
    walk_block(0, 1, prepared, rules, q, hits);
    return hits;
  }
  std::vector<std::vector<WordzestHit>> parts(blocks);
  run_blocks(blocks, [&](std::size_t b) { walk_block(b, blocks, prepared, rules, q, parts[b]); });
  std::size_t total = 0;
  for (const auto& part : parts) total += part.size();
  hits.reserve(total);
  for (const auto& part : parts) hits.insert(hits.end(), part.begin(), part.end());
  return hits;
}

std::vector<WordzestMatch> Wordzest::fuzzy_search_prepared(std::string_view prepared,
                                                           fuzzer::RuleSet rules,
                                                           const WordzestQuery& q,
                                                           FuzzyThreads threads) const {
  if (blocks_.empty()) return {};
  if (offsets_.size() != nwords_) return fuzzy_search_reference(prepared, rules, q);
  // Each block copies out its own matches where it was walked: matches come
  // in order, mostly close together, so one cursor moves forward through
  // them, decoding at most one block of 32 per match.
  const std::size_t blocks = search_blocks(threads);
  std::vector<std::vector<WordzestMatch>> parts(blocks);
  run_blocks(blocks, [&](std::size_t b) {
    std::vector<WordzestHit> hits;
    walk_block(b, blocks, prepared, rules, q, hits);
    std::vector<WordzestMatch>& out = parts[b];
    out.reserve(hits.size());
    WordzestWord w = start_cursor();
    for (const WordzestHit& hit : hits) {
      seek(w, hit.k);
      out.push_back(WordzestMatch{w, hit.cost});
    }
  });
  if (blocks == 1) return std::move(parts[0]);
  std::size_t total = 0;
  for (const auto& part : parts) total += part.size();
  std::vector<WordzestMatch> out;
  out.reserve(total);
  for (auto& part : parts) std::move(part.begin(), part.end(), std::back_inserter(out));
  return out;
}

void Wordzest::visit_matches(std::string_view prepared, fuzzer::RuleSet rules,
                             const WordzestQuery& q, FuzzyThreads threads, MatchVisitor visit,
                             void* ctx) const {
  if (blocks_.empty()) return;
  if (offsets_.size() != nwords_) {
    for (const WordzestMatch& m : fuzzy_search_reference(prepared, rules, q)) {
      visit(ctx, m.entry, m.cost);
    }
    return;
  }
  const std::size_t blocks = search_blocks(threads);
  if (blocks == 1) {
    std::vector<WordzestHit> hits;
    walk_block(0, 1, prepared, rules, q, hits);
    WordzestWord w = start_cursor();
    for (const WordzestHit& hit : hits) {
      seek(w, hit.k);
      visit(ctx, w, hit.cost);
    }
    return;
  }
  // Each block decodes its matches where it was walked, into one text buffer
  // and small records; this thread then only copies each text into the one
  // cursor that it hands to the visitor.
  struct Decoded {
    std::int32_t k;
    std::uint32_t cost;
    std::uint32_t attr;
    std::uint32_t magnet;
    std::size_t p;
    std::size_t text;  // offset in the block's texts
    std::size_t size;
  };
  struct Part {
    std::vector<Decoded> matches;
    std::string texts;
  };
  std::vector<Part> parts(blocks);
  run_blocks(blocks, [&](std::size_t b) {
    std::vector<WordzestHit> hits;
    walk_block(b, blocks, prepared, rules, q, hits);
    Part& part = parts[b];
    part.matches.reserve(hits.size());
    WordzestWord w = start_cursor();
    for (const WordzestHit& hit : hits) {
      seek(w, hit.k);
      part.matches.push_back(Decoded{w.k_, hit.cost, w.attr_, w.magnet_, w.p_, part.texts.size(),
                                     w.word_.size()});
      part.texts += w.word_;
    }
  });
  WordzestWord w = start_cursor();
  for (const Part& part : parts) {
    for (const Decoded& d : part.matches) {
      w.word_.assign(part.texts, d.text, d.size);
      w.k_ = d.k;
      w.attr_ = d.attr;
      w.magnet_ = d.magnet;
      w.p_ = d.p;
      visit(ctx, w, d.cost);
    }
  }
}

std::vector<WordzestMatch> Wordzest::fuzzy_search_reference(std::string_view prepared,
                                                            fuzzer::RuleSet rules,
                                                            const WordzestQuery& q) const {
  // Every entry decoded once by one cursor, in place, and measured on its
  // own; only the matches are copied.
  const QueryMask mask = mask_of(q, Use::Fuzzy);
  std::vector<WordzestMatch> out;
  WordzestWord w = start_cursor();
  while (w.next()) {
    if (!mask.admits(w.attr())) continue;
    if (const std::optional<std::uint64_t> cost = fuzzy_distance(rules, prepared, w.word())) {
      out.push_back(WordzestMatch{w, *cost});
    }
  }
  return out;
}

}  // namespace wordloom
