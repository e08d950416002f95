// Compile-time form of the condition notation used by the rule tables.
//
// A rule table is an ordered list of rows; each row carries a condition over
// the 12-byte window of State::get_bytes, written in a short notation that
// reads the same as the table it was taken from:
//
//   T1 h             byte T1 is 'h'
//   W0 [aeiouy]      byte W0 is one of the listed bytes
//   T1 [^#e]         any byte but those listed; '#' is the byte 0 (a word
//                    edge), '_' the space byte, a leading '-' the hyphen and
//                    0-9 every digit; other bytes are written as themselves
//                    (ISO-8859-1 letters in UTF-8)
//   T0=W1            the two bytes are equal; T0=T1=W2 makes all of them equal
//   T0=W1 in [..]    ... and the common byte is in the set (or is one byte)
//   T0!=W0           the two bytes differ
//   match(T1,W0)     equal, or in one consonant class (the language's own)
//   class(T2,W1)     in one consonant class
//   keys(T0,W0)      on neighbouring keys
//   a, b             both hold
//   a OR b           either holds
//
// Positions are T-2 .. T3 (typed word) and W-2 .. W3 (list word), T0 and W0
// being the next bytes to consume.
//
// compile_rules turns the notation into data once, while compiling: each
// alternative becomes a byte set per tested position (sets are shared through
// a pool) and a short list of pair tests. Nothing is parsed at run time, and
// a row that does not follow the notation stops the build.
//
// position_masks and join_masks add what makes a lookup cheap without
// changing its answer: bytes are grouped, per position, into the classes that
// no alternative tells apart there, and every class gets a bit mask of the
// alternatives whose set at that position holds it. A lookup ANDs the masks of
// its window at the six positions that nearly every row tests, and two more
// masks chosen by which of the pair tests that rows make most hold (equal
// bytes on a pair of positions, or match()), which leaves the alternatives
// whose tests there all hold, in table order; it makes only their remaining
// tests (those pair tests are already settled), and the first that holds
// gives the row, as evaluating every row in order would.
#ifndef WORDLOOM_SRC_FUZZER_RULE_NOTATION_H_
#define WORDLOOM_SRC_FUZZER_RULE_NOTATION_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "wordloom/src/fuzzer/state.h"

namespace wordloom::fuzzer::notation {

inline constexpr int kPositions = 12;
inline constexpr int kMaxPairTests = 8;

// The positions whose tests a lookup makes through bit masks (see SetFilter):
// the last and next byte of each word, which nearly every row tests. The
// other positions are tested by few rows and are checked row by row.
inline constexpr std::array<std::uint8_t, 6> kFilterPositions = {
    Window::Tm1, Window::T0, Window::T1, Window::Wm1, Window::W0, Window::W1};

constexpr bool is_filter_position(std::uint8_t p) {
  for (std::uint8_t f : kFilterPositions) {
    if (f == p) return true;
  }
  return false;
}

// A set of bytes as a 256-bit mask.
struct ByteSet {
  std::array<std::uint64_t, 4> bits{};

  constexpr bool has(std::uint8_t b) const { return ((bits[b >> 6] >> (b & 63)) & 1) != 0; }
  constexpr void add(std::uint8_t b) { bits[b >> 6] |= std::uint64_t{1} << (b & 63); }
  static constexpr ByteSet every() {
    ByteSet s;
    for (auto& w : s.bits) w = ~std::uint64_t{0};
    return s;
  }
  constexpr ByteSet complement() const {
    ByteSet s;
    for (int i = 0; i < 4; ++i) s.bits[i] = ~bits[i];
    return s;
  }
  constexpr ByteSet operator&(const ByteSet& o) const {
    ByteSet s;
    for (int i = 0; i < 4; ++i) s.bits[i] = bits[i] & o.bits[i];
    return s;
  }
  friend constexpr bool operator==(const ByteSet& x, const ByteSet& y) {
    return x.bits[0] == y.bits[0] && x.bits[1] == y.bits[1] && x.bits[2] == y.bits[2] &&
           x.bits[3] == y.bits[3];
  }
};

enum class PairOp : std::uint8_t { Equal, Differ, Match, Class, Keys };

struct PairTest {
  PairOp op = PairOp::Equal;
  std::uint8_t a = 0;  // window positions
  std::uint8_t b = 0;
};

// Tests of a pair of positions that the filter also makes through masks:
// whether the two bytes are equal (op Equal; this settles the row tests
// "equal" and "differ" on the pair) or whether match() holds for them (op
// Match). Each group picks one mask by which of its tests hold, so a group
// of n tests has 2^n masks. The first group has the pairs that the most rows
// compare; the second those that the rows left after it test most often.
inline constexpr std::array<PairTest, 7> kFilterPairs = {{
    {PairOp::Equal, Window::T0, Window::W0},
    {PairOp::Equal, Window::T0, Window::W1},
    {PairOp::Equal, Window::T1, Window::W0},
    {PairOp::Equal, Window::Tm1, Window::T0},
    {PairOp::Equal, Window::T1, Window::W1},
    {PairOp::Equal, Window::T0, Window::T1},
    {PairOp::Equal, Window::Wm1, Window::W0},
}};
inline constexpr std::array<PairTest, 6> kMoreFilterPairs = {{
    {PairOp::Match, Window::T1, Window::W0},
    {PairOp::Equal, Window::Tm2, Window::W0},
    {PairOp::Equal, Window::Tm2, Window::Wm1},
    {PairOp::Equal, Window::Tm2, Window::T0},
    {PairOp::Equal, Window::T0, Window::W2},
    {PairOp::Equal, Window::T2, Window::W0},
}};

// Whether filter test f settles the row test t (all these tests are
// symmetric), and if so t must find f true (1) or false (0); -1 otherwise.
constexpr int filter_outcome(const PairTest& f, const PairTest& t) {
  const bool same_pair = (f.a == t.a && f.b == t.b) || (f.a == t.b && f.b == t.a);
  if (!same_pair) return -1;
  if (f.op == PairOp::Equal && t.op == PairOp::Equal) return 1;
  if (f.op == PairOp::Equal && t.op == PairOp::Differ) return 0;
  if (f.op == PairOp::Match && t.op == PairOp::Match) return 1;
  return -1;
}

constexpr bool filter_pair_ops_supported() {
  for (const PairTest& f : kFilterPairs) {
    if (f.op != PairOp::Equal) return false;
  }
  for (const PairTest& f : kMoreFilterPairs) {
    if (f.op != PairOp::Equal && f.op != PairOp::Match) return false;
  }
  return true;
}
static_assert(filter_pair_ops_supported(),
              "the first group of filter pairs tests equality only, the second also match()");

constexpr bool settled_by_filter(const PairTest& t) {
  for (const PairTest& f : kFilterPairs) {
    if (filter_outcome(f, t) >= 0) return true;
  }
  for (const PairTest& f : kMoreFilterPairs) {
    if (filter_outcome(f, t) >= 0) return true;
  }
  return false;
}

// One alternative of a row's condition: every tested position's byte lies in
// its set, and every pair test holds.
struct Alternative {
  std::uint16_t row = 0;     // index of the row in its table
  std::array<std::uint16_t, kPositions> set{};  // index into the pool; 0 is every byte
  std::uint16_t residual = 0;  // bit p: position p is tested and is not a filter position
  std::uint8_t pair_count = 0;
  // The first `checked_pairs` pair tests are those the filter does not settle
  // (see settled_by_filter); the others follow them.
  std::uint8_t checked_pairs = 0;
  std::array<PairTest, kMaxPairTests> pairs{};
};

// ---------------------------------------------------------------------------
// Parsing (constant evaluation only; a throw there is a build error).

namespace detail {

class Reader {
 public:
  constexpr explicit Reader(std::string_view text) : text_(text.data()), size_(text.size()) {}

  constexpr bool done() const { return pos_ >= size_; }
  constexpr char peek() const { return done() ? '\0' : text_[pos_]; }
  template <std::size_t N>
  constexpr bool take(const char (&s)[N]) {
    constexpr std::size_t n = N - 1;  // without the terminating NUL
    if (size_ - pos_ < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (text_[pos_ + i] != s[i]) return false;
    }
    pos_ += n;
    return true;
  }
  template <std::size_t N>
  constexpr void expect(const char (&s)[N]) {
    if (!take(s)) throw "rule condition: unexpected text";
  }

  // One character of the notation as an ISO-8859-1 byte (UTF-8 in the source).
  constexpr std::uint8_t byte() {
    if (done()) throw "rule condition: ends inside a test";
    const auto c = static_cast<std::uint8_t>(text_[pos_++]);
    if (c < 0x80) return c;
    if ((c & 0xE0) != 0xC0 || done()) throw "rule condition: byte outside ISO-8859-1";
    const auto c2 = static_cast<std::uint8_t>(text_[pos_++]);
    const unsigned cp = ((c & 0x1Fu) << 6) | (c2 & 0x3Fu);
    if ((c2 & 0xC0) != 0x80 || cp > 0xFF) throw "rule condition: byte outside ISO-8859-1";
    return static_cast<std::uint8_t>(cp);
  }

  // T-2 .. T3 or W-2 .. W3 as an index into the window.
  constexpr std::uint8_t position() {
    int base = 0;
    if (take("T")) {
      base = Window::T0;
    } else if (take("W")) {
      base = Window::W0;
    } else {
      throw "rule condition: expected a position";
    }
    int offset = 0;
    if (take("-1")) {
      offset = -1;
    } else if (take("-2")) {
      offset = -2;
    } else if (peek() >= '0' && peek() <= '3') {
      offset = text_[pos_++] - '0';
    } else {
      throw "rule condition: bad position";
    }
    return static_cast<std::uint8_t>(base + offset);
  }

  // A bracketed set or a single byte.
  constexpr ByteSet set() {
    ByteSet s;
    if (!take("[")) {
      s.add(notation_byte(byte()));
      return s;
    }
    const bool negated = take("^");
    bool first = true;
    std::uint8_t last = 0;
    while (!take("]")) {
      if (!first && peek() == '-') {
        ++pos_;
        const std::uint8_t to = byte();
        if (to < last) throw "rule condition: bad range";
        for (unsigned b = last; b <= to; ++b) s.add(static_cast<std::uint8_t>(b));
        last = to;
      } else {
        last = notation_byte(byte());
        s.add(last);
      }
      first = false;
    }
    return negated ? s.complement() : s;
  }

 private:
  static constexpr std::uint8_t notation_byte(std::uint8_t c) {
    if (c == '#') return 0;
    if (c == '_') return ' ';
    return c;
  }

  const char* text_;  // raw pointer: cheaper than string_view while compiling
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Pool of distinct sets during parsing; index 0 is every byte. A small hash
// keeps the build quick.
template <std::size_t kCap>
struct SetPool {
  static constexpr std::size_t kBuckets = 1024;
  std::array<ByteSet, kCap> sets{};
  std::array<std::int16_t, kCap> next{};
  std::array<std::int16_t, kBuckets> head{};
  std::size_t count = 0;

  constexpr SetPool() {
    head.fill(-1);
    intern(ByteSet::every());
  }
  static constexpr std::size_t bucket(const ByteSet& s) {
    std::uint64_t h = s.bits[0] ^ (s.bits[1] * 3) ^ (s.bits[2] * 5) ^ (s.bits[3] * 7);
    h ^= h >> 32;
    h ^= h >> 16;
    return static_cast<std::size_t>(h % kBuckets);
  }
  constexpr std::uint16_t intern(const ByteSet& s) {
    const std::size_t b = bucket(s);
    for (std::int16_t i = head[b]; i >= 0; i = next[static_cast<std::size_t>(i)]) {
      if (sets[static_cast<std::size_t>(i)] == s) return static_cast<std::uint16_t>(i);
    }
    if (count == kCap) throw "rule table: too many distinct byte sets";
    sets[count] = s;
    next[count] = head[b];
    head[b] = static_cast<std::int16_t>(count);
    return static_cast<std::uint16_t>(count++);
  }
};

struct AltDraft {
  std::uint16_t tested = 0;
  std::array<ByteSet, kPositions> set{};  // meaningful where `tested` has the bit
  std::uint8_t pair_count = 0;
  std::array<PairTest, kMaxPairTests> pairs{};

  constexpr void restrict(std::uint8_t p, const ByteSet& s) {
    const auto bit = static_cast<std::uint16_t>(1u << p);
    set[p] = (tested & bit) != 0 ? set[p] & s : s;
    tested = static_cast<std::uint16_t>(tested | bit);
  }
  constexpr void pair(PairOp op, std::uint8_t a, std::uint8_t b) {
    if (pair_count == kMaxPairTests) throw "rule condition: too many pair tests";
    pairs[pair_count++] = PairTest{op, a, b};
  }
};

// Parses one alternative up to " OR " or the end.
constexpr AltDraft parse_alternative(Reader& r) {
  AltDraft alt;
  for (;;) {
    PairOp fn = PairOp::Equal;
    bool is_fn = true;
    if (r.take("match(")) {
      fn = PairOp::Match;
    } else if (r.take("class(")) {
      fn = PairOp::Class;
    } else if (r.take("keys(")) {
      fn = PairOp::Keys;
    } else {
      is_fn = false;
    }
    if (is_fn) {
      const std::uint8_t a = r.position();
      r.expect(",");
      const std::uint8_t b = r.position();
      r.expect(")");
      alt.pair(fn, a, b);
    } else {
      const std::uint8_t first = r.position();
      if (r.take("!=")) {
        alt.pair(PairOp::Differ, first, r.position());
      } else if (r.take("=")) {
        std::array<std::uint8_t, kPositions> chain{};
        std::size_t n = 0;
        chain[n++] = first;
        do {
          const std::uint8_t next = r.position();
          alt.pair(PairOp::Equal, first, next);
          chain[n++] = next;
        } while (r.take("="));
        // The common byte's set holds at every member of the chain; writing
        // it at each keeps the meaning and lets the filter see it.
        if (r.take(" in ")) {
          const ByteSet s = r.set();
          for (std::size_t i = 0; i < n; ++i) alt.restrict(chain[i], s);
        }
      } else {
        r.expect(" ");
        alt.restrict(first, r.set());
      }
    }
    if (r.done() || r.peek() == ' ') return alt;  // end, or " OR "
    r.expect(", ");
  }
}

inline constexpr std::size_t kMaxAlternatives = 1024;
inline constexpr std::size_t kMaxSets = 512;

struct Draft {
  std::array<Alternative, kMaxAlternatives> alts{};
  std::size_t alt_count = 0;
  SetPool<kMaxSets> pool;
};

template <class Row, std::size_t N>
constexpr Draft parse_table(const std::array<Row, N>& rows) {
  Draft d;
  for (std::size_t i = 0; i < N; ++i) {
    Reader r(rows[i].condition);
    do {
      const AltDraft a = parse_alternative(r);
      if (d.alt_count == kMaxAlternatives) throw "rule table: too many alternatives";
      Alternative& out = d.alts[d.alt_count++];
      out.row = static_cast<std::uint16_t>(i);
      for (std::uint8_t p = 0; p < kPositions; ++p) {
        if ((a.tested & (1u << p)) == 0) continue;
        out.set[p] = d.pool.intern(a.set[p]);
        if (out.set[p] != 0 && !is_filter_position(p)) {
          out.residual = static_cast<std::uint16_t>(out.residual | (1u << p));
        }
      }
      // Pair tests the filter leaves open first, so that a lookup through the
      // filter makes only those.
      out.pair_count = a.pair_count;
      for (std::uint8_t j = 0; j < a.pair_count; ++j) {
        if (!settled_by_filter(a.pairs[j])) out.pairs[out.checked_pairs++] = a.pairs[j];
      }
      std::uint8_t n = out.checked_pairs;
      for (std::uint8_t j = 0; j < a.pair_count; ++j) {
        if (settled_by_filter(a.pairs[j])) out.pairs[n++] = a.pairs[j];
      }
    } while (r.take(" OR "));
    if (!r.done()) throw "rule condition: unexpected text at the end";
  }
  return d;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The compiled table.

struct TableSizes {
  std::size_t alternatives = 0;
  std::size_t sets = 0;
};

template <class Row, std::size_t N>
constexpr TableSizes table_sizes(const std::array<Row, N>& rows) {
  const detail::Draft d = detail::parse_table(rows);
  return {d.alt_count, d.pool.count};
}

template <std::size_t kAlts, std::size_t kSets>
struct CompiledRules {
  // Words of a mask over the alternatives, rounded up to a multiple of 4 so
  // that word-wise loops over a mask need no remainder and vectorize.
  static constexpr std::size_t kWords = (kAlts + 255) / 256 * 4;
  std::array<Alternative, kAlts> alts{};
  std::array<ByteSet, kSets> sets{};
};

template <TableSizes kSizes, class Row, std::size_t N>
constexpr CompiledRules<kSizes.alternatives, kSizes.sets> compile_rules(
    const std::array<Row, N>& rows) {
  const detail::Draft d = detail::parse_table(rows);
  CompiledRules<kSizes.alternatives, kSizes.sets> out;
  for (std::size_t i = 0; i < kSizes.alternatives; ++i) out.alts[i] = d.alts[i];
  for (std::size_t i = 0; i < kSizes.sets; ++i) out.sets[i] = d.pool.sets[i];
  return out;
}

// Bytes grouped into the classes that no alternative tells apart at one
// window position.
struct ByteClasses {
  std::array<std::uint8_t, 256> of{};
  std::size_t count = 1;
};

template <class Compiled>
constexpr ByteClasses byte_classes(const Compiled& c, std::uint8_t position) {
  ByteClasses bc;  // every byte in class 0
  std::array<bool, std::tuple_size_v<decltype(c.sets)>> used{};
  for (const Alternative& a : c.alts) used[a.set[position]] = true;
  for (std::size_t si = 1; si < used.size(); ++si) {
    if (!used[si]) continue;
    // Split every class by membership in this set; ids in order of first use.
    std::array<int, 512> renumber{};
    renumber.fill(-1);
    std::size_t next = 0;
    for (unsigned b = 0; b < 256; ++b) {
      const std::size_t key = bc.of[b] * 2u + (c.sets[si].has(static_cast<std::uint8_t>(b)) ? 1u : 0u);
      if (renumber[key] < 0) renumber[key] = static_cast<int>(next++);
      bc.of[b] = static_cast<std::uint8_t>(renumber[key]);
    }
    bc.count = next;
  }
  return bc;
}

// A representative byte of every class.
constexpr std::array<std::uint8_t, 256> class_representatives(const ByteClasses& bc) {
  std::array<std::uint8_t, 256> rep{};
  std::array<bool, 256> seen{};
  for (unsigned b = 0; b < 256; ++b) {
    if (!seen[bc.of[b]]) {
      seen[bc.of[b]] = true;
      rep[bc.of[b]] = static_cast<std::uint8_t>(b);
    }
  }
  return rep;
}

// For one position, the class of every byte and, per class, the alternatives
// whose set at that position holds the class, as a bit mask over the
// alternatives in table order.
template <std::size_t kWords, std::size_t kClasses>
struct PositionMasks {
  std::array<std::uint8_t, 256> class_of{};
  std::array<std::array<std::uint64_t, kWords>, kClasses> masks{};
};

template <std::size_t kClasses, class Compiled>
constexpr PositionMasks<Compiled::kWords, kClasses> position_masks(const Compiled& c,
                                                                  std::uint8_t position,
                                                                  const ByteClasses& bc) {
  PositionMasks<Compiled::kWords, kClasses> out;
  out.class_of = bc.of;
  const auto rep = class_representatives(bc);
  for (std::size_t i = 0; i < c.alts.size(); ++i) {
    const ByteSet& set = c.sets[c.alts[i].set[position]];
    for (std::size_t k = 0; k < kClasses; ++k) {
      if (set.has(rep[k])) out.masks[k][i / 64] |= std::uint64_t{1} << (i % 64);
    }
  }
  return out;
}

// The masks of the filter positions in one table. The alternatives whose
// tests at those positions hold for a window are the AND of one mask per
// filter position.
template <std::size_t kWordsPerMask, std::size_t kMasks>
struct SetFilter {
  static constexpr std::size_t kWords = kWordsPerMask;
  // i-th filter position, byte -> index into masks
  std::array<std::array<std::uint16_t, 256>, kFilterPositions.size()> mask_of{};
  std::array<std::array<std::uint64_t, kWords>, kMasks> masks{};
  // Per combination of the tests of kFilterPairs (bit i set: test i holds),
  // the alternatives whose tests that those settle hold; the same for
  // kMoreFilterPairs.
  std::array<std::array<std::uint64_t, kWords>, std::size_t{1} << kFilterPairs.size()>
      pair_masks{};
  std::array<std::array<std::uint64_t, kWords>, std::size_t{1} << kMoreFilterPairs.size()>
      more_pair_masks{};
};

namespace detail {

// Sets the bit of alternative i in every mask of `masks` (one per
// combination of the tests in `group`) whose combination agrees with what
// the alternative's pair tests require of those tests.
template <std::size_t kGroup, class Masks>
constexpr void add_to_pair_masks(const Alternative& a, std::size_t i,
                                 const std::array<PairTest, kGroup>& group, Masks& masks) {
  unsigned need_true = 0;
  unsigned need_false = 0;
  for (std::size_t k = 0; k < kGroup; ++k) {
    for (std::uint8_t j = 0; j < a.pair_count; ++j) {
      const int outcome = filter_outcome(group[k], a.pairs[j]);
      if (outcome == 1) need_true |= 1u << k;
      if (outcome == 0) need_false |= 1u << k;
    }
  }
  const std::uint64_t bit = std::uint64_t{1} << (i % 64);
  for (unsigned combo = 0; combo < masks.size(); ++combo) {
    if ((combo & need_true) == need_true && (combo & need_false) == 0) masks[combo][i / 64] |= bit;
  }
}

}  // namespace detail

// Joins the PositionMasks of the filter positions, given in the order of
// kFilterPositions.
template <std::size_t kWords, std::size_t kMasks, class Compiled, class... PerPosition>
constexpr SetFilter<kWords, kMasks> join_masks(const Compiled& c,
                                               const PerPosition&... per_position) {
  static_assert(sizeof...(PerPosition) == kFilterPositions.size());
  SetFilter<kWords, kMasks> f;
  for (std::size_t i = 0; i < c.alts.size(); ++i) {
    detail::add_to_pair_masks(c.alts[i], i, kFilterPairs, f.pair_masks);
    detail::add_to_pair_masks(c.alts[i], i, kMoreFilterPairs, f.more_pair_masks);
  }
  std::size_t position = 0;
  std::size_t base = 0;
  const auto add = [&](const auto& pm) {
    for (unsigned b = 0; b < 256; ++b) {
      f.mask_of[position][b] = static_cast<std::uint16_t>(base + pm.class_of[b]);
    }
    for (std::size_t k = 0; k < pm.masks.size(); ++k) f.masks[base + k] = pm.masks[k];
    base += pm.masks.size();
    ++position;
  };
  (add(per_position), ...);
  return f;
}

// ---------------------------------------------------------------------------
// Evaluation. `Tests` supplies the language's pair functions:
//   static bool same_class(std::uint8_t, std::uint8_t);
//   static bool neighbours(std::uint8_t, std::uint8_t);

using WindowBytes = std::array<std::uint8_t, kPositions>;

// The stride of the bitmap and_mask_words returns: bit kMaskWordStride * k
// stands for word k.
#if defined(__SSE2__)
inline constexpr unsigned kMaskWordStride = 2;
#else
inline constexpr unsigned kMaskWordStride = 1;
#endif

// ANDs `masks` word by word into `bits`, starting from `seed` (or from
// seed | seed_or when seed_or is given), and returns a bitmap of the words
// that stay non-empty (bit kMaskWordStride * k for word k). With SSE2 two
// words go through one register; a word is empty when both its halves
// compare equal to zero.
template <std::size_t kWords, class Masks>
inline std::uint64_t and_mask_words(const std::uint64_t* seed, const std::uint64_t* seed_or,
                                    const Masks& masks, std::array<std::uint64_t, kWords>& bits) {
  constexpr std::size_t kMasks = std::tuple_size_v<Masks>;
  static_assert(kWords % 2 == 0 && kWords <= 16);
#if defined(__SSE2__)
  std::uint64_t zero_halves = 0;
#pragma GCC unroll 16
  for (std::size_t k = 0; k < kWords; k += 2) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seed + k));
    if (seed_or != nullptr) {
      v = _mm_or_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(seed_or + k)));
    }
#pragma GCC unroll 8
    for (std::size_t i = 0; i < kMasks; ++i) {
      v = _mm_and_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks[i] + k)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bits.data() + k), v);
    const int z = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, _mm_setzero_si128())));
    zero_halves |= static_cast<std::uint64_t>(z) << (2 * k);
  }
  // Bits 2k and 2k+1 of zero_halves are the halves of word k.
  const std::uint64_t words = (std::uint64_t{1} << (2 * kWords)) - 1;
  return ~(zero_halves & (zero_halves >> 1)) & 0x5555555555555555u & words;
#else
  std::uint64_t nonzero = 0;
#pragma GCC unroll 16
  for (std::size_t k = 0; k < kWords; ++k) {
    std::uint64_t v = seed[k];
    if (seed_or != nullptr) v |= seed_or[k];
#pragma GCC unroll 8
    for (std::size_t i = 0; i < kMasks; ++i) v &= masks[i][k];
    bits[k] = v;
    nonzero |= static_cast<std::uint64_t>(v != 0) << k;
  }
  return nonzero;
#endif
}

// One pair test holds for the window.
template <class Tests>
constexpr bool pair_holds(const PairTest& t, const WindowBytes& w) {
  const std::uint8_t x = w[t.a];
  const std::uint8_t y = w[t.b];
  switch (t.op) {
    case PairOp::Equal:
      return x == y;
    case PairOp::Differ:
      return x != y;
    case PairOp::Match:
      return x == y || Tests::same_class(x, y);
    case PairOp::Class:
      return Tests::same_class(x, y);
    case PairOp::Keys:
      return Tests::neighbours(x, y);
  }
  return true;
}

// The first `count` pair tests of `a` hold.
template <class Tests>
constexpr bool pairs_hold(const Alternative& a, std::uint8_t count, const WindowBytes& w) {
  for (std::uint8_t i = 0; i < count; ++i) {
    if (!pair_holds<Tests>(a.pairs[i], w)) return false;
  }
  return true;
}

template <class Compiled>
constexpr bool residual_sets_hold(const Compiled& c, const Alternative& a, const WindowBytes& w) {
  for (unsigned m = a.residual; m != 0; m &= m - 1) {
    const int p = std::countr_zero(m);
    if (!c.sets[a.set[p]].has(w[p])) return false;
  }
  return true;
}

template <class Tests, class Compiled>
constexpr bool alternative_holds(const Compiled& c, const Alternative& a, const WindowBytes& w) {
  for (std::size_t p = 0; p < kPositions; ++p) {
    if (!c.sets[a.set[p]].has(w[p])) return false;
  }
  return pairs_hold<Tests>(a, a.pair_count, w);
}

// The pair tests of `a` whose bits are set in `which` hold.
template <class Tests>
constexpr bool pairs_in_hold(const Alternative& a, unsigned which, const WindowBytes& w) {
  for (; which != 0; which &= which - 1) {
    const PairTest& t = a.pairs[static_cast<std::size_t>(std::countr_zero(which))];
    if (!pair_holds<Tests>(t, w)) return false;
  }
  return true;
}

// The sets of `a` at the positions whose bits are set in `positions` hold.
template <class Compiled>
constexpr bool residual_sets_hold_in(const Compiled& c, const Alternative& a, unsigned positions,
                                     const WindowBytes& w) {
  for (unsigned m = positions; m != 0; m &= m - 1) {
    const int p = std::countr_zero(m);
    if (!c.sets[a.set[p]].has(w[p])) return false;
  }
  return true;
}

// Index of the first row whose condition holds, or -1. Goes through every
// alternative in table order; the reference for the filtered lookup.
template <class Tests, class Compiled>
constexpr int first_row_in_order(const Compiled& c, const WindowBytes& w) {
  for (const Alternative& a : c.alts) {
    if (alternative_holds<Tests>(c, a, w)) return a.row;
  }
  return -1;
}

// The same through the filter: the alternatives whose tests at the filter
// positions and of the filter pairs hold are found by ANDing masks, and only
// their other tests are made, in table order.
template <class Tests, class Compiled, class Filter>
inline int first_row(const Compiled& c, const Filter& f, const WindowBytes& w) {
  unsigned combo = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kFilterPairs.size(); ++i) {
    combo |= (w[kFilterPairs[i].a] == w[kFilterPairs[i].b] ? 1u : 0u) << i;
  }
  unsigned more = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kMoreFilterPairs.size(); ++i) {
    const PairTest& t = kMoreFilterPairs[i];
    const std::uint8_t x = w[t.a];
    const std::uint8_t y = w[t.b];
    const bool holds = x == y || (t.op == PairOp::Match && Tests::same_class(x, y));
    more |= (holds ? 1u : 0u) << i;
  }
  // The first position's mask is the start of the AND; the others and the
  // two pair masks are ANDed into it.
  static_assert(kFilterPositions.size() >= 1);
  const std::uint64_t* first = f.masks[f.mask_of[0][w[kFilterPositions[0]]]].data();
  std::array<const std::uint64_t*, kFilterPositions.size() + 1> masks{};
#pragma GCC unroll 8
  for (std::size_t i = 1; i < kFilterPositions.size(); ++i) {
    masks[i - 1] = f.masks[f.mask_of[i][w[kFilterPositions[i]]]].data();
  }
  masks[kFilterPositions.size() - 1] = f.pair_masks[combo].data();
  masks[kFilterPositions.size()] = f.more_pair_masks[more].data();

  // AND the masks word by word, then visit only the words that hold any
  // alternative: few are left, mostly in the last words.
  std::array<std::uint64_t, Filter::kWords> bits;
  std::uint64_t nonzero = and_mask_words<Filter::kWords>(first, nullptr, masks, bits);
  for (; nonzero != 0; nonzero &= nonzero - 1) {
    const auto k = static_cast<std::size_t>(std::countr_zero(nonzero)) / kMaskWordStride;
    for (std::uint64_t b = bits[k]; b != 0; b &= b - 1) {
      const Alternative& a = c.alts[k * 64 + static_cast<std::size_t>(std::countr_zero(b))];
      if (residual_sets_hold(c, a, w) && pairs_hold<Tests>(a, a.checked_pairs, w)) return a.row;
    }
  }
  return -1;
}

// Whether the first group of filter pairs reads no list byte past W1, and
// the second only T0=W2 past it.
constexpr bool filter_pairs_stop_at_w1() {
  const auto wide = [](std::uint8_t p) { return p == Window::W2 || p == Window::W3; };
  for (const PairTest& t : kFilterPairs) {
    if (wide(t.a) || wide(t.b)) return false;
  }
  int wide_tests = 0;
  for (const PairTest& t : kMoreFilterPairs) wide_tests += wide(t.a) || wide(t.b);
  return wide_tests == 1;
}

// For first_row_reads: each alternative's tests split by whether they read
// a list byte past W1 (W2 or W3), and the furthest list byte they read.
struct WideSplit {
  std::uint16_t near_sets = 0;  // residual positions other than W2, W3
  std::uint16_t wide_sets = 0;  // residual positions W2, W3
  std::uint8_t near_pairs = 0;  // bit j: pair test j is open and reads up to W1
  std::uint8_t wide_pairs = 0;  // bit j: pair test j reads W2 or W3
  std::uint8_t reads = 2;       // 1 + the furthest list position tested past W1
};

template <std::size_t kAlts>
struct WideSplits {
  std::array<WideSplit, kAlts> of{};
};

template <class Compiled>
constexpr auto wide_splits(const Compiled& c) {
  constexpr auto wide = [](std::uint8_t p) { return p == Window::W2 || p == Window::W3; };
  constexpr unsigned kWideSets = (1u << Window::W2) | (1u << Window::W3);
  WideSplits<std::tuple_size_v<decltype(c.alts)>> out;
  for (std::size_t i = 0; i < c.alts.size(); ++i) {
    const Alternative& a = c.alts[i];
    WideSplit& w = out.of[i];
    w.near_sets = static_cast<std::uint16_t>(a.residual & ~kWideSets);
    w.wide_sets = static_cast<std::uint16_t>(a.residual & kWideSets);
    if ((a.residual & (1u << Window::W2)) != 0) w.reads = 3;
    if ((a.residual & (1u << Window::W3)) != 0) w.reads = 4;
    for (std::uint8_t j = 0; j < a.pair_count; ++j) {
      const PairTest& t = a.pairs[j];
      if (wide(t.a) || wide(t.b)) {
        w.wide_pairs = static_cast<std::uint8_t>(w.wide_pairs | (1u << j));
        const std::uint8_t far = t.a > t.b ? t.a : t.b;
        const auto reads = static_cast<std::uint8_t>(far - Window::W0 + 1);
        if (reads > w.reads) w.reads = reads;
      } else if (j < a.checked_pairs) {
        w.near_pairs = static_cast<std::uint8_t>(w.near_pairs | (1u << j));
      }
    }
  }
  return out;
}

// The index of the filter pair test T0=W2 in kMoreFilterPairs: the one test
// of the filter that reads past W1, left open by first_row_reads.
inline constexpr std::size_t kWideTest = 4;
static_assert(kMoreFilterPairs[kWideTest].a == Window::T0 &&
              kMoreFilterPairs[kWideTest].b == Window::W2);

// The outcomes of the filter pair tests of a window as one word: bit i is
// test i of kFilterPairs, bit kMoreShift + i test i of kMoreFilterPairs
// (the bit of kWideTest always clear).
inline constexpr unsigned kMoreShift = 8;
static_assert(kFilterPairs.size() <= kMoreShift && kMoreShift + kMoreFilterPairs.size() <= 16);

template <class Tests>
constexpr bool filter_pair_holds(const PairTest& t, std::uint8_t x, std::uint8_t y) {
  return x == y || (t.op == PairOp::Match && Tests::same_class(x, y));
}

// Those outcomes for a lone window, each test made on its two bytes.
template <class Tests>
inline unsigned filter_pair_bits(const WindowBytes& w) {
  unsigned bits = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kFilterPairs.size(); ++i) {
    bits |= (w[kFilterPairs[i].a] == w[kFilterPairs[i].b] ? 1u : 0u) << i;
  }
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kMoreFilterPairs.size(); ++i) {
    if (i == kWideTest) continue;
    const PairTest& t = kMoreFilterPairs[i];
    bits |= (filter_pair_holds<Tests>(t, w[t.a], w[t.b]) ? 1u : 0u) << (kMoreShift + i);
  }
  return bits;
}

// The filter pair tests for one typed position of a search. The typed bytes
// T-2..T3 are the same for every step at that position, so a test of two
// typed bytes is settled once, and a test of a typed byte against W-1, W0 or
// W1 becomes a table lookup by that list byte: the outcome bits of a step
// are `fixed` | the three lookups | the tests of two list bytes
// (typed_pair_bits). This replaces a dozen byte compares per step.
struct TypedPairs {
  static constexpr std::uint8_t kListPositions[3] = {Window::Wm1, Window::W0, Window::W1};
  std::uint16_t fixed = 0;
  std::array<std::array<std::uint16_t, 256>, 3> by_list_byte{};  // W-1, W0, W1
};

namespace detail {

constexpr bool is_typed_position(std::uint8_t p) { return p < Window::Wm2; }

// Index into TypedPairs::kListPositions, or -1.
constexpr int near_list_index(std::uint8_t p) {
  for (int i = 0; i < 3; ++i) {
    if (TypedPairs::kListPositions[i] == p) return i;
  }
  return -1;
}

// Every filter pair test but kWideTest reads two typed bytes, a typed byte
// and one of W-1..W1, or two of W-1..W1.
constexpr bool filter_pairs_fit_typed_pairs() {
  const auto fits = [](const PairTest& t) {
    const bool ta = is_typed_position(t.a);
    const bool tb = is_typed_position(t.b);
    if (ta && tb) return true;
    if (ta) return near_list_index(t.b) >= 0;
    if (tb) return near_list_index(t.a) >= 0;
    return near_list_index(t.a) >= 0 && near_list_index(t.b) >= 0;
  };
  for (const PairTest& t : kFilterPairs) {
    if (!fits(t)) return false;
  }
  for (std::size_t i = 0; i < kMoreFilterPairs.size(); ++i) {
    if (i != kWideTest && !fits(kMoreFilterPairs[i])) return false;
  }
  return true;
}
static_assert(filter_pairs_fit_typed_pairs());

// Adds test `t` (outcome bit `bit`) to `out` for the typed bytes of `w`.
template <class Tests>
inline void add_typed_pair(const PairTest& t, unsigned bit, const WindowBytes& w, TypedPairs& out) {
  const bool ta = is_typed_position(t.a);
  const bool tb = is_typed_position(t.b);
  if (ta && tb) {
    if (filter_pair_holds<Tests>(t, w[t.a], w[t.b])) out.fixed = static_cast<std::uint16_t>(out.fixed | bit);
    return;
  }
  if (!ta && !tb) return;  // two list bytes: made per step
  const std::uint8_t typed = w[ta ? t.a : t.b];
  auto& table = out.by_list_byte[static_cast<std::size_t>(near_list_index(ta ? t.b : t.a))];
  if (t.op == PairOp::Equal) {
    table[typed] = static_cast<std::uint16_t>(table[typed] | bit);
    return;
  }
  for (unsigned v = 0; v < 256; ++v) {
    if (filter_pair_holds<Tests>(t, typed, static_cast<std::uint8_t>(v))) {
      table[v] = static_cast<std::uint16_t>(table[v] | bit);
    }
  }
}

}  // namespace detail

// Fills `out` for the typed bytes of `w` (its list half is not read).
template <class Tests>
inline void make_typed_pairs(const WindowBytes& w, TypedPairs& out) {
  out.fixed = 0;
  for (auto& table : out.by_list_byte) table.fill(0);
  for (std::size_t i = 0; i < kFilterPairs.size(); ++i) {
    detail::add_typed_pair<Tests>(kFilterPairs[i], 1u << i, w, out);
  }
  for (std::size_t i = 0; i < kMoreFilterPairs.size(); ++i) {
    if (i != kWideTest) detail::add_typed_pair<Tests>(kMoreFilterPairs[i], 1u << (kMoreShift + i), w, out);
  }
}

// filter_pair_bits of a window whose typed bytes `typed` was made for.
template <class Tests>
inline unsigned typed_pair_bits(const TypedPairs& typed, const WindowBytes& w) {
  unsigned bits = typed.fixed;
#pragma GCC unroll 3
  for (std::size_t i = 0; i < 3; ++i) bits |= typed.by_list_byte[i][w[TypedPairs::kListPositions[i]]];
  // The tests of two list bytes.
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kFilterPairs.size(); ++i) {
    const PairTest& t = kFilterPairs[i];
    if (detail::is_typed_position(t.a) || detail::is_typed_position(t.b)) continue;
    bits |= (w[t.a] == w[t.b] ? 1u : 0u) << i;
  }
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kMoreFilterPairs.size(); ++i) {
    const PairTest& t = kMoreFilterPairs[i];
    if (i == kWideTest || detail::is_typed_position(t.a) || detail::is_typed_position(t.b)) continue;
    bits |= (filter_pair_holds<Tests>(t, w[t.a], w[t.b]) ? 1u : 0u) << (kMoreShift + i);
  }
  return bits;
}

// The same answer as first_row, and how far into the list word it looked:
// `reads` becomes 2 when no byte past W1 could change the answer, 3 when
// none past W2 could, 4 otherwise. The filter masks read no list byte past
// W1 except for the pair test T0=W2, which is left open here (both of its
// masks are taken) and made per alternative instead. An alternative that
// fails on a test of W0..W1 or of the typed word fails whatever W2 and W3
// hold; one that fails only on tests of W2 or W3, or the alternative that
// answers, makes the answer depend on the furthest of those bytes.
//
// `pair_bits` is filter_pair_bits of `w` (or typed_pair_bits).
//
// `position_masks` are the masks of the filter positions for `w` to AND, as
// position_masks_of gives them, or fewer already ANDed (typed_masks_and).
template <class Tests, class Compiled, class Filter, class Splits, std::size_t kPositionMasks>
inline int first_row_reads(const Compiled& c, const Filter& f, const Splits& splits,
                           const WindowBytes& w, unsigned pair_bits,
                           const std::array<const std::uint64_t*, kPositionMasks>& position_masks,
                           std::uint64_t& reads) {
  static_assert(!is_filter_position(Window::W2) && !is_filter_position(Window::W3));
  static_assert(filter_pairs_stop_at_w1());
  const unsigned combo = pair_bits & ((1u << kFilterPairs.size()) - 1);
  const unsigned more = (pair_bits >> kMoreShift) & ~(1u << kWideTest);
  std::array<const std::uint64_t*, kPositionMasks + 1> masks{};
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kPositionMasks; ++i) masks[i] = position_masks[i];
  masks[kPositionMasks] = f.pair_masks[combo].data();
  const std::uint64_t* wide_false = f.more_pair_masks[more].data();
  const std::uint64_t* wide_true = f.more_pair_masks[more | (1u << kWideTest)].data();

  // As in first_row: AND the masks word by word, starting from either
  // answer of the wide test, and visit only the words that hold any
  // alternative.
  std::array<std::uint64_t, Filter::kWords> bits;
  std::uint64_t nonzero = and_mask_words<Filter::kWords>(wide_false, wide_true, masks, bits);

  std::uint64_t depends = 2;
  for (; nonzero != 0; nonzero &= nonzero - 1) {
    const auto k = static_cast<std::size_t>(std::countr_zero(nonzero)) / kMaskWordStride;
    for (std::uint64_t b = bits[k]; b != 0; b &= b - 1) {
      const std::size_t i = k * 64 + static_cast<std::size_t>(std::countr_zero(b));
      const Alternative& a = c.alts[i];
      const WideSplit& split = splits.of[i];
      // Tests that no byte past W1 decides.
      if (!residual_sets_hold_in(c, a, split.near_sets, w)) continue;
      if (!pairs_in_hold<Tests>(a, split.near_pairs, w)) continue;
      // Tests of W2 and W3: their furthest byte counts from here on.
      if (split.reads > depends) depends = split.reads;
      if (!residual_sets_hold_in(c, a, split.wide_sets, w)) continue;
      if (!pairs_in_hold<Tests>(a, split.wide_pairs, w)) continue;
      reads = depends;
      return a.row;
    }
  }
  reads = depends;
  return -1;
}


// The masks of filter positions [first, last) for `w`.
template <std::size_t kFirst, std::size_t kLast, class Filter>
inline std::array<const std::uint64_t*, kLast - kFirst> position_masks_of(const Filter& f,
                                                                          const WindowBytes& w) {
  std::array<const std::uint64_t*, kLast - kFirst> masks{};
#pragma GCC unroll 8
  for (std::size_t i = kFirst; i < kLast; ++i) {
    masks[i - kFirst] = f.masks[f.mask_of[i][w[kFilterPositions[i]]]].data();
  }
  return masks;
}

// The filter positions T-1, T0, T1 come first, then W-1, W0, W1.
inline constexpr std::size_t kTypedFilterPositions = 3;
constexpr bool typed_filter_positions_first() {
  for (std::size_t i = 0; i < kFilterPositions.size(); ++i) {
    if ((i < kTypedFilterPositions) != detail::is_typed_position(kFilterPositions[i])) return false;
  }
  return true;
}
static_assert(typed_filter_positions_first());

// The AND of the masks of the typed filter positions for the typed bytes of
// `w`, into `out` (Filter::kWords words): the same for every step at one
// typed position of a search.
template <class Filter>
inline void typed_masks_and(const Filter& f, const WindowBytes& w, std::uint64_t* out) {
  const auto masks = position_masks_of<0, kTypedFilterPositions>(f, w);
  for (std::size_t k = 0; k < Filter::kWords; ++k) {
    std::uint64_t v = ~std::uint64_t{0};
    for (const std::uint64_t* m : masks) v &= m[k];
    out[k] = v;
  }
}

// The same for a lone window.
template <class Tests, class Compiled, class Filter, class Splits>
inline int first_row_reads(const Compiled& c, const Filter& f, const Splits& splits,
                           const WindowBytes& w, std::uint64_t& reads) {
  return first_row_reads<Tests>(c, f, splits, w, filter_pair_bits<Tests>(w),
                                position_masks_of<0, kFilterPositions.size()>(f, w), reads);
}

}  // namespace wordloom::fuzzer::notation

#endif  // WORDLOOM_SRC_FUZZER_RULE_NOTATION_H_
