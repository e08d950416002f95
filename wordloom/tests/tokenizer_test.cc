#include "wordloom/src/tokenizer.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace wordloom {
namespace {

using T = TokenType;

Dfa Build(const char* pattern) {
  Result<Dfa> d = build_dfa(pattern);
  EXPECT_TRUE(d.ok()) << pattern << ": " << (d.ok() ? "" : d.error());
  return d.ok() ? std::move(d).value() : Dfa();
}

// Tokens as (text, type) pairs, for comparing whole results.
std::vector<std::pair<std::string, int>> Pairs(const std::vector<Token>& tokens) {
  std::vector<std::pair<std::string, int>> out;
  for (const Token& t : tokens) out.emplace_back(std::string(t.text), t.kind.to_u8());
  return out;
}

// ---------------------------------------------------------------------------
// The matcher: whole match, still live, dead; leftmost-first preference.

TEST(PotentiallyMatches, AnswersOfTheAnchoredLeftmostFirstAutomaton) {
  struct Case {
    const char* pattern;
    const char* text;
    MatchAnswer want;
  };
  const Case cases[] = {
      {"abc", "", kLive},  // the empty text is always live
      {"abc", "ab", kLive},
      {"abc", "abc", kMatch},
      {"abc", "abcd", kDead},
      {"abc", "x", kDead},
      {"abc", "xabc", kDead},  // anchored at the start
      {"a+", "aaa", kMatch},   // partial wins under PARTIAL_HARD; the plain match reaches the end
      {"a(bc)?", "ab", kLive},
      {"a(bc)?", "abc", kMatch},
      {"a(bc)?", "abd", kDead},
      // "ab" matched first, so the lower-priority "abcd" branch is dropped:
      // a text only that branch could complete is dead, not live or a match.
      {"ab|abcd", "ab", kMatch},
      {"ab|abcd", "abc", kDead},
      {"ab|abcd", "abcd", kDead},
      {"a|ab", "ab", kDead},
      // The higher-priority branch is still live when the lower one matches.
      {"ab|a", "a", kMatch},
      {"ab|a", "ab", kMatch},
      {"abcd|ab", "abc", kLive},
      // A lazy loop prefers to stop: once it has matched, going on is dropped.
      {"a+?", "a", kMatch},
      {"a+?", "aa", kDead},
      // "." is anything but a line feed.
      {".b", "\rb", kMatch},
      {".b", "\nb", kDead},
      // Characters, not bytes: "é" is one character of two bytes.
      {"[a-z\\x{C0}-\\x{FF}]{2}", "\xC3\xA9", kLive},
      {"[a-z\\x{C0}-\\x{FF}]{2}", "\xC3\xA9x", kMatch},
      {"abc", "a\xC3", kDead},  // ill-formed UTF-8 never matches
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on \"" + c.text + "\"");
    const Dfa d = Build(c.pattern);
    EXPECT_EQ(potentially_matches(d, c.text), c.want);
  }
}

TEST(PotentiallyMatches, MalformedPatternIsAnErrorAndAnEmptyDfaIsDead) {
  const Result<Dfa> bad = build_dfa("a(b");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("offset"), std::string::npos);
  const Dfa none;
  EXPECT_EQ(potentially_matches(none, "a"), kDead);
  EXPECT_EQ(potentially_matches(none, ""), kLive);
}

TEST(Patterns, AllCompileAndTheEmptyTextIsLive) {
  for (Pattern p : {Pattern::Alpha, Pattern::Day, Pattern::Number, Pattern::Email, Pattern::Url,
                    Pattern::Tld, Pattern::Initial, Pattern::Abbrev}) {
    SCOPED_TRACE(std::string(pattern_text(p)));
    EXPECT_TRUE(pattern_dfa(p).ok());
    if (Dfa::jit_available()) {
      EXPECT_TRUE(pattern_dfa(p).jit_compiled());
    }
    EXPECT_EQ(potentially_matches(pattern_dfa(p), ""), kLive);
  }
}

TEST(Patterns, UrlHostAndPathRules) {
  struct Case {
    const char* text;
    MatchAnswer want;
  };
  const Case cases[] = {
      {"www.example.com", kMatch},
      {"https://example.org/a/b?x=1&y=2", kMatch},
      {"ftp:example.net", kMatch},
      {"example.com:8080", kMatch},
      {"example.com/path.", kLive},  // a path may not end with "."
      {"example.com/path)", kLive},
      {"example.com/a-b", kMatch},   // "-" after a range is a literal hyphen
      {"example.com/a$b", kMatch},
      {"example.com/#top", kMatch},  // "\#" is a literal "#", not a comment
      {"m.fl", kDead},               // one character before the first dot
      {"-ab.com", kDead},            // a host begins with a letter or digit
      {"ab.c", kLive},
      {"ab.cdefg", kLive},           // at most four letters, unless another label follows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(potentially_matches(pattern_dfa(Pattern::Url), c.text), c.want);
  }
}

TEST(Patterns, ConcurrentFirstUseGivesOneAnswer) {
  // Each test runs in its own process under ctest, so this is the first use.
  std::vector<std::thread> threads;
  std::vector<int> kinds(8, -1);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&kinds, i] { kinds[i] = T::classify("a@b.se", false).to_u8(); });
  }
  for (auto& t : threads) t.join();
  for (int k : kinds) EXPECT_EQ(k, T::Email);
}

// ---------------------------------------------------------------------------
// classify

TEST(Classify, WholeTokens) {
  struct Case {
    const char* text;
    T::Value want;
  };
  const Case cases[] = {
      {"", T::Space},        {"<s>", T::SentenceStart}, {"<S>", T::SentenceStart},
      {"0", T::Zero},        {"1", T::One},             {"7", T::Day},
      {"09", T::Day},        {"10", T::Day},            {"31", T::Day},
      {"32", T::Number},     {"00", T::Number},         {"-5", T::Number},
      {"1.5", T::Number},    {"1,000.50", T::Number},   {"a@b.se", T::Email},
      {"www.example.com", T::Url},  {"m.fl", T::Word},  {".com", T::Tld},
      {"3com", T::Tld},      // the first character of TLD is any character
      {"A.", T::Initial},    {"a.", T::Abbrev},         {"..", T::Ellipsis},
      {"....", T::Ellipsis}, {".....", T::Word},        {"!", T::Punctuation},
      {"\xC2\xA7", T::Punctuation},  // §
      {"\xC2\xBF", T::Punctuation},  // ¿
      {"\xC2\xB4", T::Word},         // ´ is not in the set
      {"'", T::Word},        {"`", T::Word},            {"-", T::Punctuation},
      {".", T::Punctuation}, {"hello", T::Word},        {"ab@cd", T::Word},
      {"a\xC3\x97" "b", T::Word},  // a×b: × lies in À-ÿ
      {"\xC3\x97", T::Word},         // × alone is a word too, ALPHA comes first
      {"caf\xC3\xA9", T::Word},
      {"\xE2\x80\x94", T::Punctuation},  // —
      {"\xE2\x80\x99", T::Word},         // ’ is the typographic apostrophe
      {"\xE2\x80\x94\xE2\x80\x94", T::Word},  // two marks are not one
      {"ab\xC3", T::Word},           // ill-formed: no pattern applies
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(T::classify(c.text, false), c.want);
  }
}

TEST(Classify, PartialTakesWhatATokenMayBecome) {
  struct Case {
    const char* text;
    T::Value whole;
    T::Value partial;
  };
  const Case cases[] = {
      {"0", T::Zero, T::Zero},
      {"1", T::One, T::One},
      {"3", T::Day, T::Day},
      {".", T::Punctuation, T::Tld},   // "." is a possible first character of TLD
      {"A.", T::Initial, T::Email},    // a possible start of an e-mail address
      {"ab@cd", T::Word, T::Email},
      {"ab.cd", T::Url, T::Email},     // EMAIL is checked before URL
      {"3com", T::Tld, T::Email},
      {"-", T::Punctuation, T::Number},
      {"12:30", T::Word, T::Word},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(T::classify(c.text, false), c.whole);
    EXPECT_EQ(T::classify(c.text, true), c.partial);
  }
}

TEST(TokenTypes, PlaceholdersAndValues) {
  EXPECT_EQ(T(T::SentenceStart).placeholder(), "<S>");
  EXPECT_EQ(T(T::Number).placeholder(), "<NUM>");
  EXPECT_EQ(T(T::Ellipsis).placeholder(), "<ELLIPSIS>");
  EXPECT_EQ(T(T::Punctuation).placeholder(), "");
  EXPECT_EQ(T::from_u8(13), T(T::Word));
  EXPECT_FALSE(T::from_u8(14).has_value());
}

TEST(PunctuationSet, Iso88591MarksThenUnicodePunctuationAndSymbols) {
  int latin1 = 0;
  for (std::int32_t cp = 0; cp <= 0xFF; ++cp) latin1 += is_punctuation(cp);
  EXPECT_EQ(latin1, 57);
  // Above ISO-8859-1 the set follows the general categories, with the one
  // exception of the apostrophe U+2019.
  int mismatches = 0;
  for (std::int32_t cp = 0x100; cp <= 0x10FFFF; ++cp) {
    const bool want = cp != 0x2019 && (U_GET_GC_MASK(cp) & (U_GC_P_MASK | U_GC_S_MASK)) != 0;
    mismatches += is_punctuation(cp) != want;
  }
  EXPECT_EQ(mismatches, 0);
  for (std::int32_t cp : {0x201C, 0x201D, 0x2018, 0x201A, 0x201E, 0x201F, 0x00AB, 0x2039, 0x203A,
                          0x2013, 0x2014, 0x2012, 0x2015, 0x2026, 0x2022, 0x20AC, 0x2192, 0x1F600}) {
    EXPECT_TRUE(is_punctuation(cp)) << std::hex << cp;
  }
  for (std::int32_t cp : {0x2019, 0x0142, 0x00B4, 0x0027, 0x002D, 0x002E, 0x0300, 0x4E2D, -1}) {
    EXPECT_FALSE(is_punctuation(cp)) << std::hex << cp;
  }
}

// ---------------------------------------------------------------------------
// split_substring

TEST(SplitSubstring, CutsPunctuationAndDots) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, int>> want;
  };
  const Case cases[] = {
      {"", {{"", T::Space}}},
      {"(hello),", {{"(", T::Punctuation}, {"hello", T::Word}, {")", T::Punctuation}, {",", T::Punctuation}}},
      {"Hi.", {{"Hi", T::Word}, {".", T::Punctuation}}},
      {"and/or", {{"and", T::Word}, {"/", T::Punctuation}, {"or", T::Word}}},
      {"a+b=c", {{"a", T::Word}, {"+", T::Punctuation}, {"b", T::Word}, {"=", T::Punctuation}, {"c", T::Word}}},
      {"a+=c", {{"a", T::Word}, {"+", T::Punctuation}, {"=", T::Punctuation}, {"c", T::Word}}},
      {"12.", {{"12", T::Day}, {".", T::Punctuation}}},
      {"...", {{"...", T::Ellipsis}}},
      {"A.", {{"A.", T::Initial}}},
      {"e.g.", {{"e.g", T::Word}, {".", T::Punctuation}}},
      {"wow!?..", {{"wow", T::Word}, {"!", T::Punctuation}, {"?", T::Punctuation}, {"..", T::Ellipsis}}},
      {".net", {{".net", T::Tld}}},
      {".hej", {{".", T::Punctuation}, {"hej", T::Word}}},
      {"\xC2\xBFQu\xC3\xA9?", {{"\xC2\xBF", T::Punctuation}, {"Qu\xC3\xA9", T::Word}, {"?", T::Punctuation}}},
      {"(12)", {{"(", T::Punctuation}, {"12", T::Day}, {")", T::Punctuation}}},
      {"x:12", {{"x", T::Word}, {":", T::Punctuation}, {"12", T::Day}}},
  };
  const Tokenizer tok;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<Token> got = tok.split_substring(c.text, false);
    EXPECT_EQ(Pairs(got), c.want);
    for (const Token& t : got) EXPECT_FALSE(t.literal || t.sentence_start);
  }
}

TEST(SplitSubstring, TypographicMarksComeOffWords) {
  // “ ” ‘ ‚ „ ‟ « » ‹ › – — ‒ ― … • € → and an emoji: split off before, after
  // and inside a word, as the ASCII marks are.
  const char* const marks[] = {
      "\u201C", "\u201D", "\u2018", "\u201A", "\u201E", "\u201F", "\u00AB", "\u00BB", "\u2039", "\u203A",
      "\u2013", "\u2014", "\u2012", "\u2015", "\u2026", "\u2022", "\u20AC", "\u2192", "\U0001F600",
  };
  const Tokenizer tok;
  using P = std::vector<std::pair<std::string, int>>;
  for (const std::string m : marks) {
    SCOPED_TRACE(m);
    EXPECT_EQ(Pairs(tok.split_substring(m + "hello", false)), (P{{m, T::Punctuation}, {"hello", T::Word}}));
    EXPECT_EQ(Pairs(tok.split_substring("hello" + m, false)), (P{{"hello", T::Word}, {m, T::Punctuation}}));
    EXPECT_EQ(Pairs(tok.split_substring("was" + m + "I", true)),
              (P{{"was", T::Word}, {m, T::Punctuation}, {"I", T::Word}}));
    EXPECT_EQ(Pairs(tok.split_substring(m, false)), (P{{m, T::Punctuation}}));
  }
  const struct {
    const char* text;
    P want;
  } cases[] = {
      {"don\u2019t", {{"don\u2019t", T::Word}}},  // the typographic apostrophe stays inside
      {"Tom\u2019s", {{"Tom\u2019s", T::Word}}},
      {"teachers\u2019", {{"teachers\u2019", T::Word}}},
      {"\u201Chello\u201D.", {{"\u201C", T::Punctuation}, {"hello", T::Word}, {"\u201D", T::Punctuation}, {".", T::Punctuation}}},
      {"\u201E\u00BBHallo\u00AB\u201C", {{"\u201E", T::Punctuation}, {"\u00BB", T::Punctuation}, {"Hallo", T::Word},
                                    {"\u00AB", T::Punctuation}, {"\u201C", T::Punctuation}}},
      {"Wait\u2026", {{"Wait", T::Word}, {"\u2026", T::Punctuation}}},
      {"\u201DArkiv\u201D-menyn", {{"\u201D", T::Punctuation}, {"Arkiv", T::Word}, {"\u201D", T::Punctuation}, {"-menyn", T::Word}}},
      {"well\u2013known", {{"well", T::Word}, {"\u2013", T::Punctuation}, {"known", T::Word}}},
      {"12\u201314", {{"12", T::Day}, {"\u2013", T::Punctuation}, {"14", T::Day}}},
      {"\u0142\u00F3d\u017A", {{"\u0142\u00F3d\u017A", T::Word}}},  // letters beyond ISO-8859-1 stay a word
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Pairs(tok.split_substring(c.text, false)), c.want);
  }
}

TEST(SplitSubstring, ListedAbbreviationsStayWhole) {
  const Tokenizer tok({"e.g.", "U.S."});
  EXPECT_EQ(Pairs(tok.split_substring("e.g.", false)), (std::vector<std::pair<std::string, int>>{{"e.g.", T::Word}}));
  // Exact bytes, same case.
  EXPECT_EQ(Pairs(tok.split_substring("E.G.", false)),
            (std::vector<std::pair<std::string, int>>{{"E.G", T::Word}, {".", T::Punctuation}}));
  // Only the text left after cutting trailing punctuation is compared.
  EXPECT_EQ(Pairs(tok.split_substring("(e.g.)", false)),
            (std::vector<std::pair<std::string, int>>{{"(", T::Punctuation}, {"e.g.", T::Word}, {")", T::Punctuation}}));
}

TEST(SplitSubstring, AbbreviationBehindOpeningMarks) {
  const Tokenizer tok({"e.g.", "Mr.", "z.B.", "&c."});
  using P = std::vector<std::pair<std::string, int>>;
  const struct {
    const char* text;
    P want;
  } cases[] = {
      {"(e.g.", {{"(", T::Punctuation}, {"e.g.", T::Word}}},
      {"(e.g.)", {{"(", T::Punctuation}, {"e.g.", T::Word}, {")", T::Punctuation}}},
      {"\"Mr.", {{"\"", T::Punctuation}, {"Mr.", T::Word}}},
      {"(\"Mr.", {{"(", T::Punctuation}, {"\"", T::Punctuation}, {"Mr.", T::Word}}},
      {"\u201Ez.B.", {{"\u201E", T::Punctuation}, {"z.B.", T::Word}}},
      {"(&c.", {{"(", T::Punctuation}, {"&c.", T::Word}}},  // a listed mark of its own is kept
      // Not listed behind the marks: cut as before.
      {"(i.e.", {{"(", T::Punctuation}, {"i.e", T::Word}, {".", T::Punctuation}}},
      {"(E.G.", {{"(", T::Punctuation}, {"E.G", T::Word}, {".", T::Punctuation}}},
      {"x(e.g.", {{"x", T::Word}, {"(", T::Punctuation}, {"e.g", T::Word}, {".", T::Punctuation}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Pairs(tok.split_substring(c.text, false)), c.want);
    // A listed abbreviation is found whether or not the word is still being typed.
    if (c.want.back().first.ends_with('.') && c.want.back().second == T::Word) {
      EXPECT_EQ(Pairs(tok.split_substring(c.text, true)), c.want);
    }
  }
  // The abbreviation no longer ends the sentence of the caret.
  EXPECT_EQ(Pairs(tok.tokenize("words (e.g. th")),
            (P{{"(", T::Punctuation}, {"e.g.", T::Word}, {"th", T::Word}}));
}

TEST(SplitSubstring, PartialAppliesOnlyToTheLastRun) {
  const Tokenizer tok;
  // The run before "," is complete; the last one is still being typed.
  EXPECT_EQ(Pairs(tok.split_substring("ab.cd,ab.cd", true)),
            (std::vector<std::pair<std::string, int>>{{"ab.cd", T::Url}, {",", T::Punctuation}, {"ab.cd", T::Email}}));
  // A trailing "." cut off while typing may be classified as a top-level domain.
  EXPECT_EQ(Pairs(tok.split_substring("Hi.)", true)),
            (std::vector<std::pair<std::string, int>>{{"Hi", T::Word}, {".", T::Tld}, {")", T::Punctuation}}));
}

// ---------------------------------------------------------------------------
// tokenize

TEST(Tokenize, ContextOfTheCaret) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, int>> want;
  };
  const std::vector<Case> cases = {
      {"", {{"", T::Space}}},
      {"I think that it is", {{"that", T::Word}, {"it", T::Word}, {"is", T::Word}}},
      {"Hello ", {{"Hello", T::Word}, {"", T::Space}}},
      {"Hi. How", {{"<S>", T::SentenceStart}, {"How", T::Word}}},
      {"Hello.", {{"<S>", T::SentenceStart}}},
      {"Hello. ", {{"<S>", T::SentenceStart}, {"", T::Space}}},
      {"Yes! No", {{"<S>", T::SentenceStart}, {"No", T::Word}}},
      {"U.S. army", {{"<S>", T::SentenceStart}, {"army", T::Word}}},
      {"on the  mat", {{"on", T::Word}, {"the", T::Word}, {"", T::Space}, {"mat", T::Word}}},
      // Of a run of space tokens only the latest survives, and it does not count.
      {"a b    c", {{"a", T::Word}, {"b", T::Word}, {"", T::Space}, {"c", T::Word}}},
      // A space token that ends the text is the last token and counts.
      {"a b c ", {{"b", T::Word}, {"c", T::Word}, {"", T::Space}}},
      {"a\tb\xC2\xA0" "c\xE2\x80\x83" "d", {{"b", T::Word}, {"c", T::Word}, {"d", T::Word}}},  // NBSP, em space
      // The last chunk is being typed; a finished one is classified whole.
      {"see ab.cd", {{"see", T::Word}, {"ab.cd", T::Email}}},
      {"see ab.cd ", {{"see", T::Word}, {"ab.cd", T::Url}, {"", T::Space}}},
      // So is a last chunk that ends with "!" or "?": taken as still being
      // typed, a URL's path could go on after either, and no sentence would end.
      {"see ab.com/x?", {{"<S>", T::SentenceStart}}},
      {"see ab.com/x!", {{"<S>", T::SentenceStart}}},
      // The sentence-end test looks at the token's own text, not "<TLD>".
      {"see Hi.)", {{"<S>", T::SentenceStart}, {")", T::Punctuation}}},
      // "12" would be a fourth counted token.
      {"at 12:30 on", {{":", T::Punctuation}, {"30", T::Day}, {"on", T::Word}}},
  };
  const Tokenizer tok;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<Token> got = tok.tokenize(c.text);
    EXPECT_EQ(Pairs(got), c.want);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].literal, i + 1 == got.size());
      EXPECT_FALSE(got[i].sentence_start);
    }
  }
}

TEST(Tokenize, StopsAtThreeCountedTokens) {
  const Tokenizer tok;
  EXPECT_EQ(Pairs(tok.tokenize("x a,b")),
            (std::vector<std::pair<std::string, int>>{{"a", T::Word}, {",", T::Punctuation}, {"b", T::Word}}));
}

TEST(Tokenize, ListedAbbreviationDoesNotEndTheSentence) {
  const Tokenizer tok({"U.S."});
  EXPECT_EQ(Pairs(tok.tokenize("U.S. army")),
            (std::vector<std::pair<std::string, int>>{{"U.S.", T::Word}, {"army", T::Word}}));
}

TEST(Tokenize, ReadsOnlyTheLastHundredCharacters) {
  const std::string e = "\xC3\xA9";  // é: two bytes, one character
  std::string a60, a55, a10;
  for (int i = 0; i < 60; ++i) a60 += e;
  for (int i = 0; i < 55; ++i) a55 += e;
  for (int i = 0; i < 10; ++i) a10 += e;
  const std::string b44(44, 'b'), c44(44, 'c');
  const Tokenizer tok;

  // 150 characters: the first 50 are ignored, cutting the first word.
  const std::string t150 = a60 + " " + b44 + " " + c44;
  EXPECT_EQ(Pairs(tok.tokenize(t150)),
            (std::vector<std::pair<std::string, int>>{{a10, T::Word}, {b44, T::Word}, {c44, T::Word}}));
  // Exactly 100 characters are used whole.
  const std::string t100 = a55 + " " + b44;
  EXPECT_EQ(Pairs(tok.tokenize(t100)),
            (std::vector<std::pair<std::string, int>>{{a55, T::Word}, {b44, T::Word}}));
  // A sentence end before the window does not count.
  const std::string cut = "Stop." + std::string(100, 'x');
  EXPECT_EQ(Pairs(tok.tokenize(cut)),
            (std::vector<std::pair<std::string, int>>{{std::string(100, 'x'), T::Word}}));
}

TEST(Tokenize, IllFormedTextDoesNotBreakIt) {
  const Tokenizer tok;
  const std::string bad = "ab\xC3 c\xFF\xFE. d\xE2\x80";
  const std::vector<Token> got = tok.tokenize(bad);
  ASSERT_FALSE(got.empty());
  EXPECT_TRUE(got.back().literal);
  for (const Token& t : got) {
    if (t.kind == T::SentenceStart) continue;
    EXPECT_GE(t.text.data(), bad.data());
    EXPECT_LE(t.text.data() + t.text.size(), bad.data() + bad.size());
  }
}

// ---------------------------------------------------------------------------
// tokens

TEST(Tokens, WalksTheWholeText) {
  const Tokenizer tok;
  std::vector<Token> got;
  for (const Token& t : tok.tokens("Hi. Bye")) got.push_back(t);
  EXPECT_EQ(Pairs(got), (std::vector<std::pair<std::string, int>>{
                            {"Hi", T::Word}, {".", T::Punctuation}, {"<S>", T::SentenceStart}, {"Bye", T::Word}}));

  const std::string long_chunk(101, 'a');
  got.clear();
  for (const Token& t : tok.tokens(long_chunk)) got.push_back(t);
  EXPECT_TRUE(got.empty());

  got.clear();
  const std::string text = "x " + long_chunk + " " + std::string(100, 'b') + "  y? ";
  for (const Token& t : tok.tokens(text)) got.push_back(t);
  EXPECT_EQ(Pairs(got), (std::vector<std::pair<std::string, int>>{{"x", T::Word},
                                                                    {std::string(100, 'b'), T::Word},
                                                                    {"", T::Space},
                                                                    {"y", T::Word},
                                                                    {"?", T::Punctuation},
                                                                    {"<S>", T::SentenceStart},
                                                                    {"", T::Space}}));
  for (const Token& t : got) EXPECT_FALSE(t.literal);
}

TEST(Tokens, NextUntilDoneAndEmptyText) {
  const Tokenizer tok;
  TokenStream s = tok.tokens("");
  const std::optional<Token> first = s.next();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->kind, T::Space);
  EXPECT_FALSE(s.next().has_value());
  EXPECT_FALSE(s.next().has_value());
}

// ---------------------------------------------------------------------------
// Token

TEST(TokenText, EffectiveTextAndCounts) {
  const std::string text = "h\xC3\xA9llo";
  const Token word{text, T::Word};
  const Token num{"12345678", T::Number};
  const Token lit{"12345678", T::Number, true};
  EXPECT_EQ(word.deref(), text);
  EXPECT_EQ(num.deref(), "<NUM>");
  EXPECT_EQ(lit.deref(), "12345678");
  EXPECT_EQ(word.char_count(), 5u);
  EXPECT_EQ(num.char_count(), 5u);
  EXPECT_TRUE(num.eq("<NUM>"));
  EXPECT_FALSE(num.eq("12345678"));
  EXPECT_EQ(lit.to_string(), "12345678");
  std::ostringstream out;
  out << num << "|" << word;
  EXPECT_EQ(out.str(), "<NUM>|" + text);
}

TEST(TokenText, RepeatedCharactersAndAutocorrection) {
  struct Case {
    const char* text;
    bool repeated;
    bool autocorrect;
  };
  const Case cases[] = {
      {"Hello", false, true},  {"hello", false, true}, {"HELLO", false, false},
      {"hELLO", false, false}, {"Helllo", true, false}, {"AaA", true, false},
      {"aa", false, true},     {"a", false, true},      {"", false, false},
      {"\xC3\x84\xC3\xA4\xC3\x84x", true, false},  // ÄäÄx
      // Letters written with a combining mark count as the composed letters.
      {"cliente\u0300e\u0300e\u0300le", true, false},
      {"smo\u0308o\u0308O\u0308r", true, false},
      {"cliente\u0300le", false, true},
      {"Cafe\u0301", false, true},
      {"12", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Token t{c.text, T::Word};
    EXPECT_EQ(t.has_repeated_char(), c.repeated);
    EXPECT_EQ(t.can_be_autocorrected(), c.autocorrect);
  }
  // Long text goes past the stack buffer of the lower-casing.
  const std::string many = std::string(300, 'x') + "ab";
  EXPECT_TRUE((Token{many, T::Word}.has_repeated_char()));
  // Placeholders begin with "<": never autocorrected.
  EXPECT_FALSE((Token{"hello", T::Email}.can_be_autocorrected()));
  EXPECT_TRUE((Token{"hello", T::Email, true}.can_be_autocorrected()));
}

}  // namespace
}  // namespace wordloom
