#include "wordloom/src/fuzzer/de.h"

#include <bit>
#include <memory>
#include <string>

#include "wordloom/src/encoder.h"
#include "wordloom/src/fuzzer/dict_walk.h"
#include "wordloom/src/fuzzer/de_table.h"
#include "wordloom/src/unicase.h"
#include "wordloom/src/utf8.h"

namespace wordloom::fuzzer::de {
namespace {

// ---------------------------------------------------------------------------
// The compiled table.
//
// A step has to find the first of 300 rows whose condition holds, once per
// byte-step of every comparison of a search, so trying the rows one by one is
// too slow. Every condition splits into byte-set tests on single window bytes
// and relations between window bytes. The set tests become, for each of the
// twelve window positions and each byte value, the set of rows that accept
// that byte there (a bit per row). ANDing the twelve sets of a window leaves
// only the rows whose set tests all hold; those are checked for their
// relations in table order, and the first that passes answers. A lookup thus
// reads twelve small bit rows and tests a handful of relations; nothing is
// parsed or allocated.
//
// The conditions are read once while the library is built (a malformed one
// stops the build) and once more when the first step is asked for, to fill
// the tables; they are never read again.
// ---------------------------------------------------------------------------

constexpr std::size_t kWindowSize = 12;
// One bit per row; padded to an even number of words so that the ANDs of a
// lookup map onto 128-bit operations.
constexpr std::size_t kRowWords = ((kRowCount + 127) / 128) * 2;
using RowBits = std::array<std::uint64_t, kRowWords>;
using ByteSet = std::array<std::uint64_t, 4>;  // one bit per byte value

enum class Op : std::uint8_t {
  Eq,      // a == b
  Ne,      // a != b
  Like,    // a == b, or typed e against list ä, or typed o against list å
  EqFold,  // equal with bit 0x20 cleared on both
};

// Relations in group 0 must all hold; when a row has groups 1 and 2 ("either
// ... or ..."), all of group 1 or all of group 2 must hold as well.
struct Relation {
  std::uint8_t a = 0;  // window index (Window enum of state.h)
  std::uint8_t b = 0;
  Op op = Op::Eq;
  std::uint8_t group = 0;
};

constexpr std::size_t kMaxRelations = 8;

struct RowCode {
  std::array<Relation, kMaxRelations> relations{};
  std::uint8_t count = 0;
};

// Most bytes behave alike at a given position (a digit, a capital and most
// letters fall under the same sets), so each position maps its bytes to a
// few classes and keeps one bit row per class; that keeps the rows that a
// lookup reads within a few kilobytes.
struct Tables {
  // byte_class[p][b]: the class of byte b at window position p.
  std::array<std::array<std::uint8_t, 256>, kWindowSize> byte_class{};
  // accept[p][c]: the rows whose set tests on position p allow the bytes of
  // class c (every row that does not test p). Classes are numbered from 0.
  std::array<std::array<RowBits, 256>, kWindowSize> accept{};
  std::array<RowCode, kRowCount> code{};
};

// Not constexpr: reaching it while compiling a condition makes the table's
// initialiser non-constant, so a malformed condition fails the build.
[[noreturn]] void malformed_condition() { __builtin_trap(); }

constexpr bool has(const ByteSet& s, std::uint8_t b) { return (s[b >> 6] >> (b & 63)) & 1U; }
constexpr void put(ByteSet& s, std::uint8_t b) { s[b >> 6] |= std::uint64_t{1} << (b & 63); }
constexpr ByteSet all_bytes() { return {~0ULL, ~0ULL, ~0ULL, ~0ULL}; }

// Reads one condition of the table into set tests and relations.
class ConditionParser {
 public:
  constexpr explicit ConditionParser(std::string_view text) : s_(text) {
    sets_.fill(all_bytes());
  }

  constexpr void parse() {
    std::uint8_t group = 0;
    for (;;) {
      if (take("either ")) {
        if (group != 0) malformed_condition();
        group = 1;
      }
      clause(group);
      if (i_ == s_.size()) break;
      if (take(", ") || take("; ")) continue;
      if (group == 1 && take(" or ")) {
        group = 2;
        continue;
      }
      malformed_condition();
    }
    if (group == 1) malformed_condition();  // "either" without "or"
  }

  constexpr const std::array<ByteSet, kWindowSize>& sets() const { return sets_; }
  constexpr const RowCode& code() const { return code_; }

 private:
  constexpr bool at(std::string_view word) const { return s_.substr(i_).starts_with(word); }
  constexpr bool take(std::string_view word) {
    if (!at(word)) return false;
    i_ += word.size();
    return true;
  }
  constexpr char next() {
    if (i_ >= s_.size()) malformed_condition();
    return s_[i_++];
  }

  // T-2 .. T3 and W-2 .. W3, as indices of the window.
  constexpr std::uint8_t position() {
    const char side = next();
    if (side != 'T' && side != 'W') malformed_condition();
    const bool minus = take("-");
    const char digit = next();
    if (digit < '0' || digit > '3') malformed_condition();
    const int offset = minus ? -(digit - '0') : digit - '0';
    if (offset < -2) malformed_condition();
    return static_cast<std::uint8_t>((side == 'T' ? Tm2 : Wm2) + offset + 2);
  }

  // One byte of a set: '#' is the byte 0, a two-byte UTF-8 letter is its
  // ISO-8859-1 byte, anything else stands for itself ('-' is the hyphen).
  constexpr std::uint8_t item() {
    const auto c = static_cast<std::uint8_t>(next());
    if (c == '#') return 0;
    if (c < 0x80) return c;
    if (c != 0xC2 && c != 0xC3) malformed_condition();
    const auto c2 = static_cast<std::uint8_t>(next());
    if ((c2 & 0xC0) != 0x80) malformed_condition();
    return static_cast<std::uint8_t>(((c & 0x1F) << 6) | (c2 & 0x3F));
  }

  constexpr ByteSet byte_set() {
    ByteSet set{};
    if (!take("[")) {
      put(set, item());
      return set;
    }
    const bool negated = take("^");
    do put(set, item());
    while (!take("]"));
    if (negated) {
      for (auto& w : set) w = ~w;
    }
    return set;
  }

  // A set follows a position (or an equality chain) after one space; " or "
  // is the separator of alternatives, never a set.
  constexpr bool set_follows() const { return at(" ") && !at(" or ") && !at(" ("); }

  constexpr void relation(std::uint8_t a, std::uint8_t b, Op op, std::uint8_t group) {
    if (code_.count == kMaxRelations) malformed_condition();
    code_.relations[code_.count++] = Relation{a, b, op, group};
  }

  constexpr void restrict(std::uint8_t pos, const ByteSet& set, std::uint8_t group) {
    if (group != 0) malformed_condition();  // alternatives hold relations only
    for (std::size_t k = 0; k < set.size(); ++k) sets_[pos][k] &= set[k];
  }

  constexpr void clause(std::uint8_t group) {
    const std::uint8_t first = position();
    if (take("!=")) {
      relation(first, position(), Op::Ne, group);
    } else if (take("~")) {
      const std::uint8_t list = position();
      if (first > T3 || list < Wm2) malformed_condition();  // typed ~ list
      relation(first, list, Op::Like, group);
    } else if (at("=")) {
      std::array<std::uint8_t, 4> chain{first};
      std::size_t n = 1;
      while (take("=")) {
        if (n == chain.size()) malformed_condition();
        chain[n++] = position();
      }
      const Op op = take(" (bit 0x20 ignored)") ? Op::EqFold : Op::Eq;
      for (std::size_t k = 1; k < n; ++k) relation(first, chain[k], op, group);
      if (set_follows()) {
        take(" ");
        const ByteSet set = byte_set();
        for (std::size_t k = 0; k < n; ++k) restrict(chain[k], set, group);
      }
    } else if (set_follows()) {
      take(" ");
      restrict(first, byte_set(), group);
    } else {
      malformed_condition();
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::array<ByteSet, kWindowSize> sets_{};
  RowCode code_{};
};

std::unique_ptr<const Tables> compile_table() {
  // Every row starts out accepting every byte everywhere; its set tests then
  // take away the bytes that they exclude. The tables are large, so they live
  // on the heap, not on a worker thread's stack.
  auto per_byte = std::make_unique<std::array<std::array<RowBits, 256>, kWindowSize>>();
  auto tables = std::make_unique<Tables>();
  Tables& t = *tables;
  RowBits every_row{};
  for (std::size_t r = 0; r < kRowCount; ++r) every_row[r >> 6] |= std::uint64_t{1} << (r & 63);
  for (auto& position : *per_byte) position.fill(every_row);
  for (std::size_t r = 0; r < kRowCount; ++r) {
    ConditionParser p(kRows[r].condition);
    p.parse();
    t.code[r] = p.code();
    const std::uint64_t keep = ~(std::uint64_t{1} << (r & 63));
    for (std::size_t pos = 0; pos < kWindowSize; ++pos) {
      const ByteSet& set = p.sets()[pos];
      if (set == all_bytes()) continue;
      for (unsigned b = 0; b < 256; ++b) {
        if (!has(set, static_cast<std::uint8_t>(b))) (*per_byte)[pos][b][r >> 6] &= keep;
      }
    }
  }
  // Bytes with the same rows at a position share a class.
  for (std::size_t pos = 0; pos < kWindowSize; ++pos) {
    std::size_t classes = 0;
    for (unsigned b = 0; b < 256; ++b) {
      const RowBits& rows = (*per_byte)[pos][b];
      std::size_t c = 0;
      while (c < classes && t.accept[pos][c] != rows) ++c;
      if (c == classes) t.accept[pos][classes++] = rows;
      t.byte_class[pos][b] = static_cast<std::uint8_t>(c);
    }
  }
  return tables;
}

constexpr bool table_is_well_formed() {
  for (std::size_t r = 0; r < kRowCount; ++r) {
    const Row& row = kRows[r];
    if (row.number != static_cast<int>(r) + 1) return false;
    if (row.label.empty() || row.label.front() == '=' || row.label.front() == '~') return false;
    if (row.typed_advance == 0 && row.dict_advance == 0) return false;
    for (std::size_t q = 0; q < r; ++q) {
      if (kRows[q].label == row.label) return false;
    }
  }
  return true;
}
static_assert(table_is_well_formed(),
              "rows must be numbered 1.. in order, with distinct labels that do not begin "
              "with '=' or '~', and each row must move at least one position");

// Every condition must read in the notation of the table; checked while the
// library is built, so a malformed row can never reach a lookup.
constexpr bool conditions_parse() {
  for (const Row& row : kRows) ConditionParser(row.condition).parse();
  return true;
}
static_assert(conditions_parse());

// Built on first use and shared read-only by every thread afterwards.
const Tables& tables() {
  static const std::unique_ptr<const Tables> t = compile_table();
  return *t;
}

using Bytes = std::array<std::uint8_t, kWindowSize>;

bool relation_holds(const Relation& rel, const Bytes& w) {
  const std::uint8_t a = w[rel.a];
  const std::uint8_t b = w[rel.b];
  switch (rel.op) {
    case Op::Eq: return a == b;
    case Op::Ne: return a != b;
    case Op::Like: return a == b || (a == 'e' && b == 0xE4) || (a == 'o' && b == 0xE5);
    case Op::EqFold: return (a | 0x20) == (b | 0x20);
  }
  return false;
}

bool relations_hold(const RowCode& code, const Bytes& w) {
  bool has_alternatives = false;
  bool first = true;
  bool second = true;
  for (std::size_t k = 0; k < code.count; ++k) {
    const Relation& rel = code.relations[k];
    const bool ok = relation_holds(rel, w);
    if (rel.group == 0) {
      if (!ok) return false;
    } else {
      has_alternatives = true;
      (rel.group == 1 ? first : second) &= ok;
    }
  }
  return !has_alternatives || first || second;
}

}  // namespace

Stringx transform_userword(std::string_view typed_utf8) {
  // A word that ISO-8859-1 cannot hold, even composed, matches nothing. The
  // replacements below must not make it fit: é + U+0301 would become e +
  // U+0301, which composes to é, and ẞ lower-cases to ß.
  if (!Encoder::try_encode(typed_utf8)) return {};
  const std::string text = lower_text(typed_utf8);

  // æ and é become e, å becomes o, ß one s; then every run of equal
  // characters collapses into one, so the prepared word never holds a doubled
  // letter (a doubled list letter is always met by one typed letter).
  std::string out;
  out.reserve(typed_utf8.size());
  std::int32_t last = -1;
  for (std::size_t i = 0; i < text.size();) {
    std::int32_t c = utf8::next(text, i);
    if (c == 0xE6 || c == 0xE9) c = 'e';
    if (c == 0xE5) c = 'o';
    if (c == 0xDF) c = 's';
    if (c == last) continue;
    last = c;
    utf8::append(out, static_cast<std::uint32_t>(c));
  }
  return Encoder::encode(out);
}

std::optional<RuleMatch> match_rules(const State& s) {
  Bytes w = s.get_bytes();
  // The list word is lower-cased by setting bit 0x20, which makes ß 0xFF.
  for (std::size_t k = Wm2; k <= W3; ++k) {
    if (w[k] == 0xFF) w[k] = 0xDF;
  }

  const Tables& t = tables();
  // Fully unrolled, the candidate words stay in registers.
  RowBits candidates = t.accept[0][t.byte_class[0][w[0]]];
#pragma GCC unroll 12
  for (std::size_t pos = 1; pos < kWindowSize; ++pos) {
    const RowBits& accepted = t.accept[pos][t.byte_class[pos][w[pos]]];
#pragma GCC unroll 8
    for (std::size_t k = 0; k < kRowWords; ++k) candidates[k] &= accepted[k];
  }

  for (std::size_t k = 0; k < kRowWords; ++k) {
    for (std::uint64_t bits = candidates[k]; bits != 0; bits &= bits - 1) {
      const std::size_t r = k * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      if (!relations_hold(t.code[r], w)) continue;
      const Row& row = kRows[r];
      return RuleMatch{row.typed_advance, row.dict_advance, row.cost, row.label};
    }
  }
  return std::nullopt;
}

}  // namespace wordloom::fuzzer::de

namespace wordloom::fuzzer::de {

// The dictionary walk with this table compiled in: the rules are inlined
// into the walk instead of being called through a pointer for every step.
void walk_dictionary(const DictView& dict, std::string_view typed, const AttrFilter& filter,
                     std::uint32_t first, std::uint32_t last, std::vector<DictHit>& out) {
  walk_dictionary_range(dict, typed, filter, first, last, out,
                        [](const State& s, const std::array<std::uint8_t, 12>&, std::uint64_t&) {
                          return match_rules(s);
                        });
}

}  // namespace wordloom::fuzzer::de
