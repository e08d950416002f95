// The phonetic walk with a small rule set made for these tests, so that the
// walk's own rules (costs, alternation penalty, the +4 for an unfinished list
// word, the cut-off at 16, steps that move nothing) show on their own.
#include "wordloom/src/fuzzy.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <string>

#include "wordloom/src/fuzzer/state.h"

namespace wordloom {
namespace {

using fuzzer::RuleMatch;
using fuzzer::State;

// Test rules, looked up on the typed byte T0 (and W0):
//   '0'..'9'  one byte each, cost = the digit, neutral ('=')
//   '~'       one byte each, cost 2, the '~' class
//   'P'       one byte each, cost 1, the other class
//   '*'       an advance far past both ends, cost 0
//   '+'       one typed byte, no list byte, cost 0
//   T0 = W0   one byte each, cost 0 ("=same")
//   end of typed, W0 '!': moves nothing, cost 3
std::optional<RuleMatch> test_rules(const State& s) {
  const auto b = s.get_bytes();
  const std::uint8_t t = b[fuzzer::T0];
  const std::uint8_t w = b[fuzzer::W0];
  if (t >= '0' && t <= '9') return RuleMatch{1, 1, static_cast<std::uint64_t>(t - '0'), "=cost"};
  if (t == '~') return RuleMatch{1, 1, 2, "~slip"};
  if (t == 'P') return RuleMatch{1, 1, 1, "P: other"};
  if (t == '*') {
    constexpr auto kFar = std::numeric_limits<std::uint64_t>::max();
    return RuleMatch{kFar, kFar, 0, "=rest"};
  }
  if (t == '+') return RuleMatch{1, 0, 0, "=skip"};
  if (t != 0 && t == w) return RuleMatch{1, 1, 0, "=same"};
  if (t == 0 && w == '!') return RuleMatch{0, 0, 3, "=stuck"};
  return std::nullopt;
}

TEST(FuzzyWalk, Costs) {
  const std::optional<std::uint64_t> none;
  const struct {
    std::string typed;
    std::string word;
    std::optional<std::uint64_t> want;
  } cases[] = {
      // Both used up: the total; only the typed word: total + 4.
      {"", "", 0},
      {"abc", "abc", 0},
      {"abc", "abcde", 4},
      {"", "ab", 4},
      {"ab", "", none},
      {"abd", "abc", none},
      {"9", "x", 9},
      {"96", "xy", 15},
      {"96", "xyz", 19},
      // The cut-off: a step reaching 16 ends the walk, even when it uses up
      // both words, and whatever is left to compare.
      {"97", "xy", none},
      {"97", "xyz", none},
      {"97a", "xya", none},
      {"+9", "x", 9},
      // The alternation penalty of 5.
      {"~~", "xy", 4},
      {"PP", "xy", 2},
      {"~P", "xy", 8},
      {"P~", "xy", 8},
      {"~aP", "xaz", 8},   // '=' steps between do not reset the class
      {"~0P", "xyz", 8},
      {"~P~", "xyz", 10},  // after a penalty the next step only sets its class
      {"~PP", "xyz", 9},
      {"~P~P", "wxyz", none},  // 2 + 1 + 5 + 2 + 1 + 5 = 16
      // A step far past both ends is clamped to them.
      {"*", "xyz", 0},
      {"a*", "ab", 0},
      // A step that moves nothing ends the walk; its cost counts.
      {"a", "a!", 7},
      {"95", "xy!", none},
      {"a", "a!b", 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fuzzy_distance(&test_rules, c.typed, c.word), c.want)
        << "'" << c.typed << "' vs '" << c.word << "'";
  }
}

TEST(FuzzyWalk, ListWordIsComparedLowerCased) {
  const struct {
    std::string typed;
    std::string word;
    bool matches;
  } cases[] = {
      {"abc", "ABC", true},
      {"\xE4pple", "\xC4PPLE", true},  // Ä compares as ä
      {"{", "[", true},                // 0x5B compares as 0x7B
      {"[", "[", false},
      {"\xF7", "\xD7", true},
      {"@", "@", true},                // only '@' keeps its value
      {"`", "@", false},
      {"ABC", "ABC", false},           // the typed word is taken as prepared
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fuzzy_distance(&test_rules, c.typed, c.word).has_value(), c.matches) << c.typed;
  }
  // Words longer than the stack buffer take the same path.
  const std::string long_word(200, 'Q');
  EXPECT_EQ(fuzzy_distance(&test_rules, std::string(200, 'q'), long_word), 0u);
  EXPECT_EQ(fuzzy_distance(&test_rules, std::string(100, 'q'), long_word), 4u);
}

TEST(FuzzyWalk, Windows) {
  State s;
  s.typed = "abc";
  s.word = "wxyz";
  s.typed_pos = 1;
  s.word_pos = 3;
  EXPECT_EQ(s.get_bytes(),
            (std::array<std::uint8_t, 12>{0, 'a', 'b', 'c', 0, 0, 'x', 'y', 'z', 0, 0, 0}));
  s.typed_pos = 3;
  s.word_pos = 0;
  EXPECT_EQ(s.get_bytes(),
            (std::array<std::uint8_t, 12>{'b', 'c', 0, 0, 0, 0, 0, 0, 'w', 'x', 'y', 'z'}));

  s.word_pos = 2;
  const struct {
    std::uint64_t k;
    std::array<std::uint8_t, 6> want;
  } cases[] = {
      {3, {0, 0, 0, 0, 0, 0}},
      {2, {0, 0, 'w', 'x', 'y', 'z'}},
      {1, {0, 'w', 'x', 'y', 'z', 0}},
      {0, {'w', 'x', 'y', 'z', 0, 0}},
      {std::numeric_limits<std::uint64_t>::max(), {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(s.get_ww_bytes(c.k), c.want) << c.k;
}

TEST(FuzzyWalk, ForwardClampsAndSteersTheMarker) {
  State s;
  s.typed = "ab";
  s.word = "xyz";
  s.forward(RuleMatch{5, 1, 2, "~a"});
  EXPECT_EQ(s.typed_pos, 2u);
  EXPECT_EQ(s.word_pos, 1u);
  EXPECT_EQ(s.total, 2u);
  EXPECT_EQ(s.marker, U'~');
  s.forward(RuleMatch{0, 1, 0, "=b"});
  EXPECT_EQ(s.marker, U'~');
  s.forward(RuleMatch{0, 9, 1, "Xc"});
  EXPECT_EQ(s.word_pos, 3u);
  EXPECT_EQ(s.total, 8u);
  EXPECT_EQ(s.marker, U'X');
  s.forward(RuleMatch{0, 0, 0, "Pd"});
  EXPECT_EQ(s.marker, U'P');
  EXPECT_EQ(s.total, 8u);
}

TEST(FuzzyWalk, KeysAreNeighbors) {
  const struct {
    std::uint8_t a, b;
    bool want;
  } cases[] = {
      {'s', 's', true},   {'s', 'd', true},    {'d', 's', true},    {'s', 'w', false},
      {0xE5, 'p', true},  {'A', 's', false},   {'p', 'a', false},   {0xE5, 'a', false},
      {'l', 0xF6, true},  {0xF6, 0xE4, true},  {0xE4, 'z', false},  {'m', 'n', true},
      {'m', ',', false},  {'q', 'a', false},   {'a', 'z', false},   {'1', '2', false},
      {0, 0, false},      {'s', 'f', false},   {0xC5, 'p', false},  {'e', 'r', true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fuzzer::keys_are_neighbors(c.a, c.b), c.want) << int{c.a} << "," << int{c.b};
  }
}

TEST(FuzzAlgos, FromLanguage) {
  EXPECT_EQ(FuzzAlgos::from_language(3), FuzzAlgos::De);
  EXPECT_EQ(FuzzAlgos::from_language(1), FuzzAlgos::En);
  for (std::uint8_t l : {0, 2, 4, 5, 255}) EXPECT_EQ(FuzzAlgos::from_language(l), FuzzAlgos::Sv);
}

}  // namespace
}  // namespace wordloom
