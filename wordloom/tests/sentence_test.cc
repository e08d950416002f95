#include "wordloom/src/sentence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wordloom {
namespace {

using T = TokenType;

std::vector<std::string> Texts(std::span<const Token> tokens) {
  std::vector<std::string> out;
  for (const Token& t : tokens) out.push_back(t.to_string());
  return out;
}

TEST(LastWord, TokenBeingTypedAndSentenceStart) {
  struct Case {
    const char* text;
    const char* word;
    int kind;
    bool literal;
    bool sentence_start;
  };
  const Case cases[] = {
      {"Hello.", "", T::Word, false, false},       // only a sentence start: the empty word
      {"Hello. ", "", T::Space, true, true},       // the space token after it
      {"Hello. W", "W", T::Word, true, true},
      {"Hello. I am", "am", T::Word, true, false},  // the sentence start is not just before it
      {"I think W", "W", T::Word, true, false},
      {"", "", T::Space, true, false},
      {"see 12", "12", T::Day, true, false},       // literal: its own text, not "<DAY>"
      {"He said \u201Chel", "hel", T::Word, true, false},  // a typographic mark comes off
      {"It was\u2014somethi", "somethi", T::Word, true, false},
  };
  const Tokenizer tok;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Sentence s(tok.tokenize(c.text));
    const Token w = s.last_word();
    EXPECT_EQ(w.deref(), c.word);
    EXPECT_EQ(w.kind, c.kind);
    EXPECT_EQ(w.literal, c.literal);
    EXPECT_EQ(w.sentence_start, c.sentence_start);
  }
  const Token none = Sentence().last_word();
  EXPECT_EQ(none.kind, T::Word);
  EXPECT_TRUE(none.text.empty());
}

TEST(LastTwoWords, OnlyWordsOfLetters) {
  struct Case {
    const char* text;
    bool found;
    const char* a;
    const char* b;
  };
  const Case cases[] = {
      {"I am", true, "I", "am"},
      {"so \xC3\xA4r d\xC3\xA5", true, "\xC3\xA4r", "d\xC3\xA5"},  // är då
      {"I am,", false, "", ""},
      {"2 cats", false, "", ""},
      {"cats 2", false, "", ""},
      {"am ", false, "", ""},     // a space token
      {"Hi. am", false, "", ""},  // a sentence start
      {"the e.g", false, "", ""},
      {"was\u2014I am", true, "I", "am"},
      {"I\u2014am", false, "", ""},  // a dash between them, as a comma would be
      {"am", false, "", ""},
      // Letters written with a combining mark are read composed: café, schön.
      {"cafe\u0301 bar", true, "caf\u00E9", "bar"},
      {"so scho\u0308n", true, "so", "sch\u00F6n"},
      // A mark with no composed form in ISO-8859-1 is no letter of a word.
      {"cafe\u0301\u0301 bar", false, "", ""},
      {"bar \u0141\u00F3d\u017A", false, "", ""},  // Łódź
  };
  const Tokenizer tok;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto pair = Sentence(tok.tokenize(c.text)).last_two_words();
    ASSERT_EQ(pair.has_value(), c.found);
    if (!pair) continue;
    EXPECT_EQ(pair->first_text, c.a);
    EXPECT_EQ(pair->second_text, c.b);
  }
  // The tokens still borrow the text as it was typed.
  EXPECT_EQ(Sentence(tok.tokenize("cafe\u0301 bar")).last_two_words()->first.text, "cafe\u0301");
  // A placeholder is never a word of letters, even when the text is.
  const Sentence s(std::vector<Token>{Token{"abc", T::Abbrev}, Token{"am", T::Word, true}});
  EXPECT_FALSE(s.last_two_words().has_value());
}

TEST(PredBases, LongestWindowFirst) {
  const Tokenizer tok;
  EXPECT_TRUE(Sentence(tok.tokenize("here")).pred_bases().empty());
  EXPECT_TRUE(Sentence().pred_bases().empty());

  const Sentence two(tok.tokenize("am here"));
  const PredBases b2 = two.pred_bases();
  ASSERT_EQ(b2.size(), 1u);
  EXPECT_EQ(Texts(b2[0]), (std::vector<std::string>{"am", "here"}));

  const Sentence three(tok.tokenize("I am here"));
  std::vector<std::vector<std::string>> windows;
  for (const auto& w : three.pred_bases()) windows.push_back(Texts(w));
  EXPECT_EQ(windows, (std::vector<std::vector<std::string>>{{"I", "am", "here"}, {"am", "here"}}));

  // Windows are taken as they are: placeholders and space tokens included.
  const Sentence four(tok.tokenize("Yes. the  cat"));
  windows.clear();
  for (const auto& w : four.pred_bases()) windows.push_back(Texts(w));
  EXPECT_EQ(windows, (std::vector<std::vector<std::string>>{{"the", "<SPACE>", "cat"}, {"<SPACE>", "cat"}}));
}

}  // namespace
}  // namespace wordloom
