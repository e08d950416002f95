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
// build_dispatch adds an index on T0: bytes are grouped into the classes that
// no alternative tells apart at T0, and for every class the alternatives that
// can hold are listed in table order. A lookup walks one such list and returns
// the first row that holds, which is what evaluating every row in order would
// return: the alternatives left out cannot hold for that T0.
#ifndef WORDLOOM_SRC_FUZZER_RULE_NOTATION_H_
#define WORDLOOM_SRC_FUZZER_RULE_NOTATION_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "wordloom/src/fuzzer/state.h"

namespace wordloom::fuzzer::notation {

inline constexpr int kPositions = 12;
inline constexpr int kMaxPairTests = 8;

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

// One alternative of a row's condition: every tested position's byte lies in
// its set, and every pair test holds.
struct Alternative {
  std::uint16_t row = 0;     // index of the row in its table
  std::uint16_t tested = 0;  // bit p: position p has a set other than "every byte"
  std::array<std::uint16_t, kPositions> set{};  // index into the pool; 0 is every byte
  std::uint8_t pair_count = 0;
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
        // it at each keeps the meaning and lets the dispatch see it.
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
        if (out.set[p] != 0) out.tested = static_cast<std::uint16_t>(out.tested | (1u << p));
      }
      out.pair_count = a.pair_count;
      out.pairs = a.pairs;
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

template <class Compiled>
constexpr std::size_t dispatch_entries(const Compiled& c, const ByteClasses& t0) {
  const auto rep = class_representatives(t0);
  std::size_t n = 0;
  for (std::size_t tc = 0; tc < t0.count; ++tc) {
    for (const Alternative& a : c.alts) {
      if (c.sets[a.set[Window::T0]].has(rep[tc])) ++n;
    }
  }
  return n;
}

// The alternatives that can hold for each class of T0, in table order, as one
// flat list with offsets.
template <std::size_t kClasses, std::size_t kEntries>
struct Dispatch {
  std::array<std::uint8_t, 256> t0_class{};
  std::array<std::uint32_t, kClasses + 1> start{};
  std::array<std::uint16_t, kEntries> alts{};
};

template <std::size_t kClasses, std::size_t kEntries, class Compiled>
constexpr Dispatch<kClasses, kEntries> build_dispatch(const Compiled& c, const ByteClasses& t0) {
  Dispatch<kClasses, kEntries> d;
  d.t0_class = t0.of;
  const auto rep = class_representatives(t0);
  std::size_t n = 0;
  for (std::size_t tc = 0; tc < kClasses; ++tc) {
    d.start[tc] = static_cast<std::uint32_t>(n);
    for (std::size_t i = 0; i < c.alts.size(); ++i) {
      if (c.sets[c.alts[i].set[Window::T0]].has(rep[tc])) d.alts[n++] = static_cast<std::uint16_t>(i);
    }
  }
  d.start[kClasses] = static_cast<std::uint32_t>(n);
  return d;
}

// ---------------------------------------------------------------------------
// Evaluation. `Tests` supplies the language's pair functions:
//   static bool same_class(std::uint8_t, std::uint8_t);
//   static bool neighbours(std::uint8_t, std::uint8_t);

using WindowBytes = std::array<std::uint8_t, kPositions>;

template <class Tests, class Compiled>
constexpr bool alternative_holds(const Compiled& c, const Alternative& a, const WindowBytes& w,
                                 unsigned skip_mask) {
  // W0 first: of all positions it tells rows apart best.
  if (!c.sets[a.set[Window::W0]].has(w[Window::W0])) return false;
  for (unsigned m = a.tested & ~skip_mask & ~(1u << Window::W0); m != 0; m &= m - 1) {
    const int p = std::countr_zero(m);
    if (!c.sets[a.set[p]].has(w[p])) return false;
  }
  for (std::uint8_t i = 0; i < a.pair_count; ++i) {
    const PairTest& t = a.pairs[i];
    const std::uint8_t x = w[t.a];
    const std::uint8_t y = w[t.b];
    switch (t.op) {
      case PairOp::Equal:
        if (x != y) return false;
        break;
      case PairOp::Differ:
        if (x == y) return false;
        break;
      case PairOp::Match:
        if (x != y && !Tests::same_class(x, y)) return false;
        break;
      case PairOp::Class:
        if (!Tests::same_class(x, y)) return false;
        break;
      case PairOp::Keys:
        if (!Tests::neighbours(x, y)) return false;
        break;
    }
  }
  return true;
}

// Index of the first row whose condition holds, or -1. Goes through every
// alternative in table order; the reference for the dispatched lookup.
template <class Tests, class Compiled>
constexpr int first_row_in_order(const Compiled& c, const WindowBytes& w) {
  for (const Alternative& a : c.alts) {
    if (alternative_holds<Tests>(c, a, w, 0)) return a.row;
  }
  return -1;
}

// The same through the dispatch: only the alternatives listed for the class of
// T0, whose T0 set is known to hold already.
template <class Tests, class Compiled, class Dispatched>
constexpr int first_row(const Compiled& c, const Dispatched& d, const WindowBytes& w) {
  const std::size_t tc = d.t0_class[w[Window::T0]];
  for (std::uint32_t i = d.start[tc]; i < d.start[tc + 1]; ++i) {
    const Alternative& a = c.alts[d.alts[i]];
    if (alternative_holds<Tests>(c, a, w, 1u << Window::T0)) return a.row;
  }
  return -1;
}

}  // namespace wordloom::fuzzer::notation

#endif  // WORDLOOM_SRC_FUZZER_RULE_NOTATION_H_
