// The choice of the automatic correction on hand-built candidate lists.
#include "zeph/src/autocorrect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zeph/src/candvec.h"

namespace zeph {
namespace {

using wordloom::Token;
using wordloom::TokenType;

// Language codes handed to the Candvec constructor; kSv, kEn and kDe are the codes whose rows the
// table tells apart, and kNone in `promoted` means the list must come out unchanged.
constexpr std::uint8_t kSv = 0;
constexpr std::uint8_t kEn = 1;
constexpr std::uint8_t kDe = 3;
constexpr int kNone = -1;

// One candidate after the typed word, copied field by field into a CandidateConcrete by the test;
// `autocorrect` set marks an entry already chosen as the correction.
struct Entry {
  std::string word;
  std::uint64_t rank = 0;
  bool fuzzy = false;
  std::uint32_t level = 0;
  std::uint8_t wordlist = 0;
  bool autocorrect = false;
};

// Shorthands. `exact` makes a non-phonetic rank-0 entry with a list type, `guess` makes a phonetic
// (fuzzy) entry with rank and level, and `ranked` makes a non-phonetic entry with a rank; none of
// them sets `autocorrect`.
Entry exact(std::string w, std::uint8_t wordlist = 0) { return {std::move(w), 0, false, 0, wordlist}; }
Entry guess(std::string w, std::uint64_t rank, std::uint32_t level = 0) { return {std::move(w), rank, true, level}; }
Entry ranked(std::string w, std::uint64_t rank) { return {std::move(w), rank, false}; }

// One row. `typed` and `sentence_start` go into the token, `lang` goes to the list, and `enabled`
// goes to apply_autocorrection. `promoted` counts the typed word as index 0, so rest[0] is index
// 1.
struct Case {
  const char* name;
  std::string typed;  // the typed token's text; entry 0 is this word
  bool sentence_start;
  std::uint8_t lang;
  std::uint8_t typed_list;  // list type of entry 0
  std::vector<Entry> rest;  // entries 1 ...
  int promoted;             // index into the whole list before promotion, or kNone
  bool enabled = true;
};

// "’" as UTF-8.
const std::string q = "\xE2\x80\x99";

// The words before each rank row give its A (rank rA) and B (rank rB) by position: A is rest[0]
// and B is rest[1]. In "A further down moves to index 1", receive is whole-list index 3 behind two
// non-phonetic entries of rank 5 and 6, and it is expected at index 1.
const Case kCases[] = {
    // Preconditions.
    {"disabled", "recieve", false, kEn, 0, {guess("receive", 1)}, kNone, false},
    {"only the typed word", "recieve", false, kEn, 0, {}, kNone},
    {"index 1 already a correction", "teh", false, kEn, 0, {{"the", 0, false, 0, 1, true}, guess("tea", 1)}, kNone},
    {"typed in capitals", "RECIEVE", false, kEn, 0, {guess("RECEIVE", 1)}, kNone},
    {"typed with a tripled letter", "recieeeve", false, kEn, 0, {guess("receive", 1)}, kNone},
    // A tripled letter written with a combining mark is tripled too.
    {"tripled accented letter, en", "client\u00E8\u00E8\u00E8le", false, kEn, 0, {guess("client\u00E8le", 1)}, kNone},
    {"tripled accented letter, en, marks", "cliente\u0300e\u0300e\u0300le", false, kEn, 0,
     {guess("client\u00E8le", 1)}, kNone},
    {"tripled accented letter, sv", "sm\u00F6\u00F6\u00F6r", false, kSv, 0, {guess("sm\u00F6r", 1)}, kNone},
    {"tripled accented letter, sv, marks", "smo\u0308o\u0308o\u0308r", false, kSv, 0, {guess("sm\u00F6r", 1)}, kNone},
    {"tripled accented letter, de", "sch\u00F6\u00F6\u00F6n", false, kDe, 0, {guess("sch\u00F6n", 1)}, kNone},
    {"tripled accented letter, de, marks", "scho\u0308o\u0308o\u0308n", false, kDe, 0,
     {guess("sch\u00F6n", 1)}, kNone},
    {"known word mid-sentence", "form", false, kEn, 1, {guess("from", 1)}, kNone},
    {"known lower-case word at a sentence start", "form", true, kEn, 1, {guess("from", 1)}, 1},
    {"known capitalized word at a sentence start", "Form", true, kEn, 1, {guess("From", 1)}, kNone},
    {"unknown word mid-sentence", "recieve", false, kEn, 0, {guess("receive", 1)}, 1},
    // Choice of A.
    {"nothing qualifies", "recieve", false, kEn, 0, {ranked("recieved", 5), ranked("recieves", 7)}, kNone},
    {"A further down moves to index 1", "recieve", false, kEn, 0,
     {ranked("recieved", 5), ranked("recieves", 6), guess("receive", 2)}, 3},
    // Check 3: typed words of two characters.
    {"two characters, phonetic A", "ot", false, kEn, 0, {guess("it", 1)}, kNone},
    {"two characters, exact A", "ot", false, kEn, 0, {exact("oat")}, 1},
    // Check 4.
    {"A ends with a full stop", "etc", false, kEn, 0, {exact("etc.")}, kNone},
    // Check 5: short guesses.
    {"short guess of level 3", "hous", false, kEn, 0, {guess("house", 1, 3)}, kNone},
    {"short guess capitalized for lower case", "pari", false, kEn, 0, {guess("Paris", 1)}, kNone},
    {"six letters capitalized for lower case", "londan", false, kEn, 0, {guess("London", 1)}, 1},
    {"short exact candidate of level 3", "hous", false, kEn, 0, {{"house", 0, false, 3}}, 1},
    // Without B.
    {"alone, rank 5", "recieve", false, kEn, 0, {guess("receive", 5)}, 1},
    {"alone, rank 6", "recieve", false, kEn, 0, {guess("receive", 6)}, kNone},
    // Rank 0 rows.
    {"rA 0, rB not 0: general", "abc", false, kSv, 0, {exact("abcd"), guess("abce", 1)}, 1},
    {"rA 0, rB 0, longer: general", "abc", false, kSv, 0, {exact("abc"), exact("abcde")}, 1},
    {"rA 0, rB 0, capital: general", "abc", false, kSv, 0, {exact("Abc"), exact("abd")}, 1},
    {"rA 0, rB 0, neither: stop", "abc", false, kSv, 0, {exact("abd"), exact("abe")}, kNone},
    // General rule in Swedish needs rA + 3 <= the shorter length; elsewhere not.
    {"rA 1, rB 3, sv, shorter has 3", "kat", false, kSv, 0, {guess("katt", 1), guess("kaj", 3)}, kNone},
    {"rA 1, rB 3, sv, shorter has 4", "kat", false, kSv, 0, {guess("katt", 1), guess("kant", 3)}, 1},
    {"rA 1, rB 3, de, shorter has 3", "kat", false, kDe, 0, {guess("katt", 1), guess("kaj", 3)}, 1},
    // Rank 1 and 2 rows that fall to the English rule.
    {"rA 1, rB 2, en: rank 1 ahead", "kat", false, kEn, 0, {guess("kart", 1), guess("kit", 2)}, 1},
    {"rA 1, rB 2, sv: stop", "kat", false, kSv, 0, {guess("katt", 1), guess("kant", 2)}, kNone},
    {"rA 2, rB 4: general", "recieve", false, kDe, 0, {guess("receive", 2), guess("relieve", 4)}, 1},
    {"rA 2, rB 3, en, B is A with an apostrophe", "recieve", false, kEn, 0,
     {guess("receive", 2), guess("receiv" + q + "e", 3)}, 1},
    {"rA 2, rB 3, en, B another word", "recieve", false, kEn, 0,
     {guess("receive", 2), guess("relieve", 3)}, kNone},
    {"rA 2, rB 3, de: stop", "recieve", false, kDe, 0, {guess("receive", 2), guess("relieve", 3)}, kNone},
    // Rank 3 and more: English only.
    {"rA 3, rB 4, en, apostrophe, shorter has 6", "wouldnt", false, kEn, 0,
     {guess("wouldn", 3), guess("would" + q + "n", 4)}, 1},
    {"rA 3, rB 4, en, apostrophe, shorter has 5", "coudnt", false, kEn, 0,
     {guess("could", 3), guess("coul" + q + "d", 4)}, kNone},
    {"rA 3, rB 5, en", "acomodate", false, kEn, 0,
     {guess("accommodate", 3), guess("accolade", 5)}, 1},
    {"rA 3, rB 5, sv: stop", "acomodate", false, kSv, 0,
     {guess("accommodate", 3), guess("accolade", 5)}, kNone},
};

// Value-parameterized fixture with no state of its own; each row of kCases becomes one test.
class AutocorrectTable : public testing::TestWithParam<Case> {};

// The list is filled through candidates() and not through add_candidate, so the entries keep the
// order, case and ranks written in the row. The typed word sits at index 0, as
// apply_autocorrection expects.
TEST_P(AutocorrectTable, PromotesTheExpectedEntry) {
  const Case& c = GetParam();
  Token token{c.typed, TokenType::Word, false, c.sentence_start};
  Candvec list(token, 10, c.lang);
  std::vector<CandidateConcrete>& entries = list.candidates();
  // The typed entry gets only its word and list type; it stays non-phonetic with rank 0.
  CandidateConcrete typed;
  typed.word = c.typed;
  typed.wordlist = c.typed_list;
  entries.push_back(typed);
  for (const Entry& e : c.rest) {
    CandidateConcrete cc;
    cc.word = e.word;
    cc.rank = e.rank;
    cc.fuzzy = e.fuzzy ? 1 : 0;
    cc.level = e.level;
    cc.wordlist = e.wordlist;
    cc.autocorrect = e.autocorrect ? 1 : 0;
    entries.push_back(cc);
  }
  // Copy taken before the call, so that the expected list can be derived from the untouched input.
  const std::vector<CandidateConcrete> before = entries;

  apply_autocorrection(list, c.enabled);

  // Promotion moves the entry at `promoted` to index 1 with `autocorrect` set and keeps everything
  // else in order. For [recieve, recieved, recieves, receive] with promoted 3, this gives
  // [recieve, receive, recieved, recieves].
  std::vector<CandidateConcrete> expected = before;
  if (c.promoted != kNone) {
    const auto a = static_cast<std::size_t>(c.promoted);
    CandidateConcrete moved = expected[a];
    moved.autocorrect = 1;
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(a));
    expected.insert(expected.begin() + 1, moved);
  }
  // Only word, autocorrect flag and rank are compared, so changes to fuzzy, level or list type by
  // the call would go unnoticed.
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].word, expected[i].word) << "index " << i;
    EXPECT_EQ(entries[i].autocorrect, expected[i].autocorrect) << "index " << i;
    EXPECT_EQ(entries[i].rank, expected[i].rank) << "index " << i;
  }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
// For example, "alone, rank 5" becomes "alone__rank_5". Two rows whose names map to the same
// string would clash, because gtest requires distinct parameter names.
INSTANTIATE_TEST_SUITE_P(Cases, AutocorrectTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; ++p) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace zeph
