#include "wordloom/src/fuzzer/en.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "wordloom/src/encoder.h"
#include "wordloom/src/fuzzer/dict_walk.h"
#include "wordloom/src/fuzzer/en_table.h"
#include "wordloom/src/fuzzer/rule_notation.h"
#include "wordloom/src/unicase.h"
#include "wordloom/src/utf8.h"

namespace wordloom::fuzzer::en {
namespace {

namespace nt = notation;

// Consonant class of every byte; 0 is no class.
constexpr std::array<std::uint8_t, 256> kConsonantClass = [] {
  std::array<std::uint8_t, 256> cls{};
  const char* const classes[] = {"bp", "csz", "dt", "fv", "gk", "l", "m", "n", "r"};
  std::uint8_t id = 1;
  for (const char* c : classes) {
    for (; *c != 0; ++c) cls[static_cast<std::uint8_t>(*c)] = id;
    ++id;
  }
  return cls;
}();

constexpr bool rows_numbered_in_order() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (kRows[i].number != i + 1 || kRows[i].label.empty()) return false;
  }
  return true;
}
static_assert(rows_numbered_in_order(), "rows must be numbered 1..n in order, with labels");

struct EnglishTests {
  static bool same_class(std::uint8_t a, std::uint8_t b) { return same_consonant_class(a, b); }
  static bool neighbours(std::uint8_t a, std::uint8_t b) { return keys_are_neighbors(a, b); }
};

// The table compiled while building: alternatives with their byte sets and
// pair tests, then the masks that pick, for a window, the alternatives whose
// tests at the filter positions and pairs hold.
constexpr nt::TableSizes kSizes = nt::table_sizes(kRows);
constexpr auto kCompiled = nt::compile_rules<kSizes>(kRows);

// One constant per position keeps each within the compiler's budget for
// evaluating a constant.
template <std::uint8_t P>
constexpr nt::ByteClasses kClassesAt = nt::byte_classes(kCompiled, P);
template <std::uint8_t P>
constexpr auto kMasksAt = nt::position_masks<kClassesAt<P>.count>(kCompiled, P, kClassesAt<P>);

template <std::size_t... I>
constexpr auto join_filter_masks(std::index_sequence<I...>) {
  return nt::join_masks<decltype(kCompiled)::kWords,
                        (kClassesAt<nt::kFilterPositions[I]>.count + ...)>(
      kCompiled, kMasksAt<nt::kFilterPositions[I]>...);
}
constexpr auto kFilter = join_filter_masks(std::make_index_sequence<nt::kFilterPositions.size()>());
// Which tests of each alternative read W2 or W3 (for match_window).
constexpr auto kWideSplits = nt::wide_splits(kCompiled);

// The replacements of the preparation, applied to lower-cased code points.
std::uint32_t prepared_code_point(std::uint32_t cp) {
  switch (cp) {
    case 0xE4:  // ä
    case 0xE6:  // æ
    case 0xE9:  // é
      return 'e';
    case 0xE5:  // å
      return 'o';
    case 0xF8:  // ø
      return 0xF6;  // ö
    case 0xB4:  // acute accent
      return '\'';
    default:
      return cp;
  }
}

}  // namespace

bool same_consonant_class(std::uint8_t a, std::uint8_t b) {
  return kConsonantClass[a] != 0 && kConsonantClass[a] == kConsonantClass[b];
}

int matching_row(const std::array<std::uint8_t, 12>& window) {
  const int i = nt::first_row<EnglishTests>(kCompiled, kFilter, window);
  return i < 0 ? 0 : kRows[static_cast<std::size_t>(i)].number;
}

int matching_row_in_order(const std::array<std::uint8_t, 12>& window) {
  const int i = nt::first_row_in_order<EnglishTests>(kCompiled, window);
  return i < 0 ? 0 : kRows[static_cast<std::size_t>(i)].number;
}

std::optional<RuleMatch> match_rules(const State& s) {
  const std::array<std::uint8_t, 12> window = s.get_bytes();
  const int i = nt::first_row<EnglishTests>(kCompiled, kFilter, window);
  if (i < 0) return std::nullopt;
  const EnRow& row = kRows[static_cast<std::size_t>(i)];
  std::uint64_t cost = row.cost;
  if (row.cost == kOneOrTwo) cost = window[Window::Tm1] == 'e' ? 2 : 1;
  return RuleMatch{row.typed_advance, row.dict_advance, cost, row.label};
}

namespace {

// The step of the row at index `i` of kRows (none for -1) for `window`.
std::optional<RuleMatch> row_match(int i, const std::array<std::uint8_t, 12>& window) {
  if (i < 0) return std::nullopt;
  const EnRow& row = kRows[static_cast<std::size_t>(i)];
  std::uint64_t cost = row.cost;
  if (row.cost == kOneOrTwo) cost = window[Window::Tm1] == 'e' ? 2 : 1;
  return RuleMatch{row.typed_advance, row.dict_advance, cost, row.label};
}

}  // namespace

std::optional<RuleMatch> match_window(const std::array<std::uint8_t, 12>& window,
                                      std::uint64_t& reads) {
  return row_match(
      nt::first_row_reads<EnglishTests>(kCompiled, kFilter, kWideSplits, window, reads), window);
}

Stringx transform_userword(std::string_view typed_utf8) {
  if (typed_utf8.size() > static_cast<std::size_t>(INT32_MAX)) return Stringx();
  // A word that ISO-8859-1 cannot hold, even composed, matches nothing. The
  // replacements below must not make it fit: é + U+0301 would become e +
  // U+0301, which composes to é, and Ÿ lower-cases to ÿ.
  if (!Encoder::try_encode(typed_utf8)) return Stringx();
  // Full Unicode lower-case mapping (root locale).
  const std::string lowered = lower_text(typed_utf8);
  std::string prepared;
  prepared.reserve(lowered.size());
  for (std::size_t pos = 0; pos < lowered.size();) {
    const std::int32_t cp = utf8::next(lowered, pos);
    if (cp < 0) return Stringx();
    utf8::append(prepared, prepared_code_point(static_cast<std::uint32_t>(cp)));
  }
  return Encoder::encode(prepared);
}

}  // namespace wordloom::fuzzer::en

namespace wordloom::fuzzer::en {

namespace {

// The typed side of the filter for one typed position of a search: the
// typed bytes T-2..T3 are the same for every step at that position.
struct TypedSide {
  nt::TypedPairs pairs;                                    // pair tests on typed bytes
  std::array<std::uint64_t, decltype(kFilter)::kWords> masks;  // AND of the T-1, T0, T1 masks
};

}  // namespace

// The dictionary walk with this table compiled in: the rules are inlined
// into the walk instead of being called through a pointer for every step.
// The typed side of the filter (TypedSide, 1.6 KiB) is prepared once per
// typed position, when a step first reaches it, for the first
// kPreparedPositions positions; a step further into a long typed word takes
// the plain filter. A step then makes only the list side: three table
// lookups and one compare for the pair tests, and the masks of W-1, W0, W1
// ANDed with the prepared one.
void walk_dictionary(const DictView& dict, std::string_view typed, const AttrFilter& filter,
                     std::uint32_t first, std::uint32_t last, std::vector<DictHit>& out) {
  constexpr std::size_t kPreparedPositions = 64;
  constexpr std::uint8_t kNotPrepared = 0xFF;
  static_assert(kPreparedPositions < kNotPrepared);
  const std::size_t prepared = std::min(typed.size() + 1, kPreparedPositions);
  std::array<std::uint8_t, kPreparedPositions> slot_of;  // typed position -> index into sides
  slot_of.fill(kNotPrepared);
  std::vector<TypedSide> sides;
  sides.reserve(prepared);  // never grows past this: references to its items stay valid

  const auto side_at = [&](std::size_t pos) -> const TypedSide& {
    if (slot_of[pos] != kNotPrepared) return sides[slot_of[pos]];
    // T-2..T3 at this position as the walk's windows hold them: 0 outside
    // the typed word. The list half stays 0 and is not read.
    nt::WindowBytes window{};
    for (std::size_t i = 0; i < 6; ++i) {
      const std::size_t at = pos + i;  // index into the typed word + 2
      if (at >= 2 && at - 2 < typed.size()) window[i] = static_cast<std::uint8_t>(typed[at - 2]);
    }
    TypedSide& side = sides.emplace_back();
    nt::make_typed_pairs<EnglishTests>(window, side.pairs);
    nt::typed_masks_and(kFilter, window, side.masks.data());
    slot_of[pos] = static_cast<std::uint8_t>(sides.size() - 1);
    return side;
  };

  walk_dictionary_range(
      dict, typed, filter, first, last, out,
      [&](const State& s, const std::array<std::uint8_t, 12>& window, std::uint64_t& reads) {
        if (s.typed_pos >= prepared) return match_window(window, reads);
        const TypedSide& side = side_at(s.typed_pos);
        // The prepared typed side, then the masks of W-1, W0, W1.
        constexpr std::size_t kListPositions =
            nt::kFilterPositions.size() - nt::kTypedFilterPositions;
        std::array<const std::uint64_t*, 1 + kListPositions> masks{};
        masks[0] = side.masks.data();
        const auto list_masks =
            nt::position_masks_of<nt::kTypedFilterPositions, nt::kFilterPositions.size()>(kFilter,
                                                                                        window);
        std::copy(list_masks.begin(), list_masks.end(), masks.begin() + 1);
        return row_match(nt::first_row_reads<EnglishTests>(
                             kCompiled, kFilter, kWideSplits, window,
                             nt::typed_pair_bits<EnglishTests>(side.pairs, window), masks, reads),
                         window);
      });
}

}  // namespace wordloom::fuzzer::en
