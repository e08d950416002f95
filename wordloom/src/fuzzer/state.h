// The walk of one phonetic comparison, and the step a rule set answers with.
//
// A rule set looks at a few bytes around the current position in both words
// and answers with one RuleMatch: how far to move in each word, what it costs
// and a label whose first character steers the alternation penalty. Rule sets
// only read the State; State::forward applies the step.
#ifndef WORDLOOM_SRC_FUZZER_STATE_H_
#define WORDLOOM_SRC_FUZZER_STATE_H_

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace wordloom::fuzzer {

struct RuleMatch {
  std::uint64_t typed_advance = 0;  // bytes consumed in the typed word
  std::uint64_t dict_advance = 0;   // bytes consumed in the list word
  std::uint64_t cost = 0;           // added to the running total
  // The rule's name, static and never empty. '=' steps are neutral, '~' steps
  // form one class and every other first character the other class.
  std::string_view label;
};

// Byte of `s` at `pos`, or 0 before the start or at/after the end, so that a
// test for 0 in a rule is a test for a word edge. A negative position wraps
// to a huge unsigned one, so one comparison covers both ends.
constexpr std::uint8_t byte_or_zero(std::string_view s, std::int64_t pos) {
  return static_cast<std::uint64_t>(pos) < s.size()
             ? static_cast<std::uint8_t>(s[static_cast<std::size_t>(pos)])
             : std::uint8_t{0};
}

// Indices into the 12-byte window of State::get_bytes.
enum Window : int { Tm2, Tm1, T0, T1, T2, T3, Wm2, Wm1, W0, W1, W2, W3 };

// Not thread-safe; lives for one comparison. `typed` and `word` are borrowed
// for that comparison.
struct State {
  std::string_view typed;  // the prepared typed word
  std::string_view word;   // the lower-cased copy of the list word
  std::uint64_t typed_pos = 0;
  std::uint64_t word_pos = 0;
  std::uint64_t total = 0;
  // Class of the last step not labelled '=': 0 at the start, '~', 'P', or 'X'
  // right after an alternation penalty.
  char32_t marker = 0;

  // T-2..T3 of the typed word around typed_pos, then W-2..W3 of the list word
  // around word_pos; bytes outside a word are 0.
  std::array<std::uint8_t, 12> get_bytes() const {
    const auto t = static_cast<std::int64_t>(typed_pos);
    const auto w = static_cast<std::int64_t>(word_pos);
    // Gathered in two integers and copied out whole: twelve single-byte
    // stores read back as wider words would stall the caller.
    const auto tb = [&](std::int64_t pos) { return std::uint64_t{byte_or_zero(typed, pos)}; };
    const auto wb = [&](std::int64_t pos) { return std::uint64_t{byte_or_zero(word, pos)}; };
    const std::uint64_t low = tb(t - 2) | tb(t - 1) << 8 | tb(t) << 16 | tb(t + 1) << 24 |
                              tb(t + 2) << 32 | tb(t + 3) << 40 | wb(w - 2) << 48 |
                              wb(w - 1) << 56;
    const auto high =
        static_cast<std::uint32_t>(wb(w) | wb(w + 1) << 8 | wb(w + 2) << 16 | wb(w + 3) << 24);
    std::array<std::uint8_t, 12> out;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out.data(), &low, 8);
      std::memcpy(out.data() + 8, &high, 4);
    } else {
      for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(low >> (8 * i));
      for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<std::uint8_t>(high >> (8 * i));
    }
    return out;
  }

  // Six bytes of the list word seen from word_pos - k (at word_pos-k-2 ..
  // word_pos-k+3); all zero when k > word_pos.
  std::array<std::uint8_t, 6> get_ww_bytes(std::uint64_t k) const {
    if (k > word_pos) return {};
    const auto w = static_cast<std::int64_t>(word_pos - k);
    return {byte_or_zero(word, w - 2), byte_or_zero(word, w - 1),
            byte_or_zero(word, w),     byte_or_zero(word, w + 1),
            byte_or_zero(word, w + 2), byte_or_zero(word, w + 3)};
  }

  // Applies one step: both positions advance (clamped to their word), the
  // cost is added, and a change between the '~' class and the other class
  // costs a penalty of 5.
  void forward(const RuleMatch& m);
};

// Whether two ISO-8859-1 letters lie on neighbouring keys of one row of a
// Swedish keyboard (lower-case letters only; a key is its own neighbour).
bool keys_are_neighbors(std::uint8_t a, std::uint8_t b);

// A language's rule set: the one step that applies at the current position,
// or nullopt when none does.
using RuleSet = std::optional<RuleMatch> (*)(const State&);

}  // namespace wordloom::fuzzer

#endif  // WORDLOOM_SRC_FUZZER_STATE_H_
