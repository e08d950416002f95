/*
 * Tests the single-byte Stringx string and its helpers: case-folded ordering, prefix tests, the
 * last-space index and lowercasing. Also tests the Encoder that converts UTF-8 to and from
 * ISO-8859-1, strict UTF-8 validation, and capitalization classes. X builds a Stringx from UTF-8
 * through Stringx::from, so the tests write their literals in UTF-8 while the results they compare
 * are single bytes.
 */
#include "wordloom/src/stringx.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "wordloom/src/capitalize.h"
#include "wordloom/src/encoder.h"
#include "wordloom/src/utf8.h"

namespace wordloom {
namespace {

Stringx X(const char* utf8) { return Stringx::from(utf8); }

TEST(Stringx, OrderFoldsCaseThenLengthThenRawBytes) {
  // Each pair is strictly ordered first < second.
  const std::pair<const char*, const char*> ordered[] = {
      {"apple", "apricot"}, {"app", "apple"}, {"Apple", "apple"},
      {"cafe", "café"},     {"Ea", "éa"},     {"Élan", "zebra"},
      {"abc", "abd"},       {"ABC", "abd"},   {"", "a"},
  };
  // For example, "Apple" and "apple" fold to the same letters and have the same length, so the raw
  // bytes decide: 'A' (0x41) is less than 'a' (0x61). "cafe" and "café" fold equal because é folds
  // like E, and 'e' (0x65) is less than 0xE9.
  for (const auto& [a, b] : ordered) {
    SCOPED_TRACE(std::string(a) + " < " + b);
    EXPECT_LT(Stringx::cmp(X(a), X(b)), 0);
    EXPECT_GT(Stringx::cmp(X(b), X(a)), 0);
  }
  EXPECT_EQ(Stringx::cmp(X("apple"), X("apple")), 0);
  // Equality compares bytes, in line with cmp, whose final raw-byte step keeps these two apart.
  EXPECT_NE(X("Apple"), X("apple"));
}

// Folding maps lowercase onto uppercase by clearing 0x20: 0xE0 becomes 0xC0, and '`' (0x60)
// becomes '@' (0x40). Only é and É are also merged with plain E.
TEST(Stringx, FoldMergesOnlyÉWithItsBaseLetter) {
  EXPECT_EQ(fold_byte(0xE9), fold_byte('E'));  // é
  EXPECT_EQ(fold_byte(0xC9), fold_byte('e'));  // É
  EXPECT_NE(fold_byte(0xE8), fold_byte('E'));  // è
  EXPECT_EQ(fold_byte(0xE0), 0xC0);            // à folds to À, not A
  EXPECT_EQ(fold_byte('@'), fold_byte('`'));
}

// The match ignores case, and it accepts é in the text against e in the prefix, but not e in the
// text against é. An empty prefix matches any text.
TEST(Stringx, StartsWithIsOneWayForÉ) {
  EXPECT_TRUE(X("café").starts_with_stringx(X("cafe")));
  EXPECT_TRUE(X("CAFÉ").starts_with_stringx(X("cafe")));
  EXPECT_FALSE(X("cafe").starts_with_stringx(X("café")));
  EXPECT_TRUE(X("abc").starts_with_stringx(X("")));
  EXPECT_TRUE(X("").starts_with_stringx(X("")));
  EXPECT_FALSE(X("ab").starts_with_stringx(X("abc")));
}

// Returns the length of the text after the last space, or the whole length if there is none. For
// "a b cd" the last space is at 3, so the result is 6 − 3 − 1 = 2. For "ab " it is 0.
TEST(Stringx, LastSpaceIndex) {
  EXPECT_EQ(X("").last_space_index(), 0u);
  EXPECT_EQ(X("ab").last_space_index(), 2u);
  EXPECT_EQ(X("a b").last_space_index(), 1u);
  EXPECT_EQ(X("ab ").last_space_index(), 0u);
  EXPECT_EQ(X("a b cd").last_space_index(), 2u);
}

TEST(Stringx, ToLowerIsABitOperation) {
  // '[' (0x5B) becomes '{' (0x7B) and 0xDF becomes 0xFF, each by adding 0x20, while '@' (0x40)
  // stays as it is.
  const Stringx s(std::string("A@[\xDF", 4));
  EXPECT_EQ(s.to_lower().str(), std::string("a@{\xFF", 4));
}

TEST(Encoder, ApostrophesAndNonLatin1) {
  // Both the right single quote and the acute accent become "'". Text that needs a character
  // beyond ISO-8859-1 gives an empty result from encode and nullopt from try_encode, so only
  // try_encode can tell that failure apart from empty input.
  EXPECT_EQ(Encoder::encode("don’t").str(), "don't");
  EXPECT_EQ(Encoder::encode("don´t").str(), "don't");
  EXPECT_EQ(Encoder::encode("naïve").str(), std::string("na\xEFve"));
  EXPECT_TRUE(Encoder::encode("€uro").empty());
  EXPECT_TRUE(Encoder::encode("łódź").empty());
  EXPECT_FALSE(Encoder::try_encode("€").has_value());
  ASSERT_TRUE(Encoder::try_encode("").has_value());
  EXPECT_TRUE(Encoder::try_encode("")->empty());
  // Ill-formed UTF-8 cannot be text, so it does not encode either.
  EXPECT_FALSE(Encoder::try_encode("\xC3").has_value());
}

TEST(Encoder, ComposesTextBeyondLatin1) {
  // Letters written with combining marks are the ISO-8859-1 letters that hold
  // them; a composed character beyond ISO-8859-1 still fails, and so does
  // ill-formed text after a combining mark.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"cafe\u0301", "caf\xE9"},
      {"scho\u0308n", "sch\xF6n"},
      {"E\u0301lan", "\xC9lan"},
      {"c\u0327a don\u2019t", "\xE7" "a don't"},
      {"\u212B", "\xC5"},  // the Angstrom sign is Å
      {"z\u030C", std::nullopt},  // ž
      {"e\u0301\u0301", std::nullopt},
      {"o\u0308\xC3", std::nullopt},
  };
  // Compares whole optionals, so both a wrong success and a wrong failure are reported.
  for (const auto& [text, expected] : cases) EXPECT_EQ(Encoder::try_encode(text), expected) << text;
}

TEST(Encoder, DecodeEveryByte) {
  EXPECT_EQ(Encoder::decode("\xE9"), "é");
  EXPECT_EQ(Encoder::decode(""), "");
  std::string all;
  // Holds the bytes 0 to 255 in order, so each index equals its byte value, and expected[0xB4] is
  // the acute accent.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string text = Encoder::decode(all);
  EXPECT_TRUE(utf8::valid(text));
  // Round trip, except that the acute accent U+00B4 comes back as "'".
  std::string expected = all;
  expected[0xB4] = '\'';
  EXPECT_EQ(Encoder::encode(text).str(), expected);
}

TEST(Utf8, StrictValidation) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9", true},            // é
      {"\xF4\x8F\xBF\xBF", true},    // U+10FFFF
      {"\xC0\xAF", false},           // overlong '/'
      {"\xE0\x80\xAF", false},       // overlong
      {"\xED\xA0\x80", false},       // surrogate U+D800
      {"\xF4\x90\x80\x80", false},   // above U+10FFFF
      {"\xC3", false},               // truncated
      {"\x80", false},               // lone continuation
      {"\xFF", false},
  };
  for (const auto& [text, ok] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(utf8::valid(text), ok);
  }
}

TEST(Capitalize, CapType) {
  // A single capital such as "I" counts as Capitalized, not Uppercase. Two or more capitals make
  // Uppercase, with "-" allowed between them. A first character that is not a letter gives Other.
  const std::pair<const char*, CapType> cases[] = {
      {"", CapType::Other},          {"a", CapType::Lowercase},
      {"A", CapType::Capitalized},   {"AB", CapType::Uppercase},
      {"Ab", CapType::Capitalized},  {"aB", CapType::Other},
      {"A-B", CapType::Uppercase},   {"'A", CapType::Other},
      {"hello", CapType::Lowercase}, {"Hello", CapType::Capitalized},
      {"HELLO", CapType::Uppercase}, {"I", CapType::Capitalized},
      {"O'Neil", CapType::Other},    {"HeLLo", CapType::Other},
      {"don't", CapType::Lowercase}, {"1st", CapType::Other},
      {"é", CapType::Lowercase},     {"ÉLAN", CapType::Uppercase},
      {"A1", CapType::Capitalized},  {"McDonald", CapType::Other},
  };
  for (const auto& [text, type] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Capitalize::captype(text), type);
  }
  EXPECT_TRUE(Capitalize::is_lowercase("hello"));
  EXPECT_TRUE(Capitalize::is_uppercase("USA"));
  EXPECT_TRUE(Capitalize::is_capitalized("Paris"));
}

TEST(Capitalize, UpperCasesOnlyTheFirstCharacter) {
  const std::pair<const char*, const char*> cases[] = {
      {"hello", "Hello"}, {"hELLO", "HELLO"}, {"élan", "Élan"}, {"Hello", "Hello"},
      {"1st", "1st"},     {"ünd", "Ünd"},     {"ßa", "ßa"},     {"", ""},
  };
  // Only the first character changes. "ß" and digits are left as they are, and empty text stays
  // empty.
  for (const auto& [in, out] : cases) EXPECT_EQ(Capitalize::capitalize(in), out) << in;
}

}  // namespace
}  // namespace wordloom
