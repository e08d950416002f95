#include "wordloom/src/fuzzer/en.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "wordloom/src/encoder.h"
#include "wordloom/src/fuzzer/en_table.h"
#include "wordloom/src/fuzzy.h"

namespace wordloom::fuzzer::en {
namespace {

constexpr std::optional<std::uint64_t> kNone = std::nullopt;

// Distance with the English rules: typed text prepared, list word as stored.
std::optional<std::uint64_t> distance(const char* typed, const char* word) {
  const FuzzAlgos en(FuzzAlgos::En);
  return en.distance(en.prep_userword(typed), Encoder::encode(word));
}

// The labels of the steps the walk takes, in order.
std::vector<std::string> steps(const char* typed, const char* word) {
  const Stringx t = transform_userword(typed);
  const Stringx w = Encoder::encode(word).to_lower();
  State s;
  s.typed = t.bytes();
  s.word = w.bytes();
  std::vector<std::string> out;
  while (!(s.typed_pos == t.size() && s.word_pos == w.size())) {
    const std::optional<RuleMatch> m = match_rules(s);
    if (!m) break;
    out.emplace_back(m->label);
    const auto before = std::make_pair(s.typed_pos, s.word_pos);
    s.forward(*m);
    if (before == std::make_pair(s.typed_pos, s.word_pos)) break;
  }
  return out;
}

struct Case {
  const char* typed;
  const char* word;
  std::optional<std::uint64_t> cost;
};

TEST(EnglishRules, WorkedExamples) {
  const Case cases[] = {
      {"fone", "phone", 1},     {"nite", "night", 1},     {"cach", "catch", 1},
      {"teh", "the", 2},        {"recieve", "receive", 2}, {"helo", "hello", 1},
      {"catt", "cat", 1},       {"hwlo", "hello", 8},     {"hwllo", "hello", 2},
      {"sed", "said", 3},       {"kat", "cat", 1},        {"wich", "which", 1},
      {"cafe", "café", 0},      {"icecream", "ice cream", 0}, {"e-mail", "email", 1},
      {"dont", "don't", 1},     {"ca", "cat", 4},         {"fizzix", "physics", 11},
      {"nolij", "knowledge", 7}, {"1st", "first", kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " / " + c.word);
    EXPECT_EQ(distance(c.typed, c.word), c.cost);
  }
}

TEST(EnglishRules, WorkedExampleSteps) {
  EXPECT_EQ(steps("fizzix", "physics"),
            (std::vector<std::string>{"f - ph", "i - y", "z - s", "X:X -> Y:", "=same character",
                                      "x - c"}));
  EXPECT_EQ(steps("nolij", "knowledge"),
            (std::vector<std::string>{"no - know", "=same character", "i - e:dg", "j - dg",
                                      "DEL final e"}));
  EXPECT_EQ(steps("1st", "first"), (std::vector<std::string>{"DEL 1st char", "DEL i"}));
  EXPECT_EQ(steps("hwlo", "hello"), (std::vector<std::string>{"=same character", "~keyslip",
                                                              "=same character", "X: -> Y:Y",
                                                              "=same character"}));
}

}  // namespace
}  // namespace wordloom::fuzzer::en
