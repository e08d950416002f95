#include "wordloom/src/fuzzer/de.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "wordloom/src/fuzzer/de_table.h"
#include "wordloom/src/fuzzy.h"

namespace wordloom::fuzzer::de {
namespace {

const FuzzAlgos kDe = FuzzAlgos::De;

// One comparison as the matcher runs it: the cost and the labels of the
// steps.
struct Walk {
  std::optional<std::uint64_t> cost;
  std::vector<std::string> labels;
};

Walk walk_bytes(const Stringx& typed, std::string_view list) {
  const FuzzyTrace trace = fuzzy_trace(kDe.rules(), typed.bytes(), list);
  EXPECT_EQ(trace.cost, kDe.distance_bytes(typed.bytes(), list));
  return Walk{trace.cost, std::vector<std::string>(trace.labels.begin(), trace.labels.end())};
}

Walk walk(std::string_view typed, std::string_view list) {
  return walk_bytes(kDe.prep_userword(typed), Stringx::from(list).bytes());
}

const std::string kSame = "Same character";

struct Comparison {
  const char* typed;
  const char* list;
  std::optional<std::uint64_t> cost;
  std::vector<std::string> labels;
};

void expect_walks(const std::vector<Comparison>& cases) {
  for (const Comparison& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " / " + c.list);
    const Walk w = walk(c.typed, c.list);
    EXPECT_EQ(w.cost, c.cost);
    EXPECT_EQ(w.labels, c.labels);
  }
}

// The first step of a window: typed and list bytes (the list as stored),
// positions in each.
std::optional<RuleMatch> step_at(std::string_view typed, std::size_t typed_pos,
                                 std::string_view list, std::size_t list_pos) {
  static std::string lowered;
  lowered.clear();
  for (char c : list) lowered.push_back(static_cast<char>(lower_byte(static_cast<std::uint8_t>(c))));
  State s;
  s.typed = typed;
  s.word = lowered;
  s.typed_pos = typed_pos;
  s.word_pos = list_pos;
  return match_rules(s);
}

TEST(GermanTable, RowsAreNumberedInOrderWithDistinctLabelsAndTheStatedCosts) {
  ASSERT_EQ(kRows.size(), 300U);
  std::set<std::string_view> labels;
  std::map<int, int> rows_per_cost;
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    const Row& row = kRows[i];
    EXPECT_EQ(row.number, static_cast<int>(i) + 1);
    ASSERT_FALSE(row.label.empty());
    // No German step may trigger the alternation penalty of the walk.
    EXPECT_NE(row.label.front(), '=') << row.number;
    EXPECT_NE(row.label.front(), '~') << row.number;
    labels.insert(row.label);
    ++rows_per_cost[row.cost];
  }
  EXPECT_EQ(labels.size(), 300U);
  const std::map<int, int> expected{{0, 48}, {1, 87}, {2, 73}, {3, 48},
                                    {4, 21}, {5, 7},  {6, 14}, {7, 2}};
  EXPECT_EQ(rows_per_cost, expected);
  // The table's last rows, and the two loan-word rows whose advances count
  // their context letters as well.
  EXPECT_EQ(kRows[297].label, "Switch 3 characters");
  EXPECT_EQ(kRows[298].label, "Missing character 1");
  EXPECT_EQ(kRows[299].label, "Missing character 2");
  EXPECT_EQ(kRows[7].typed_advance, 6);
  EXPECT_EQ(kRows[15].typed_advance, 5);
}

TEST(GermanPreparation, LowerCasesFoldsLettersAndCollapsesRuns) {
  const std::pair<const char*, std::string> cases[] = {
      {"Schiff", "schif"},
      {"Aachen", "achen"},
      {"Straße", "strase"},
      {"Strasse", "strase"},
      {"ßs", "s"},                   // ß becomes s before runs collapse
      {"Æble", "eble"},              // æ and é become e
      {"Café", "cafe"},
      {"Éé", "e"},
      {"Åre", "ore"},                // å becomes o
      {"Ärger", "\xE4rger"},         // umlauts stay
      {"MÜLLER", "m\xFCler"},
      {"aA", "a"},                   // lower-casing comes before collapsing
      {"it\u2019s", "it's"},         // the encoder's apostrophes
      {"it\u2019\u2019s", "it's"},   // a run of them collapses first
      {"Ωmega", ""},                 // not ISO-8859-1: the empty word
      {"STRAẞE", ""},                // even where the steps would make it fit:
      {"HAŸ", ""},                   //   ẞ lower-cases to ß, Ÿ to ÿ,
      {"cagé\u0301", ""},            //   é with a second acute becomes é,
      {"tå\u0300", ""},              //   å with a grave ò
      {"\xFF", ""},                  // not UTF-8
      {"", ""},
  };
  for (const auto& [text, prepared] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(transform_userword(text).bytes(), prepared);
    EXPECT_EQ(kDe.prep_userword(text).bytes(), prepared);
  }
}

TEST(GermanRules, WorkedExamples) {
  expect_walks({
      {"Strasse", "Straße", 1, {kSame, kSame, kSame, kSame, "s - ß", kSame}},
      {"strasse", "strasse", 0, {kSame, kSame, kSame, kSame, "Double character", kSame}},
      {"Aachen", "Aachen", 0, {"Double character", kSame, kSame, kSame, kSame}},
      // The loan-word row moves 6 and 4 bytes from the g; both clamp at the end.
      {"orangsche", "Orange", 1, {kSame, kSame, kSame, kSame, "[ao]n:[gk]sch - an:ge"}},
      {"Filosofie", "Philosophie", 0,
       {"f - ph", kSame, kSame, kSame, kSame, kSame, "f - ph", kSame, kSame}},
      {"kwelle", "Quelle", 1, {"[gk][fvw] - qu", kSame, "Double character", kSame}},
      {"shule", "Schule", 1, {"sh - sch", kSame, kSame, kSame}},
      {"fiech", "Vieh", 5, {"[fv] - [fv]", kSame, kSame, "ch - h"}},
      {"ferig", "fertig", 3, {kSame, kSame, kSame, "Missing character 1", kSame}},
      // The typed word ends first: 4 for the rest of the list word.
      {"Hau", "Haus", 4, {kSame, "[ao]u - [ao]u", kSame}},
  });
}

// Whole comparisons touching each family of rows, worked out by hand from
// the table (the first row in order whose condition holds).
TEST(GermanRules, FamiliesOfRows) {
  expect_walks({
      // ß, doubled list letters and the hyphen.
      {"Fuss", "Fuß", 1, {kSame, kSame, "s - ß"}},
      {"Blat", "Blatt", 0, {kSame, kSame, kSame, "Double character"}},
      {"email", "E-Mail", 0,
       {kSame, ". - [-]", kSame, "[ae][iy] - [ae][iy]", kSame, kSame}},
      {"e-mail", "Email", 0,
       {kSame, "[-] - .", kSame, "[ae][iy] - [ae][iy]", kSame, kSame}},
      // Loan-word endings.
      {"Chanks", "Chance", 1, {kSame, kSame, "[ao]n[gk][sßz] - ance"}},
      {"Nazion", "Nation", 2, {kSame, kSame, "[sz][ijy] - ti[aäeo]", kSame, kSame}},
      // Vowel length and silent h.
      {"thema", "Tema", 1, {kSame, "[^aeiouäöüy]:h - [^aeiouäöüy]:!h", kSame, kSame, kSame}},
      // Umlauts written out.
      {"Maedchen", "Mädchen", 0, {kSame, "ae - ä", kSame, kSame, kSame, kSame, kSame}},
      // s, sch and ch.
      {"schtein", "Stein", 1, {"sch[td] - st", "[ae][iy] - [ae][iy]", kSame, kSame}},
      {"richtich", "richtig", 1,
       {kSame, kSame, kSame, kSame, kSame, kSame, "[ier]:ch - [ier]:g"}},
      // k, x, z and q.
      {"Hekse", "Hexe", 1, {kSame, kSame, "ks - x", kSame}},
      {"Kaze", "Katze", 1, {kSame, kSame, "z - t[sz]", kSame}},
      // f and p.
      {"Afel", "Apfel", 2, {kSame, "f - pf", kSame, kSame}},
      // n and ng.
      {"Hung", "Hund", 2, {kSame, kSame, kSame, "n:[gk] - n:[dt]"}},
      // Plain equal letters.
      {"Tisch", "Tisch", 0, {kSame, kSame, kSame, kSame, kSame}},
      // Letter order and count.
      {"karach", "Krach", 2, {kSame, "karach -> Krach", kSame, kSame}},
      {"wsurt", "Wurst", 2, {kSame, "Switch 3 characters", kSame}},
      {"Hanus", "Haus", 4, {kSame, kSame, "Missing character 2", kSame}},
      // One letter for another.
      {"Kabel", "Gabel", 1, {"[gk] - [gk]", kSame, kSame, kSame, kSame}},
      {"rot", "Lot", 7, {"r!l - l", kSame, kSame}},
  });
}

// Windows in which two or more rows hold: the earlier row answers.
TEST(GermanRules, EarlierRowsWin) {
  expect_walks({
      // Row 11 "s - ß" before row 12, which holds as well after a d.
      {"ds", "dß", 1, {kSame, "s - ß"}},
      // Row 190 (cost 1) before row 191 "h[aeiouäöüy] - [aeiouäöüy]" (cost 4).
      {"Thema", "tema", 1, {kSame, "[^aeiouäöüy]:h - [^aeiouäöüy]:!h", kSame, kSame, kSame}},
      // Row 179 before "Switch characters", which T0 != T2 keeps out here.
      {"karach", "krach", 2, {kSame, "karach -> Krach", kSame, kSame}},
      // Row 28 "sch[td] - st" (cost 1) before row 261 "sch - s[pt]" (cost 3).
      {"schtein", "stein", 1, {"sch[td] - st", "[ae][iy] - [ae][iy]", kSame, kSame}},
      // Row 195 (cost 5) before rows 196 (cost 2) and 266 (cost 7); row 266
      // answers only where nothing precedes the r.
      {"Karte", "Kalte", 5, {kSame, kSame, ".:r!l - .:l", kSame, kSame}},
      {"rot", "lot", 7, {"r!l - l", kSame, kSame}},
      // Row 114 "c - k" (cost 3) always answers before row 201
      // "c[aou] - k[aou]" (cost 1) could.
      {"Cakao", "Kakao", 3, {"c - k", kSame, kSame, kSame, kSame}},
      // A diphthong row before "Same character".
      {"Haus", "Haus", 0, {kSame, "[ao]u - [ao]u", kSame, kSame}},
  });
  // Typed ha against the list ah: "Switch characters"; typed le against ll:
  // "Double character" before "Same character".
  const std::optional<RuleMatch> swap = step_at("ha", 0, "ah", 0);
  ASSERT_TRUE(swap);
  EXPECT_EQ(swap->label, "Switch characters");
  EXPECT_EQ(swap->typed_advance, 2U);
  EXPECT_EQ(swap->dict_advance, 2U);
  EXPECT_EQ(swap->cost, 1U);
  const std::optional<RuleMatch> dbl = step_at("le", 0, "ll", 0);
  ASSERT_TRUE(dbl);
  EXPECT_EQ(dbl->label, "Double character");
}

TEST(GermanRules, ListSharpSAndYDiaeresisReadAlike) {
  const Stringx typed = kDe.prep_userword("Strasse");
  EXPECT_EQ(walk_bytes(typed, "stra\xDF" "e").cost, 1U);
  EXPECT_EQ(walk_bytes(typed, "stra\xFF" "e").cost, 1U);
  EXPECT_EQ(walk_bytes(typed, "STRA\xDF" "E").labels, walk_bytes(typed, "stra\xFF" "e").labels);
}

TEST(GermanRules, ERingAndADiaeresisCountOnlyForMissingCharacters) {
  // Typed e against list ä: a letter pair, never "Same character".
  const std::optional<RuleMatch> pair = step_at("e", 0, "\xE4", 0);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->label, "[eä] - [eä]");
  // ...but a match for the two missing-letter rows.
  expect_walks({
      {"e", "tä", 3, {"Missing character 1"}},
      {"te", "ä", 4, {"Missing character 2"}},
      {"o", "tå", 3, {"Missing character 1"}},
      {"to", "å", 4, {"Missing character 2"}},
  });
}

TEST(GermanRules, UsedUpTypedWordAndUnmatchedBytes) {
  expect_walks({
      // The list-only rows for doubled letters need a typed byte (T0 [^#]),
      // so after "stad" no row holds and the rest of the list costs 4.
      {"stad", "Stadt", 4, {kSame, kSame, kSame, kSame}},
      {"stadt", "Stadt", 0, {kSame, kSame, kSame, kSame, kSame}},
      // Row 181 is one that holds with the typed word used up.
      {"se", "sehr", 4, {kSame, kSame, "[aeiouäöüy]:!h - [aeiouäöüy]:h[^aeiouäöüy]"}},
      // Two unequal non-letters with nothing in common: no step, no match.
      {"1", "2", std::nullopt, {}},
      {"", "", 0, {}},
  });
  EXPECT_FALSE(step_at("1", 0, "2", 0));
}

// Single windows that pin down the notation of the conditions.
TEST(GermanRules, ConditionNotation) {
  struct Window {
    const char* typed;
    std::size_t typed_pos;
    const char* list;
    std::size_t list_pos;
    const char* label;
  };
  const Window cases[] = {
      // "-" inside a set is the hyphen, not a range: row 21 excludes a list
      // hyphen (which row 23 then takes) but not a digit.
      {"ie", 1, "i-x", 1, ". - [-]"},
      {"ie", 1, "i5x", 1, "[aeiouäöüy]:e - [aeiouäöüy]:[^aeiouäöüyh]"},
      // "#" inside a set is the byte 0: row 188 wants a vowel or the end
      // after the typed h, row 180 anything else.
      {"ah", 1, "an", 1, "[aeiouäöüy]:h - [aeiouäöüy]:[aeiouäöüynr]"},
      {"ahx", 1, "an", 1, "[aeiouäöüy]:h[^aeiouäöüy] - [aeiouäöüy]:!h"},
      // Row 298 compares T-1 with W-1 ignoring bit 0x20, so a space before
      // the rotation matches the start of the list word; '!' does not.
      {" bcad", 1, "abcd", 0, "Switch 3 characters"},
      {"!bcad", 1, "abcd", 0, "Missing character 1"},
  };
  for (const Window& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " / " + c.list);
    const std::optional<RuleMatch> m = step_at(c.typed, c.typed_pos, c.list, c.list_pos);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->label, c.label);
  }
}

}  // namespace
}  // namespace wordloom::fuzzer::de
