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
  if (!utf8::valid(typed_utf8)) return Stringx();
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

// The dictionary walk with this table compiled in: the rules are inlined
// into the walk instead of being called through a pointer for every step.
// The typed half of every window (T-2..T3) depends only on the typed
// position, so the filter's pair tests on typed bytes are prepared once per
// typed position (nt::TypedPairs, 1.5 KiB each) for the first
// kPreparedPositions positions; steps further into a long typed word test
// them directly.
void walk_dictionary(const DictView& dict, std::string_view typed, const AttrFilter& filter,
                     std::uint32_t first, std::uint32_t last, std::vector<DictHit>& out) {
  constexpr std::size_t kPreparedPositions = 64;
  std::vector<nt::TypedPairs> prepared(std::min(typed.size() + 1, kPreparedPositions));
  for (std::size_t pos = 0; pos < prepared.size(); ++pos) {
    // T-2..T3 at this position as the walk's windows hold them: 0 outside
    // the typed word. The list half stays 0 and is not read.
    nt::WindowBytes window{};
    for (std::size_t i = 0; i < 6; ++i) {
      const std::size_t at = pos + i;  // index into the typed word + 2
      if (at >= 2 && at - 2 < typed.size()) window[i] = static_cast<std::uint8_t>(typed[at - 2]);
    }
    nt::make_typed_pairs<EnglishTests>(window, prepared[pos]);
  }
  walk_dictionary_range(
      dict, typed, filter, first, last, out,
      [&prepared](const State& s, const std::array<std::uint8_t, 12>& window,
                  std::uint64_t& reads) {
        const unsigned pair_bits =
            s.typed_pos < prepared.size()
                ? nt::typed_pair_bits<EnglishTests>(prepared[s.typed_pos], window)
                : nt::filter_pair_bits<EnglishTests>(window);
        return row_match(nt::first_row_reads<EnglishTests>(kCompiled, kFilter, kWideSplits, window,
                                                           pair_bits, reads),
                         window);
      });
}

}  // namespace wordloom::fuzzer::en
