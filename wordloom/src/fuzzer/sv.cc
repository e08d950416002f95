#include "wordloom/src/fuzzer/sv.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "wordloom/src/encoder.h"
#include "wordloom/src/fuzzer/dict_walk.h"
#include "wordloom/src/unicase.h"

namespace wordloom::fuzzer::sv {
namespace {

// ISO-8859-1 letters the rules name.
constexpr std::uint8_t a_uml = 0xE4;   // ä
constexpr std::uint8_t a_ring = 0xE5;  // å

// Sets are written as the string of their members. The byte 0 (no byte) is
// never a member, and a '-' is only a hyphen.
constexpr bool in(std::uint8_t b, std::string_view set) {
  if (b == 0) return false;
  for (char c : set) {
    if (static_cast<std::uint8_t>(c) == b) return true;
  }
  return false;
}

constexpr std::string_view kFrontVowels = "eiy\xE4\xF6";        // e i y ä ö
constexpr std::string_view kVowels = "aeiouy\xE4\xE5\xF6";      // a e i o u y ä å ö
constexpr std::string_view kAeAeligEacute = "\xE4\xE6\xE9";     // ä æ é
constexpr std::string_view kOUYAe = "ouy\xE4";                  // o u y ä
constexpr std::string_view kAOUAring = "aou\xE5";               // a o u å

constexpr bool front(std::uint8_t b) { return in(b, kFrontVowels); }
constexpr bool vowel(std::uint8_t b) { return in(b, kVowels); }
constexpr bool digit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// agree(a, b): the typed byte a stands for the list byte b.
constexpr bool agree(std::uint8_t a, std::uint8_t b) {
  return a == b || (a == 'o' && b == a_ring) || (a == 'e' && b == a_uml) ||
         (a == '7' && (b == 's' || b == 't'));
}

// What a rule's condition reads: the State's 12-byte window (read once per
// step), the list position, and the list word behind it. `n` is the length of
// the sj-sound spelling that the last sj test found; the advances of the rows
// that test for one read it.
class Ctx {
 public:
  explicit Ctx(const State& s) : s_(s), b_(s.get_bytes()) {}

  std::uint8_t operator()(Window i) const { return b_[i]; }
  std::uint64_t word_pos() const { return s_.word_pos; }

  // sj(n) at W0: a spelling on the list word's window W-2..W3.
  bool sj_at_w0() {
    return found(match_sj_tup(std::span<const std::uint8_t, 6>(b_.data() + Wm2, 6), s_.word_pos));
  }
  // A spelling on the list word seen one byte back (current byte W-1), at
  // position 1.
  bool sj_one_back() {
    const std::array<std::uint8_t, 6> ww = s_.get_ww_bytes(1);
    return found(match_sj_tup(ww, 1));
  }

  std::uint64_t n = 0;

 private:
  bool found(std::optional<std::uint64_t> len) {
    if (!len) return false;
    n = *len;
    return true;
  }

  const State& s_;
  std::array<std::uint8_t, 12> b_;
};

// The bytes before W0 cannot be matched: the list word has one byte too many
// at W0 (the common condition of the deletion rows 73 to 79).
bool one_too_many(const Ctx& x) {
  return x(W0) != 0 && !(x(T0) == 0 && x(Tm1) == 0) && agree(x(T0), x(W1));
}

// An advance is a fixed count (0 and up) or one of these, resolved when the
// row applies.
enum Advance : int {
  kN = -1,        // the length n of the sj-sound spelling found
  kNMinus1 = -2,  // n - 1
  kZeroIfK = -3,  // 0 when T0 = k, else 1
};

// A row of the rule table. Rows with number 0 and an empty label are the
// table's "no rule" steps: when their condition holds the answer is none.
struct Row {
  int no;
  std::string_view label;
  bool (*cond)(Ctx&);
  int typed;  // typed_advance
  int list;   // dict_advance
  std::uint64_t cost;
};

constexpr std::string_view kNoRule{};

// The Swedish rule table, tried top down; the first row whose condition holds
// gives the step. Conditions name window bytes as T-2..T3 = Tm2, Tm1, T0..T3
// and W-2..W3 = Wm2, Wm1, W0..W3; a byte outside a word reads as 0. Every
// condition is written out whole, even where an earlier row already rules a
// case out, so that each row can be read on its own.
// clang-format off
constexpr Row kRules[] = {
  // Same bytes and simple variants.
  { 1, "aksept",    [](Ctx& x) { return x(T0) == 'k' && x(T1) == 's' && x(W0) == 'c' && x(W1) == 'c'; }, 2, 2, 0},
  { 2, "1",         [](Ctx& x) { return x(T0) == 's' && x(W0) == 'c' && x(W1) == 'c'; }, 1, 2, 0},
  { 3, "2",         [](Ctx& x) { return x(T0) == x(W0) && x(T0) == x(W1); }, 1, 2, 0},
  { 4, "Lika",      [](Ctx& x) { return x(T0) == x(W0); }, 1, 1, 0},
  { 5, "4",         [](Ctx& x) { return x(T0) == 'e' && in(x(W0), kAeAeligEacute); }, 1, 1, 0},
  { 6, "5",         [](Ctx& x) { return x(T0) == 'o' && x(W0) == a_ring; }, 1, 1, 0},
  { 7, "6",         [](Ctx& x) { return x(T0) == 'w' && x(W0) == 'v'; }, 1, 1, 0},
  { 8, "2b",        [](Ctx& x) { return x(Wm1) == x(W0); }, 0, 1, 0},
  // Free or cheap spellings, chosen by the typed byte.
  { 9, "9b",        [](Ctx& x) { return in(x(T0), "iy") && in(x(W0), "ijy"); }, 1, 1, 1},
  {10, "13b",       [](Ctx& x) { return x(T0) == 'c' && x(T1) == 'i' && x(W0) == 's' && x(W1) == 'c' && x(W2) == 'i'; }, 2, 3, 0},
  {11, "9",         [](Ctx& x) { return x(T0) == 'j' && x.word_pos() == 0 && in(x(W0), "dghl") && x(W1) == 'j'; }, 1, 2, 0},
  {12, "9b",        [](Ctx& x) { return x(T0) == 'j' && in(x(W0), "ijy"); }, 1, 1, 1},
  {13, "9",         [](Ctx& x) { return x(T0) == 'j' && x(W0) == 'g' && front(x(W1)); }, 1, 1, 0},
  {14, "7",         [](Ctx& x) { return x(T0) == 'k' && x(W0) == 'c' && x(W1) == 'k'; }, 1, 2, 0},
  {15, "8",         [](Ctx& x) { return x(T0) == 'k' && x(T1) == 's' && x(W0) == 'x'; }, 2, 1, 0},
  {16, "sj-ljudet", [](Ctx& x) { return x(T0) == '7' && x.sj_at_w0(); }, 1, kN, 0},
  {17, "15",        [](Ctx& x) { return x(T0) == 't' && x(T1) == 's' && x(W0) == 'z'; }, 2, 1, 0},
  {18, "11",        [](Ctx& x) { return x(T0) == 's' && x(W0) == 'c' && x(W1) == 'e'; }, 1, 1, 0},
  {19, "12",        [](Ctx& x) { return x(T0) == 's' && x(W0) == 'c' && x(W1) == 'i'; }, 1, 1, 0},
  {20, "13",        [](Ctx& x) { return x(T0) == 's' && x(W0) == 'c' && x(W1) == 'y'; }, 1, 1, 0},
  {21, "10",        [](Ctx& x) { return x(T0) == 's' && x(W0) == 'p' && x(W1) == 's'; }, 1, 2, 0},
  {22, "14",        [](Ctx& x) { return x(T0) == 's' && x(W0) == 'z'; }, 1, 1, 0},
  // Vowel groups, consonant clusters and silent letters.
  {23, "18",        [](Ctx& x) { return x(Tm1) == 'a' && x(W0) == 'u'; }, 0, 1, 2},
  {24, "17",        [](Ctx& x) { return x(Tm1) == 'o' && x(W0) == 'u'; }, 0, 1, 0},
  {25, "19",        [](Ctx& x) { return in(x(T0), "aou") && in(x(T1), kAOUAring) && in(x(W0), "aou") && in(x(W1), "uo"); }, 2, 2, 2},
  {26, "20",        [](Ctx& x) { return in(x(T0), "aou") && in(x(W0), "aou") && in(x(W1), "uo"); }, 1, 2, 2},
  {27, "24",        [](Ctx& x) { return x(T0) == 'a' && x(T1) == 'n' && x(W0) == 'e' && x(W1) == 'n'; }, 1, 1, 2},
  {28, "23",        [](Ctx& x) { return x(T0) == '7' && x(W0) == 'g' && x(W1) == 'e'; }, 1, 1, 2},
  {29, "21",        [](Ctx& x) { return x(T0) == '7' && x(W0) == 'r' && x(W1) == 's'; }, 1, 2, 2},
  {30, "27",        [](Ctx& x) { return x(T0) == 'p' && x(W0) == 'b' && x(W1) == 'b' && x(W2) == 't'; }, 1, 2, 2},
  {31, "25",        [](Ctx& x) { return x(T0) == 'k' && x(Tm1) == 's' && x(Tm2) != 0 && x(Wm1) == 's' && x(Wm2) != 0 && x(W0) == 'i' && x(W1) == 'o'; }, 1, 1, 2},
  {32, "31",        [](Ctx& x) { return x(T0) == 'k' && x(W0) == 'g' && x(W1) == 'g' && x(W2) == 't'; }, 1, 2, 2},
  {33, "30",        [](Ctx& x) { return x(T0) == 'k' && x(W0) == 'g' && x(W1) == 't'; }, 1, 1, 2},
  {34, "22",        [](Ctx& x) { return x(T0) == 'r' && x(T1) == 's' && x.sj_at_w0(); }, 2, kN, 2},
  {35, "29",        [](Ctx& x) { return x(T0) == 'f' && x(W0) == 'v' && x(W1) == 't'; }, 1, 1, 2},
  {36, "28",        [](Ctx& x) { return x(T0) == 'f' && x(W0) == 'v' && x(W1) == 's'; }, 1, 1, 2},
  {37, "26",        [](Ctx& x) { return x(T0) == 's' && x(W0) == 'd' && x(W1) == 's'; }, 1, 2, 1},
  {38, "33",        [](Ctx& x) { return x(T0) == 'm' && x(W0) == 'n' && x(W1) == 'd' && x(W2) == 'b'; }, 1, 2, 2},
  {39, "32",        [](Ctx& x) { return x(T0) == 'm' && x(W0) == 'n' && x(W1) == 'b'; }, 1, 1, 2},
  {40, "24b",       [](Ctx& x) { return x(T0) == 'n' && x(T1) == 'g' && x(T2) == 'n' && x(W0) == 'g' && x(W1) == 'n'; }, 1, 0, 2},
  {41, "st - skt",  [](Ctx& x) { return x(Tm1) == 's' && x(T0) == 't' && x(W0) == 'k' && x(W1) == 't'; }, 1, 2, 1},
  {42, "34",        [](Ctx& x) { return x(Tm1) == 'n' && x(W0) == 'd'; }, 0, 1, 2},
  {43, "36",        [](Ctx& x) { return x(Tm1) == 'n' && x(T0) == 'g' && x(W0) == 'k'; }, 1, 0, 1},
  {44, "37",        [](Ctx& x) { return x(Tm1) == 'n' && x(T0) == 'g'; }, 1, 0, 2},
  {45, "35",        [](Ctx& x) { return x(Tm1) == 'n' && x(T0) == 'd'; }, 1, 0, 2},
  // Chosen by the list byte.
  {46, "42",        [](Ctx& x) { return x(W0) == 't' && x(T0) == 's' && x(W1) == 'i' && x(W2) == 'e'; }, 1, 1, 2},
  {47, "48",        [](Ctx& x) { return x(W0) == a_uml && x(T0) == 'm' && x(W1) == 'm'; }, 1, 2, 2},
  {48, "46",        [](Ctx& x) { return x(W0) == a_uml && x(T0) == 'n' && x(W1) == 'n'; }, 1, 2, 2},
  {49, "43",        [](Ctx& x) { return x(W0) == 'e' && x(T0) == 'k' && x(T1) == 's' && x(W1) == 'x'; }, 2, 2, 2},
  {50, "45",        [](Ctx& x) { return x(W0) == 'e' && x(T0) == 'n' && x(W1) == 'n'; }, 1, 2, 2},
  {51, "44swap",    [](Ctx& x) { return x(W0) == 'e' && x(T0) == 'l' && x(W1) == 'l' && x(T1) == 'e' && x(T2) == x(W2); }, 2, 2, 2},
  {52, "44",        [](Ctx& x) { return x(W0) == 'e' && x(T0) == 'l' && x(W1) == 'l'; }, 1, 2, 2},
  {53, "47",        [](Ctx& x) { return x(W0) == 'e' && x(T0) == 'm' && x(W1) == 'm'; }, 1, 2, 2},
  {54, "Retroflex", [](Ctx& x) { return x(W0) == 'r' && x(T0) == x(W1) && in(x(T0), "bdmnt"); }, 1, 2, 1},
  {55, "49",        [](Ctx& x) { return in(x(T0), "ei") && in(x(T1), "gj") && in(x(W0), "ei") && in(x(W1), "gj"); }, 2, 2, 2},
  {56, "50",        [](Ctx& x) { return in(x(T0), "ei") && in(x(W0), "ei") && x(T1) == 'j' && in(x(T2), "aeo") && x(W1) == x(T2); }, 3, 2, 2},
  {57, "51",        [](Ctx& x) { return in(x(T0), "ei") && in(x(W0), "ei") && in(x(T1), "aeo") && x(W1) == x(T1); }, 2, 2, 2},
  {58, "62",        [](Ctx& x) { return x(Tm1) == 'r' && x(T0) == 'j' && x(Wm1) == 'r' && x(W0) == 'i' && x(W1) == 'g'; }, 1, 2, 2},
  {59, "52",        [](Ctx& x) { return x(T0) == 'j' && x(Tm1) != 0 && x(Tm1) == x(Wm1) && in(x(T1), "aeo") && x(W0) == x(T1); }, 2, 1, 2},
  {60, "53",        [](Ctx& x) { return x(T0) == 'j' && x(Tm1) == 'e' && x(Wm1) == 'e' && x(Wm2) == 'e' && x(T1) == 'e'; }, 2, 0, 2},
  {61, "54",        [](Ctx& x) { return x(T0) == 's' && x.sj_at_w0(); }, 1, kN, 2},
  {62, "sukhus",    [](Ctx& x) { return x(Tm1) == 's' && x(Wm1) == 's' && x.sj_one_back(); }, kZeroIfK, kNMinus1, 2},
  {63, "57",        [](Ctx& x) { return x(W0) == 'c' && x(T0) == 'k'; }, 1, 1, 2},
  {64, "58",        [](Ctx& x) { return x(W0) == 'k' && x(T0) == 'c'; }, 1, 1, 2},
  {65, "56",        [](Ctx& x) { return x(W0) == 'h' && x(Tm1) != 0 && x(T0) != 0; }, 0, 1, 2},
  {66, "58b",       [](Ctx& x) { return x(W0) == 's' && x(T0) == 'c'; }, 1, 1, 2},
  {67, "59",        [](Ctx& x) { return in(x(T0), kOUYAe) && in(x(W0), kOUYAe); }, 1, 1, 3},
  {68, "61",        [](Ctx& x) { return x(T0) == 'e' && x(W0) == 'a'; }, 1, 1, 3},
  {69, "60e",       [](Ctx& x) { return in(x(T0), "ei") && in(x(W0), "ei") && x(W1) == 'e'; }, 1, 2, 1},
  {70, "60",        [](Ctx& x) { return in(x(T0), "ei") && in(x(W0), "ei"); }, 1, 1, 2},
  {71, "61",        [](Ctx& x) { return in(x(T0), kAeAeligEacute) && x(W0) == 'a'; }, 1, 1, 3},
  {72, "61b",       [](Ctx& x) { return x(T0) == '7' && x(W0) == 'c' && x(W1) == 'k' && x(W2) == 'h'; }, 1, 3, 4},
  // Deletion from the list word: each row also needs one_too_many.
  {73, "spacedash", [](Ctx& x) { return one_too_many(x) && in(x(W0), " -."); }, 0, 1, 0},
  {74, "ng",        [](Ctx& x) { return one_too_many(x) && x(W0) == 'g' && x(Tm1) == 'n'; }, 0, 1, 1},
  {75, "i - ig",    [](Ctx& x) { return one_too_many(x) && x(Tm1) == 'i' && x(T0) == 0 && x(W0) == 'g'; }, 0, 1, 1},
  {76, "it - igt",  [](Ctx& x) { return one_too_many(x) && x(Tm1) == 'i' && x(T0) == 't' && x(W0) == 'g'; }, 0, 1, 1},
  {77, "DEL-r",     [](Ctx& x) { return one_too_many(x) && x(W0) == 'r' && in(x(Tm1), "bdpt"); }, 0, 1, 2},
  {78, "DEL vow",   [](Ctx& x) { return one_too_many(x) && x(Tm1) != 0 && vowel(x(W0)); }, 0, 1, 2},
  {79, "DEL",       [](Ctx& x) { return one_too_many(x); }, 0, 1, 3},
  // Otherwise: the typed word used up has no step; an extra typed byte is
  // skipped; the list word used up, or the next bytes differing as well,
  // has no step.
  { 0, kNoRule,     [](Ctx& x) { return x(T0) == 0; }, 0, 0, 0},
  {80, "INS",       [](Ctx& x) { return agree(x(T1), x(W0)); }, 1, 0, 4},
  { 0, kNoRule,     [](Ctx& x) { return x(W0) == 0; }, 0, 0, 0},
  { 0, kNoRule,     [](Ctx& x) { return !agree(x(T1), x(W1)); }, 0, 0, 0},
  // The current bytes are exchanged.
  {81, "er - or",   [](Ctx& x) { return x(T0) == 'e' && x(T1) == 'r' && x(W0) == 'o' && x(T2) == x(W2) && (x(T2) == 'n' || x(T2) == 0); }, 2, 2, 1},
  {82, "g - jM",    [](Ctx& x) { return x(T0) == 'g' && x(W0) == 'j' && front(x(W1)); }, 1, 1, 1},
  {83, "g - j",     [](Ctx& x) { return x(T0) == 'g' && x(W0) == 'j' && x(W1) != 0 && x(Wm1) != 0; }, 1, 1, 2},
  {84, "XCH gj",    [](Ctx& x) { return x(T0) == 'g' && x(W0) == 'j'; }, 1, 1, 4},
  {85, "keyslip",   [](Ctx& x) { return keys_are_neighbors(x(T0), x(W0)); }, 1, 1, 2},
  {86, "XCH",       [](Ctx& x) { return !digit(x(T0)); }, 1, 1, 5},
};
// clang-format on

constexpr std::size_t kRuleCount = std::size(kRules);

// The table's shape: rules numbered 1, 2, ... in order, every rule labelled,
// and no label that is neutral ('=') or of the '~' class (every Swedish step
// is of one class, so a Swedish walk never pays the alternation penalty).
constexpr bool well_formed() {
  int next = 1;
  for (const Row& r : kRules) {
    if (r.no == 0) {
      if (!r.label.empty() || r.cost != 0) return false;
      continue;
    }
    if (r.no != next++ || r.label.empty() || r.label.front() == '=' || r.label.front() == '~') {
      return false;
    }
  }
  return next == 87;
}
static_assert(well_formed());

template <int A>
std::uint64_t resolve(const Ctx& x) {
  if constexpr (A == kN) {
    return x.n;
  } else if constexpr (A == kNMinus1) {
    return x.n - 1;
  } else if constexpr (A == kZeroIfK) {
    return x(T0) == 'k' ? 0 : 1;
  } else {
    static_assert(A >= 0);
    return A;
  }
}

// Rows are tried through a fold over their indices rather than a loop over the
// array: each condition is then a call through a constant pointer, which the
// compiler inlines, so the table costs what a hand-written chain of tests
// would. This runs once per step of every comparison of a search.
template <std::size_t I>
bool try_row(Ctx& x, std::optional<RuleMatch>& out) {
  constexpr Row r = kRules[I];
  if (!r.cond(x)) return false;
  if constexpr (r.no != 0) {
    out = RuleMatch{resolve<r.typed>(x), resolve<r.list>(x), r.cost, r.label};
  }
  return true;
}

template <std::size_t... I>
std::optional<RuleMatch> first_rule(Ctx& x, std::index_sequence<I...>) {
  std::optional<RuleMatch> out;
  (void)(try_row<I>(x, out) || ...);
  return out;
}

// s with every occurrence of `from` replaced by `to`, scanning left to right
// without rescanning what was written.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  if (s.find(from) == std::string::npos) return;
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out.append(to);
  }
  out.append(s, pos, std::string::npos);
  s = std::move(out);
}

}  // namespace

std::optional<std::uint64_t> match_sj_tup(std::span<const std::uint8_t, 6> w, std::uint64_t pos) {
  const std::uint8_t next1 = w[3];
  const std::uint8_t next2 = w[4];
  const std::uint8_t next3 = w[5];
  switch (w[2]) {
    case 'c':
      if (next1 == 'h') return 2;
      break;
    case 'j':
      if (next1 == 'o' && next2 == 'u' && pos == 0) return 1;
      break;
    case 'k':
      if (next1 == 'i' && next2 == 'o') {
        if (pos == 0) return 2;
        return std::nullopt;
      }
      if (next1 == 'j') return 2;
      if (front(next1) && pos == 0) return 1;
      break;
    case 's':
      if (next1 == 'c' && next2 == 'h') return 3;
      if (next1 == 'c') return 2;
      if (next1 == 'h' || next1 == 'j') return 2;
      if (next1 == 'k' && next2 == 'j') return 3;
      if (next1 == 'k' && front(next2)) return 2;
      if (next1 == 's' && next2 == 'k' && front(next3)) return 3;
      if (next1 == 't' && next2 == 'j') return 3;
      break;
    case 't':
      if (next1 == 'i' && next2 == 'o' && next3 == 'n' && pos >= 3) return 2;
      if (next1 == 'j') return 2;
      break;
    default:
      break;
  }
  return std::nullopt;
}

Stringx transform_userword(std::string_view typed_utf8) {
  // A word that ISO-8859-1 cannot hold, even composed, matches nothing. The
  // replacements below must not make it fit: é + U+0301 would become e +
  // U+0301, which composes to é.
  if (!Encoder::try_encode(typed_utf8)) return Stringx();
  std::string text = lower_text(typed_utf8);
  replace_all(text, "ck", "k");
  replace_all(text, "x", "ks");
  replace_all(text, "\u00E4", "e");  // ä
  replace_all(text, "\u00E6", "e");  // æ
  replace_all(text, "\u00E9", "e");  // é
  replace_all(text, "\u00E5", "o");  // å
  replace_all(text, "z", "s");
  replace_all(text, "\u00B4", "'");
  const Stringx encoded = Encoder::encode(text);
  const std::string_view b = encoded.bytes();

  // Each sj/tj-sound spelling becomes '7'. The window is the current byte and
  // the three after it, as in the original text.
  std::string out;
  out.reserve(b.size());
  for (std::size_t i = 0; i < b.size();) {
    const auto at = [&b](std::size_t k) { return byte_or_zero(b, static_cast<std::int64_t>(k)); };
    const std::array<std::uint8_t, 6> window{0, 0, at(i), at(i + 1), at(i + 2), at(i + 3)};
    if (const std::optional<std::uint64_t> len = match_sj_tup(window, i)) {
      out.push_back('7');
      i += *len;
    } else {
      out.push_back(b[i]);
      ++i;
    }
  }
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return Stringx(std::move(out));
}

std::optional<RuleMatch> match_rules(const State& s) {
  Ctx x(s);
  return first_rule(x, std::make_index_sequence<kRuleCount>{});
}

}  // namespace wordloom::fuzzer::sv

namespace wordloom::fuzzer::sv {

// The dictionary walk with this table compiled in: the rules are inlined
// into the walk instead of being called through a pointer for every step.
void walk_dictionary(const DictView& dict, std::string_view typed, const AttrFilter& filter,
                     std::uint32_t first, std::uint32_t last, std::vector<DictHit>& out) {
  walk_dictionary_range(dict, typed, filter, first, last, out,
                        [](const State& s, const std::array<std::uint8_t, 12>&, std::uint64_t&) {
                          return match_rules(s);
                        });
}

}  // namespace wordloom::fuzzer::sv
