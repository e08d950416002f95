#include "wordloom/src/fuzzer/sv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/wordsource.h"
#include "wordloom/src/encoder.h"
#include "wordloom/src/fuzzy.h"
#include "wordloom/src/stringx.h"

namespace wordloom::fuzzer::sv {
namespace {

constexpr std::optional<std::uint64_t> kNone = std::nullopt;

// The Swedish distance of a typed text (prepared) and a list word (as stored).
std::optional<std::uint64_t> cost(const char* typed, const char* word) {
  const FuzzAlgos sv(FuzzAlgos::Sv);
  return sv.distance(sv.prep_userword(typed), Stringx::from(word));
}

std::string show(std::optional<std::uint64_t> c) {
  return c ? std::to_string(*c) : std::string("none");
}

TEST(SvPrepare, RewritesSpellingsThatSoundAlike) {
  struct Case {
    const char* typed;  // UTF-8
    std::string prepared;  // ISO-8859-1
  };
  const Case cases[] = {
      {"Sjukhus", "7ukhus"},
      {"och", "o7"},
      {"Kiosk", "7osk"},
      {"kör", "7\xF6r"},
      {"station", "sta7on"},  // t of "tion" at index 3
      {"nation", "nation"},   // ... but not at index 2
      {"stjärna", "7erna"},
      {"Journal", "7ournal"},
      {"taxi", "taksi"},
      {"back", "bak"},
      {"allt", "alt"},
      {"ssk", "sk"},
      // Each rewrite of the list, in its order.
      {"ZEBRA", "sebra"},
      {"Ärlig", "erlig"},
      {"Æble", "eble"},
      {"idé", "ide"},
      {"Skåne", "skone"},   // å becomes o before the sj test: no front vowel after sk
      {"don´t", "don't"},
      {"schack", "7ak"},    // ck -> k, then sch -> 7
      {"kex", "7eks"},
      {"check", "7ek"},
      {"tjugo", "7ugo"},
      {"kjol", "7ol"},
      {"7", "7"},
      {"sju7", "7u7"},
      {"Köttbullar", "7\xF6tbular"},
      // Text that does not fit ISO-8859-1 gives the empty word; so does İ,
      // whose full lower-case mapping is i plus a combining dot.
      {"日本", ""},
      {"İ", ""},
      // Nor does a word that the lower-casing or the replacements would make
      // fit: ẞ lower-cases to ß, Ÿ to ÿ; é or ä with a second acute becomes
      // e with it (é), å with a grave o with it (ò).
      {"STRAẞE", ""},
      {"HAŸ", ""},
      {"cagé\u0301", ""},
      {"lä\u0301tte", ""},
      {"tå\u0300", ""},
      {"", ""},
      {"\xFF", ""},  // not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(transform_userword(c.typed).str(), c.prepared);
    EXPECT_EQ(FuzzAlgos(FuzzAlgos::Sv).prep_userword(c.typed).str(), c.prepared);
  }
}

// The promises of a prepared word, over every tenth word of the Swedish list
// (Debian's wswedish, ISO-8859-1) typed as its UTF-8 text.
TEST(SvPrepare, PreparedWordsKeepTheirPromises) {
  const std::vector<std::string> lines = testsupport::read_word_file("/usr/share/dict/svenska");
  if (lines.empty()) GTEST_SKIP() << "no /usr/share/dict/svenska";
  for (std::size_t i = 0; i < lines.size(); i += 10) {
    const std::string typed = Encoder::decode(lines[i]);
    const std::string p = transform_userword(typed).str();
    SCOPED_TRACE(typed + " -> " + Encoder::decode(p));
    EXPECT_FALSE(p.empty());
    EXPECT_EQ(p.find_first_of("xzABCDEFGHIJKLMNOPQRSTUVWXYZ\xE4\xE5\xE6\xE9\xC4\xC5\xD6"),
              std::string::npos);
    EXPECT_EQ(p.find("ck"), std::string::npos);
    EXPECT_EQ(std::adjacent_find(p.begin(), p.end()), p.end());
  }
}

TEST(SvSjTup, EveryEntry) {
  struct Case {
    const char* bytes;  // the current byte and up to three after it
    std::uint64_t pos;
    std::optional<std::uint64_t> len;
  };
  const Case cases[] = {
      {"ch", 5, 2},     {"ca", 0, kNone},
      {"jou", 0, 1},    {"jou", 1, kNone},  {"jo", 0, kNone},
      {"kio", 0, 2},    {"kio", 2, kNone},
      {"kj", 4, 2},
      {"ke", 0, 1},     {"ki", 0, 1},       {"ky", 0, 1},  {"k\xE4", 0, 1}, {"k\xF6", 0, 1},
      {"ke", 1, kNone}, {"ka", 0, kNone},   {"k\xE5", 0, kNone},
      {"sch", 3, 3},    {"sca", 3, 2},      {"sc", 3, 2},
      {"sh", 1, 2},     {"sj", 1, 2},
      {"skj", 2, 3},    {"ske", 2, 2},      {"sk\xF6", 2, 2}, {"ska", 0, kNone}, {"sk", 0, kNone},
      {"sske", 1, 3},   {"sska", 1, kNone},
      {"stj", 0, 3},    {"sta", 0, kNone},
      {"tion", 3, 2},   {"tion", 9, 2},     {"tion", 2, kNone}, {"tio", 3, kNone},
      {"tj", 0, 2},     {"ti", 0, kNone},
      {"a", 0, kNone},  {"x", 0, kNone},    {"7", 0, kNone}, {"", 0, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bytes) + " at " + std::to_string(c.pos));
    std::array<std::uint8_t, 6> w{};
    for (std::size_t i = 0; c.bytes[i] != 0; ++i) w[2 + i] = static_cast<std::uint8_t>(c.bytes[i]);
    EXPECT_EQ(match_sj_tup(w, c.pos), c.len);
    // The two bytes before the current one are never read.
    w[0] = 's';
    w[1] = 'k';
    EXPECT_EQ(match_sj_tup(w, c.pos), c.len);
  }
}

struct Pair {
  const char* typed;  // UTF-8, prepared by the test
  const char* word;   // UTF-8, as stored
  std::optional<std::uint64_t> cost;
};

void expect_costs(const Pair* begin, const Pair* end) {
  for (const Pair* p = begin; p != end; ++p) {
    SCOPED_TRACE(std::string(p->typed) + " / " + p->word);
    EXPECT_EQ(show(cost(p->typed, p->word)), show(p->cost));
  }
}

// The examples given with the rule set, and those of the word-list searches
// that use it.
TEST(SvDistance, DocumentedExamples) {
  const Pair pairs[] = {
      {"Sjukhus", "sjukhus", 0},
      {"sukhus", "sjukhus", 4},  // 62 takes u/j, 78 drops the list's u
      {"akseptera", "acceptera", 0},
      {"taxi", "taxi", 0},
      {"Zebra", "zebra", 0},
      {"sebra", "zebra", 0},
      {"hel", "hej", 5},
      {"hwj", "hej", 2},
      {"bod", "bord", 1},
      {"jur", "djur", 0},
      {"jöra", "göra", 0},
      {"hej", "hejs", 3},
      {"hej", "hejsan", 4},
      {"gata", "gatan", 3},
      {"h3j", "hej", kNone},
      {"hejs", "hej", 4},
      {"hejsan", "hej", kNone},
      {"kul", "kull", 0},
      {"fotbol", "fotboll", 0},
      {"7", "sju", 2},
      {"Ett", "ett", 0},
      {"bill", "bil", 0},
      {"hej", "", kNone},
      {"", "hus", 4},
      {"", "", 0},
      // Word-list searches: spelt as typed, in any case of the list word.
      {"hejsan", "hejsan", 0},
      {"flicka", "flicka", 0},
      {"sjukhus", "Sjukhus", 0},
      {"båt", "BÅT", 0},
      {"日本", "hus", 4},  // empty after preparation
      {"日本", "", 0},
  };
  expect_costs(std::begin(pairs), std::end(pairs));
}

// One or more pairs per family of rows, each computed by hand from the table;
// the comment names the rows that give the cost.
TEST(SvDistance, EachFamilyOfRows) {
  const Pair pairs[] = {
      // Same bytes and simple variants (1-8).
      {"asent", "accent", 0},  // 2
      {"idé", "idé", 0},       // prepared "ide": 5
      {"lera", "lära", 0},     // 5
      {"bot", "båt", 0},       // 6
      {"wals", "vals", 0},     // 7
      {"pitsa", "pizza", 0},   // 17, then 8 takes the second z
      {"pizza", "pizza", 0},   // prepared "pisa": 22, 8
      {"bod", "bordd", 1},     // 54, 8
      // Free or cheap spellings chosen by the typed byte (9-22).
      {"silt", "sylt", 1},       // 9
      {"ciens", "science", 2},   // 10, 18, 78
      {"jul", "hjul", 0},        // 11
      {"maj", "mai", 1},         // 12
      {"jest", "gest", 0},       // 13
      {"flika", "flicka", 0},    // 14
      {"kjej", "tjej", 0},       // prepared "7ej": 16
      {"shugo", "tjugo", 0},     // 16
      {"stjärna", "stjärna", 0}, // 16 (stj), 5
      {"dusch", "dusch", 0},     // 16 (sch)
      {"Kiosk", "kiosk", 0},     // 16 (kio at the start)
      {"kök", "kök", 0},         // 16 (k before a front vowel at the start)
      {"station", "station", 0}, // 16 (tion from index 3)
      {"stasjon", "station", 0},
      {"nasjon", "nation", kNone},  // "tion" at index 2 is no sj-sound
      {"sentrum", "centrum", 0},  // 18
      {"sirkel", "cirkel", 0},    // 19
      {"sykel", "cykel", 0},      // 20
      {"sykolog", "psykolog", 0}, // 21
      // Vowel groups, clusters and silent letters (23-45).
      {"atomat", "automat", 2},  // 23
      {"jornal", "journal", 0},  // 24
      {"boa", "buo", 2},         // 25
      {"tar", "tour", 2},        // 26
      {"anda", "enda", 2},       // 27
      {"shenre", "genre", 2},    // 28
      {"kosj", "kors", 2},       // 29
      {"lapt", "labbt", 2},      // 30
      {"paskon", "passion", 2},  // 3, 31
      {"bykt", "byggt", 2},      // 32
      {"bykt", "bygt", 2},       // 33
      {"kors", "kosj", 2},       // 34
      {"haft", "havt", 2},       // 35
      {"hafs", "havs", 2},       // 36
      {"gos", "gods", 1},        // 37
      {"amb", "andb", 2},        // 38
      {"amb", "anb", 2},         // 39
      {"mangnet", "magnet", 2},  // 40
      {"last", "laskt", 1},      // 41
      {"han", "hand", 2},        // 42
      {"bangk", "bank", 1},      // 43
      {"ringa", "rina", 2},      // 44
      {"hand", "han", 2},        // 45
      // Chosen by the list byte (46-72).
      {"pasient", "patient", 2},  // 46
      {"lm", "läm", 2},           // 47
      {"ln", "län", 2},           // 48
      {"ksempel", "exempel", 2},  // 49
      {"nkel", "enkel", 2},       // 50
      {"leva", "elva", 2},        // 51
      {"lva", "elva", 2},         // 52
      {"mil", "emil", 2},         // 53
      {"dej", "dig", 2},          // 55
      {"pejon", "pion", 2},       // 56
      {"peon", "pion", 2},        // 57
      {"hjej", "hej", 2},         // 59
      {"ideje", "idee", 2},       // 3, 60
      {"soklad", "choklad", 2},   // 61
      {"skola", "schola", 6},     // 62 (typed k waits), then 80
      {"kafe", "café", 2},        // 63, 5
      {"cort", "kort", 2},        // 64
      {"tomas", "thomas", 2},     // 65
      {"ceder", "seder", 2},      // 66
      {"hos", "hus", 3},          // 67
      {"bel", "bal", 3},          // 68
      {"ben", "bien", 1},         // 69
      {"bil", "bel", 2},          // 70
      {"asja", "ackha", 4},       // 72
      // Deletion from the list word (73-79).
      {"tshirt", "t-shirt", 0},  // 73 (hyphen), 16
      {"ikväll", "i kväll", 0},  // 73 (space)
      {"tex", "t.ex", 0},        // 73 (full stop), 15
      {"mane", "mange", 1},      // 74
      {"färdi", "färdig", 1},    // 75
      {"färdit", "färdigt", 1},  // 76
      {"tyck", "tryck", 2},      // 77, 14
      {"h", "ha", 2},            // 78
      {"h", "hb", 3},            // 79
      // Insertion and exchange (80-86).
      {"hkej", "hej", 4},       // 80
      {"motern", "motorn", 1},  // 81
      {"moter", "motor", 1},    // 81, end of both words
      {"gämför", "jämför", 1},  // 82
      {"bagar", "bajar", 2},    // 83
      {"gul", "jul", 4},        // 84
      {"hwj", "hej", 2},        // 85
      {"hel", "hej", 5},        // 86
      {"hab", "hcd", kNone},    // no deletion, insertion or exchange fits
  };
  expect_costs(std::begin(pairs), std::end(pairs));
}

// Pairs where two rows could apply: the earlier row decides.
TEST(SvDistance, EarlierRowWins) {
  const Pair pairs[] = {
      {"akseptera", "acceptera", 0},  // 1 before 63 (k/c)
      {"tor", "tour", 0},             // 4, then 24, before 26
      {"sang", "sand", 4},            // 42 (list d) before 44 (typed g), then 44
      {"marj", "marig", 4},           // 12 before 58, then 79
      {"h", "ha", 2},                 // 78 before 79
      {"", "a", 4},                   // deletion needs a typed byte before: none, +4
      {"leva", "elva", 2},            // 51 before 52
      {"ben", "bien", 1},             // 69 before 70
      {"gämför", "jämför", 1},        // 82 before 83
      {"bagar", "bajar", 2},          // 83 before 84
      {"hwj", "hej", 2},              // 85 before 86
  };
  expect_costs(std::begin(pairs), std::end(pairs));
}

// Single steps, for rows that no prepared typed word reaches and for the
// choice between two rows at one position.
TEST(SvRules, SingleSteps) {
  struct Case {
    std::string typed;  // as the walk sees it (already prepared or not)
    std::uint64_t typed_pos;
    std::string word;   // lower-cased list word
    std::uint64_t word_pos;
    const char* label;  // nullptr: no rule
    std::uint64_t typed_advance, dict_advance, cost;
  };
  const Case cases[] = {
      {"arj", 2, "arig", 2, "9b", 1, 1, 1},        // 12 shadows 58 ("62")
      {"7", 0, "stjerna", 0, "sj-ljudet", 1, 3, 0},
      {"\xE4", 0, "a", 0, "61", 1, 1, 3},          // 71: an unprepared typed ä
      {"7a", 0, "ckha", 0, "61b", 1, 3, 4},        // 72
      {"sk", 1, "schola", 1, "sukhus", 0, 2, 2},   // 62, typed k waits
      {"su", 1, "sjukhus", 1, "sukhus", 1, 1, 2},  // 62
      {"ab", 1, "ac", 1, "XCH", 1, 1, 5},          // b and c are two keys apart
      {"ab", 2, "acd", 1, nullptr, 0, 0, 0},       // typed used up, two list bytes left
      {"abc", 1, "a", 1, nullptr, 0, 0, 0},        // list used up, c is not the list's end
      {"abc", 1, "axy", 1, nullptr, 0, 0, 0},      // next bytes differ as well
      {"a3c", 1, "aec", 1, nullptr, 0, 0, 0},      // a digit is never exchanged
      {"a7c", 1, "aec", 1, nullptr, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + "@" + std::to_string(c.typed_pos) + " / " + c.word + "@" +
                 std::to_string(c.word_pos));
    State s;
    s.typed = c.typed;
    s.word = c.word;
    s.typed_pos = c.typed_pos;
    s.word_pos = c.word_pos;
    const std::optional<RuleMatch> m = match_rules(s);
    if (c.label == nullptr) {
      EXPECT_FALSE(m.has_value()) << (m ? m->label : "");
      continue;
    }
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->label, std::string_view(c.label));
    EXPECT_EQ(m->typed_advance, c.typed_advance);
    EXPECT_EQ(m->dict_advance, c.dict_advance);
    EXPECT_EQ(m->cost, c.cost);
  }
}

}  // namespace
}  // namespace wordloom::fuzzer::sv
