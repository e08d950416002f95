#include "wordloom/src/fuzzer/en.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "testsupport/wordsource.h"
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
  const FuzzyTrace trace =
      fuzzy_trace(&match_rules, transform_userword(typed).bytes(), Encoder::encode(word).bytes());
  return std::vector<std::string>(trace.labels.begin(), trace.labels.end());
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

TEST(EnglishRules, PreparedCharactersCompareAsTheirReplacements) {
  const Case cases[] = {
      {"CAFÉ", "café", 0},  // É lower-cases to é, then becomes e
      {"Bjørn", "björn", 0}, {"fårm", "form", 0}, {"don´t", "don't", 0},
      {"don\u2019t", "don't", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " / " + c.word);
    EXPECT_EQ(distance(c.typed, c.word), c.cost);
  }
}

TEST(EnglishRules, Preparation) {
  const std::pair<const char*, const char*> cases[] = {
      {"Hello", "hello"},       {"HÄLLO", "hello"},  {"Æon", "eon"},    {"Café", "cafe"},
      {"Åsa", "osa"},           {"Øre", "öre"},      {"it´s", "it's"},  {"it\u2019s", "it's"},
      {"ÜBER", "über"},         {"coööperate", "coööperate"},
      {"Naïve", "naïve"},       {"bookkeeper", "bookkeeper"},          {"", ""},
      {"Cafe\u0301", "cafe"},  // a letter written with its mark is prepared composed
  };
  for (const auto& [typed, prepared] : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(transform_userword(typed), Encoder::encode(prepared));
  }
  // Text that does not fit ISO-8859-1, or is not UTF-8, even where the
  // lower-casing or a replacement would make it fit: ẞ and Ÿ lower-case to ß
  // and ÿ; é or ä with a second acute becomes e with it (é), å with a grave
  // o with it (ò).
  for (const char* typed : {"привет", "a€", "\xFF", "I\u0307", "STRAẞE", "HAŸ", "cagé\u0301",
                            "lä\u0301tte", "tå\u0300"}) {
    SCOPED_TRACE(typed);
    EXPECT_TRUE(transform_userword(typed).empty());
  }
  EXPECT_EQ(transform_userword("\u0130"), Stringx());  // İ lower-cases to i + U+0307
}

TEST(EnglishRules, ConsonantClasses) {
  EXPECT_TRUE(same_consonant_class('b', 'p'));
  EXPECT_TRUE(same_consonant_class('z', 'c'));
  EXPECT_TRUE(same_consonant_class('d', 't'));
  EXPECT_TRUE(same_consonant_class('l', 'l'));
  EXPECT_FALSE(same_consonant_class('d', 'g'));
  EXPECT_FALSE(same_consonant_class('m', 'n'));
  EXPECT_FALSE(same_consonant_class('h', 'h'));  // h, j, q, w, x and vowels: no class
  EXPECT_FALSE(same_consonant_class('a', 'a'));
  EXPECT_FALSE(same_consonant_class(0, 0));
  EXPECT_FALSE(same_consonant_class('B', 'b'));
}

// Each pair exercises one family of rows; costs worked out by hand from the
// table (the row that takes the decisive step is named).
TEST(EnglishRules, Families) {
  const Case cases[] = {
      // Doubled letters and word ends.
      {"helllo", "hello", 1},   // X:X -> Y:
      {"hellllo", "hello", 1},  // X:XX -> Y:
      {"freee", "free", 2},     // X:X -> Y: costs 2 for a repeated e
      {"hom", "home", 1},       // DEL final e
      {"cate", "cat", 1},       // INS final e
      {"sin", "sing", 1},       // DEL final g
      {"wan", "want", 1},       // DEL final t
      {"hi", "high", 1},        // DEL final gh
      {"etc", "etc.", 3},       // Abbreviation
      {"barnk", "bank", 2},     // V:r - V:
      {"baht", "bat", 1},       // V:h - V:
      {"cat", "cart", 3},       // V: - V:r
      {"brat", "bat", 4},       // C:r - C:
      {"bat", "brat", 3},       // C: - C:r
      {"nihgt", "night", 1},    // hg - gh
      // "ure", "oir".
      {"nachure", "nature", 3},  // ch - t(ure)
      {"memwar", "memoir", 2},   // [uvw]ar - oir
      // Three letters reversed, silent letters.
      {"cab", "bac", 5},   // ZYX - XYZ
      {"rane", "rain", 1},  // aCe - a[ijy]C
      {"rait", "rate", 1},  // a[ijy]C - aCe, same consonant
      {"raid", "rate", 3},  // a[ijy]C - aCe, another of its class
      // Letter correspondences.
      {"kwik", "quick", 2},  // [cgkq][vw] - qu, k - ck
      {"ech", "edge", 2},    // ch - dge
      {"phun", "fun", 2},    // ph - f
      {"nife", "knife", 3},  // n - kn
      {"sea", "see", 1},     // ea - ee
      {"hou", "how", 2},     // ou - ow
      // Letter order.
      {"form", "from", 2},   // SWP
      {"wierd", "weird", 2},  // SWP
      {"hte", "thy", 7},     // XY -> YX 3, e - y$ 4
      {"aoa", "oa", 1},      // V(vV) -> (vV)
      {"tst", "st", 4},      // X(YX) -> (YX)
      {"st", "tst", 4},      // (YX) -> X(YX)
      {"fre", "fere", 1},    // (rX) -> X(rX)
      // One letter for another.
      {"cent", "sent", 1},  // c([eiy]) - s
      {"cat", "sat", 3},    // c - s
      {"bet", "bed", 2},    // t - d([C$])
      {"tog", "dog", 3},    // t - d
      {"vat", "bat", 6},    // v - b
      // Last resorts.
      {"byt", "bot", 6},        // V1 -> V2
      {"bxt", "bat", 6},        // XCH
      {"thingk", "think", 2},   // n:g -> n:
      {"bakt", "bat", 6},       // INS
      {"bcause", "because", 2},  // DEL e
      {"xbat", "bat", 7},       // INS 1st char
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " / " + c.word);
    EXPECT_EQ(distance(c.typed, c.word), c.cost);
  }
}

// Pairs where an earlier row and a later one both hold at some step; the
// earlier row decides the cost.
TEST(EnglishRules, FirstMatchingRowWins) {
  struct OrderCase {
    const char* typed;
    const char* word;
    std::uint64_t cost;
    const char* first_step;  // label of the earlier row, which must be taken
  };
  const OrderCase cases[] = {
      // "ede - eed" (row 1) before "X:X -> Y:" (row 4): 1, not 3.
      {"preceed", "precede", 1, "ede - eed"},
      // "eed - ede" (row 5) before "X: -> Y:Y" (row 7): 1, not 2.
      {"succede", "succeed", 1, "eed - ede"},
      // "ch - tch" (row 77) before "c - tc" (row 165): 1, not 2.
      {"cach", "catch", 1, "ch - tch"},
      // "ch - dge" (row 78) before "ch - dg" (row 79): 2, not 3.
      {"ech", "edge", 2, "ch - dge"},
      // "ce - s" (row 84) before "c([eiy]) - s" (row 560).
      {"cet", "st", 2, "ce - s"},
      // "SWP le - el" (row 472) before "SWP" (row 473): 1, not 2.
      {"tabel", "table", 1, "SWP le - el"},
      // "a[ijy]C - aCe" cost 1 (row 124) before "INS" and the like.
      {"rait", "rate", 1, "a[ijy]C - aCe"},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " / " + c.word);
    EXPECT_EQ(distance(c.typed, c.word), c.cost);
    const std::vector<std::string> labels = steps(c.typed, c.word);
    EXPECT_NE(std::find(labels.begin(), labels.end(), c.first_step), labels.end());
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

// The summary figures of the table: rows per cost and distinct labels.
TEST(EnglishTable, Shape) {
  std::map<int, int> per_cost;
  std::set<std::string_view> labels;
  for (const EnRow& row : kRows) {
    ++per_cost[row.cost == kOneOrTwo ? -1 : row.cost];
    labels.insert(row.label);
  }
  const std::map<int, int> expected = {{-1, 3},  {0, 6},  {1, 119}, {2, 255}, {3, 146},
                                       {4, 62},  {5, 22}, {6, 11},  {7, 2},   {8, 2}};
  EXPECT_EQ(per_cost, expected);
  EXPECT_EQ(labels.size(), 617u);
  EXPECT_EQ(kRows.front().label, "ede - eed");
  EXPECT_EQ(kRows[465].label, "=same character");
  EXPECT_EQ(kRows.back().label, "DEL 1st char");
}

// A walk state on `typed` and `word` (which must outlive it) at random
// positions, the ends included.
State random_positions(const std::string& typed, const std::string& word, std::mt19937& rng) {
  State s;
  s.typed = typed;
  s.word = word;
  s.typed_pos = rng() % (typed.size() + 1);
  s.word_pos = rng() % (word.size() + 1);
  return s;
}

// Random windows of random short words: the filtered lookup must give the
// row that trying every row in order gives. The small alphabets make many
// bytes of a window equal, so that every combination of the equalities the
// filter tests comes up.
TEST(EnglishTable, FilterAgreesWithEvaluationInOrder) {
  const struct {
    std::string alphabet;
    int windows;
  } cases[] = {
      {"aabcdeefghiijklmnoopqrsstuvwxyz'-. 1\xE9\xF6", 20000},
      {"aelnst", 20000},
      {"eh'", 5000},
  };
  std::mt19937 rng(7);
  for (const auto& c : cases) {
    const auto word = [&] {
      std::string w(rng() % 6, 'a');
      for (char& ch : w) ch = c.alphabet[rng() % c.alphabet.size()];
      return w;
    };
    int matched = 0;
    for (int i = 0; i < c.windows; ++i) {
      const std::string t = word();
      const std::string w = word();
      const State s = random_positions(t, w, rng);
      const auto window = s.get_bytes();
      const int row = matching_row(window);
      ASSERT_EQ(row, matching_row_in_order(window)) << "typed '" << t << "' at " << s.typed_pos
                                                    << ", word '" << w << "' at " << s.word_pos;
      matched += row != 0;
    }
    EXPECT_GT(matched, c.windows / 2) << c.alphabet;
  }
}

// match_window answers as trying every row in order does, and the list
// bytes past those it says it read never change its answer.
TEST(EnglishTable, WindowAnswerKeepsToTheBytesItRead) {
  const std::string alphabet = "aabcdeefghiijklmnoopqrsstuvwxyz'-. 1\xE9\xF6";
  std::mt19937 rng(19);
  const auto word = [&] {
    std::string w(rng() % 7, 'a');
    for (char& ch : w) ch = alphabet[rng() % alphabet.size()];
    return w;
  };
  const auto same = [](const std::optional<RuleMatch>& a, const std::optional<RuleMatch>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->typed_advance == b->typed_advance && a->dict_advance == b->dict_advance &&
                  a->cost == b->cost && a->label == b->label);
  };
  int narrow = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string t = word();
    const std::string w = word();
    const State s = random_positions(t, w, rng);
    std::array<std::uint8_t, 12> window = s.get_bytes();
    std::uint64_t reads = 0;
    const std::optional<RuleMatch> answer = match_window(window, reads);
    ASSERT_TRUE(same(answer, match_rules(s))) << t << " / " << w;
    const int number = matching_row_in_order(window);
    ASSERT_EQ(answer.has_value(), number != 0);
    ASSERT_GE(reads, 2u);
    ASSERT_LE(reads, 4u);
    narrow += reads < 4;
    for (int k = 0; k < 8 && reads < 4; ++k) {
      std::array<std::uint8_t, 12> other = window;
      for (std::size_t p = Window::W0 + reads; p <= Window::W3; ++p) {
        other[p] = static_cast<std::uint8_t>(k == 0 ? window[Window::T0]
                                                    : alphabet[rng() % alphabet.size()]);
      }
      std::uint64_t ignored = 0;
      ASSERT_TRUE(same(match_window(other, ignored), answer))
          << t << " at " << s.typed_pos << " / " << w << " at " << s.word_pos << ", reads "
          << reads;
    }
  }
  EXPECT_GT(narrow, 10000);
}

// The step of the rule set taken by trying every row in order.
std::optional<RuleMatch> match_rules_in_order(const State& s) {
  const auto window = s.get_bytes();
  const int number = matching_row_in_order(window);
  if (number == 0) return std::nullopt;
  const EnRow& row = kRows[static_cast<std::size_t>(number - 1)];
  std::uint64_t cost = row.cost;
  if (row.cost == kOneOrTwo) cost = window[Window::Tm1] == 'e' ? 2 : 1;
  return RuleMatch{row.typed_advance, row.dict_advance, cost, row.label};
}

// Whole comparisons of misspellings and list words against dictionary words:
// the distance through match_rules is the one that trying every row in order
// gives, for every pair.
TEST(EnglishTable, DistancesAgreeWithEvaluationInOrder) {
  const std::vector<std::string> list =
      testsupport::words_for_bench("/usr/share/dict/american-english", 100000);
  std::vector<std::string> typed = {"fone",  "nolij", "recieve", "fizzix", "th", "beautiful",
                                    "hwlo",  "cach",  "e-mail",  "dont",   "1st", "icecream",
                                    "sed",   "wich",  "nite",    "teh",    "ure", "choir"};
  std::mt19937 rng(11);
  for (int i = 0; i < 12; ++i) typed.push_back(list[rng() % list.size()]);
  int matched = 0;
  for (const std::string& t : typed) {
    const Stringx prepared = transform_userword(t);
    // A stretch of the list (neighbours share beginnings) and a scattering.
    const std::size_t start = rng() % list.size();
    for (int j = 0; j < 400; ++j) {
      const std::string& w = list[j < 200 ? (start + j) % list.size() : rng() % list.size()];
      const Stringx stored = Encoder::encode(w);
      const auto got = fuzzy_distance(&match_rules, prepared.bytes(), stored.bytes());
      ASSERT_EQ(got, fuzzy_distance(&match_rules_in_order, prepared.bytes(), stored.bytes()))
          << t << " / " << w;
      matched += got.has_value();
    }
  }
  EXPECT_GT(matched, 0);
}

}  // namespace
}  // namespace wordloom::fuzzer::en
