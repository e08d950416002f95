// The engine's candidate list, driven directly: each case gives the list
// before, one newcomer and the list after.
//
// Lists are written as space-separated entries "word:rank[flags]" with the
// prefix "~" for a phonetic guess (fuzzy) and "*" for a magnet; flag "d" is
// `differs`. An entry written in the list before is placed as it stands; the
// newcomer goes through add_candidate.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "wordloom/src/tokenizer.h"
#include "zeph/src/candvec.h"

namespace {

using wordloom::Token;
using wordloom::TokenType;
using zeph::CandidateConcrete;
using zeph::Candvec;

// The "~" prefix is tested before "*", so "~*x:1" parses but "*~x:1" leaves '~' in the word. rfind
// lets a word contain ':'. The digits after the colon give the rank, and the only flag recognized
// after them is 'd'. For example, "~hal:2d" gives fuzzy "hal", rank 2, differs.
CandidateConcrete parse_entry(std::string e) {
  CandidateConcrete c;
  if (e[0] == '~') {
    c.fuzzy = 1;
    e.erase(0, 1);
  }
  if (e[0] == '*') {
    c.magnet = 1;
    e.erase(0, 1);
  }
  const std::size_t colon = e.rfind(':');
  c.word = e.substr(0, colon);
  std::size_t end = colon + 1;
  while (end < e.size() && std::isdigit(static_cast<unsigned char>(e[end]))) ++end;
  c.rank = std::stoull(e.substr(colon + 1, end - colon - 1));
  for (const char f : e.substr(end)) {
    if (f == 'd') c.differs = 1;
  }
  return c;
}

// Entries are split at white space, so an empty text gives an empty list.
std::vector<CandidateConcrete> parse_list(const std::string& text) {
  std::vector<CandidateConcrete> out;
  std::istringstream in(text);
  std::string e;
  while (in >> e) out.push_back(parse_entry(e));
  return out;
}

// Writes back only what the table can express (fuzzy, magnet, word, rank, differs), so the
// comparison ignores every other field.
std::string show(const std::vector<CandidateConcrete>& list) {
  std::string out;
  for (const CandidateConcrete& c : list) {
    if (!out.empty()) out += ' ';
    if (c.fuzzy) out += '~';
    if (c.magnet) out += '*';
    out += c.word + ':' + std::to_string(c.rank);
    if (c.differs) out += 'd';
  }
  return out;
}

// `limit` and the language 1 go to the Candvec, while `typed`, `kind` and `sentence_start` go to
// the token. Rows leave the last two at a mid-sentence Word.
struct Case {
  const char* name;
  const char* typed;
  std::uint64_t limit;
  const char* before;
  const char* newcomer;
  const char* after;
  bool sentence_start = false;
  TokenType kind = TokenType::Word;
};

// The entries in `before` are pushed raw, so they must already be in list order with their flags
// written as add_candidate would leave them. Only the newcomer shows effects such as case changes,
// `differs` and the replacement of a duplicate.
const Case kCases[] = {
    // Order: not phonetic first, then rank, then lower case before
    // capitalized, then the earlier arrival.
    {"after a better one", "hel", 5, "hel:0", "hello:5", "hel:0 hello:5"},
    {"before a worse one", "hel", 5, "hel:0 help:5", "hello:1", "hel:0 hello:1 help:5"},
    {"before every guess", "hel", 5, "hel:0 ~hal:2d", "hello:6", "hel:0 hello:6 ~hal:2d"},
    {"guess after guess of lower cost", "hel", 5, "hel:0 ~hal:2d", "~hul:3", "hel:0 ~hal:2d ~hul:3d"},
    {"lower case before capitalized", "pa", 5, "pa:0 Paris:3d", "pact:3", "pa:0 pact:3 Paris:3d"},
    {"capitalized after lower case", "pa", 5, "pa:0 pact:3", "Paris:3", "pa:0 pact:3 Paris:3d"},
    {"earlier arrival stays first", "pa", 5, "pa:0 pact:3", "pal:3", "pa:0 pact:3 pal:3"},

    // Case adaptation to the typed text (never of the first candidate).
    {"capitalized typing", "Hel", 5, "Hel:0", "hello:5", "Hel:0 Hello:5"},
    {"capital typing", "HEL", 5, "HEL:0", "hello:5", "HEL:0 HELLO:5"},
    {"capital typing, full mapping", "STR", 5, "STR:0", "straße:5", "STR:0 STRASSE:5"},
    {"capital typing keeps capitals", "HEL", 5, "HEL:0", "HELP:5", "HEL:0 HELP:5"},
    {"sentence start", "hel", 5, "hel:0", "hello:5", "hel:0 Hello:5d", true},
    {"mid-sentence lower case", "hel", 5, "hel:0", "Hello:5", "hel:0 Hello:5d"},
    {"capitalized typing keeps capitals", "Us", 5, "Us:0", "USA:1", "Us:0 USA:1d"},
    {"first candidate keeps its case", "Hel", 5, "", "hello:0", "hello:0d"},
    {"first after a space at a sentence start", "", 5, "", "the:0", "The:0", true, TokenType::Space},
    {"space without a sentence start", "", 5, "", "the:0", "the:0", false, TokenType::Space},
    {"mixed typing changes nothing", "hEl", 5, "hEl:0", "hello:5", "hEl:0 hello:5d"},

    // Apostrophes become U+2019; `differs` compares with the typed text.
    {"apostrophe", "don", 5, "don:0", "don't:5", "don:0 don\u2019t:5"},
    {"acute accent", "don", 5, "don:0", "don\u00b4t:5", "don:0 don\u2019t:5"},
    {"typed plain apostrophe differs", "don'", 5, "don':0", "don't:5", "don':0 don\u2019t:5d"},
    {"not beginning with the typed text", "hel", 5, "hel:0", "halo:5", "hel:0 halo:5d"},

    // The same word again: kept only when better, then in its better place.
    {"better duplicate replaces", "x", 5, "x:0 a:5d", "a:2", "x:0 a:2d"},
    {"worse duplicate is dropped", "x", 5, "x:0 a:2d", "a:5", "x:0 a:2d"},
    {"equal duplicate is dropped", "x", 5, "x:0 a:2d", "a:2", "x:0 a:2d"},
    {"better duplicate moves up", "x", 5, "x:0 a:2d b:3d", "b:1", "x:0 b:1d a:2d"},
    {"exact replaces a guess", "x", 5, "x:0 ~a:3d", "a:6", "x:0 a:6d"},
    {"guess never replaces an exact one", "x", 5, "x:0 a:6d", "~a:5", "x:0 a:6d"},

    // A phonetic match (rank below 4) of a word listed no better is exact.
    {"guess made exact", "x", 5, "x:0 b:2d a:5d", "~a:3", "x:0 a:0d b:2d"},
    {"cost 4 is not made exact", "x", 5, "x:0 a:5d", "~a:4", "x:0 a:5d"},
    {"listed better: dropped", "x", 5, "x:0 a:2d", "~a:3", "x:0 a:2d"},
    {"nothing to match in an empty list", "x", 5, "", "~a:3", "~a:3d"},

    // Limit 3, capacity 5.
    {"past the limit: dropped", "a", 3, "a:0 b:1d c:2d", "d:3", "a:0 b:1d c:2d"},
    {"within the limit pushes the third out", "a", 3, "a:0 b:1d c:2d", "d:0", "a:0 d:0d b:1d"},
    {"guesses fill the places past the limit", "a", 3, "a:0 b:1d c:2d", "~d:3", "a:0 b:1d c:2d ~d:3d"},
    {"guess within a full list drops the last", "a", 3, "a:0 b:1d c:2d ~d:3d ~e:4d", "~f:2",
     "a:0 b:1d c:2d ~f:2d ~d:3d"},
    {"guess after every entry of a full list: dropped", "a", 3, "a:0 b:1d c:2d ~d:3d ~e:4d", "~f:5",
     "a:0 b:1d c:2d ~d:3d ~e:4d"},
    {"guess at the limit stays", "a", 3, "a:0 ~b:2d ~c:3d", "d:1", "a:0 d:1d ~b:2d ~c:3d"},
    {"pushed out below capacity", "a", 3, "a:0 b:1d c:2d ~d:3d ~e:4d", "x:0", "a:0 x:0d b:1d ~d:3d ~e:4d"},

    // Magnets go right behind the typed word.
    {"magnet behind the typed word", "hel", 5, "hel:0 hello:5", "*help:0", "hel:0 *help:0 hello:5"},
    {"magnet in an empty list", "hel", 5, "", "*help:0", "*help:0"},
    {"magnet with limit 1: dropped", "hel", 1, "hel:0", "*help:0", "hel:0"},
    {"magnet pushes the third out", "hel", 3, "hel:0 a:0d b:1d", "*m:0", "hel:0 *m:0d a:0d"},
};

// Language 1 is the code the autocorrect table calls kEn. One Candvec per row, so rows cannot
// affect each other.
TEST(Candvec, AddCandidate) {
  for (const Case& c : kCases) {
    const Token token{c.typed, c.kind, true, c.sentence_start};
    Candvec list(token, c.limit, 1);
    for (CandidateConcrete& e : parse_list(c.before)) list.candidates().push_back(std::move(e));
    list.add_candidate(parse_entry(c.newcomer));
    EXPECT_EQ(show(list.candidates()), c.after) << c.name;
    // Checked after every row: no insertion may leave more entries than the capacity.
    EXPECT_LE(list.size(), list.capacity()) << c.name;
  }
}

// "för" takes 4 bytes in UTF-8 but is 3 characters. An unset replace length becomes 3, counted in
// characters, while the join's explicit 9 is kept.
TEST(Candvec, ReplaceLengthDefaultsToTheTypedCharacters) {
  const Token token{"f\u00f6r", TokenType::Word, true, false};
  Candvec list(token, 10, 0);
  CandidateConcrete typed;
  typed.word = "f\u00f6r";
  list.add_candidate(typed);
  CandidateConcrete join;
  join.word = "f\u00f6rresten";
  join.replace_len = 9;
  list.add_candidate(join);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.candidates()[0].replace_len, 3u);
  EXPECT_EQ(list.candidates()[1].replace_len, 9u);
}

// The strings are built with explicit lengths because a literal would end at the NUL. Both words
// holding a NUL are dropped. "qalpha" starts with the typed "qal", so it shows no 'd'.
TEST(Candvec, WordWithNulIsDiscarded) {
  const Token token{"qal", TokenType::Word, true, false};
  Candvec list(token, 10, 0);
  for (const std::string& word : {std::string("qal\0pha", 7), std::string("\0", 1), std::string("qalpha")}) {
    CandidateConcrete c;
    c.word = word;
    list.add_candidate(c);
  }
  EXPECT_EQ(show(list.candidates()), "qalpha:0");
}

// The limit is clamped to 10 and the capacity becomes 12, two above the limit, as with limit 3 and
// capacity 5 in the table.
TEST(Candvec, LimitAboveTenCountsAsTen) {
  const Token token{"a", TokenType::Word, true, false};
  Candvec list(token, 25, 0);
  EXPECT_EQ(list.limit(), 10u);
  EXPECT_EQ(list.capacity(), 12u);
  // Non-phonetic candidates stop at the limit, guesses at the capacity; the
  // storage never grows.
  const auto* storage = list.candidates().data();
  // Trace: a0 to a9 are non-phonetic with rank 1 and fill the limit of 10. Of the guesses, a10 and
  // a11 take the two places left before the capacity. a12 onward rank no better and arrive later,
  // so they are dropped, which leaves 12 entries.
  for (int i = 0; i < 20; ++i) {
    CandidateConcrete c;
    c.word = "a";
    c.word += std::to_string(i);
    c.rank = 1;
    c.fuzzy = i >= 10 ? 1 : 0;
    list.add_candidate(c);
  }
  EXPECT_EQ(list.size(), 12u);
  EXPECT_EQ(list.candidates()[9].word, "a9");
  EXPECT_EQ(list.candidates()[11].word, "a11");
  EXPECT_EQ(list.candidates().data(), storage);
}

}  // namespace
