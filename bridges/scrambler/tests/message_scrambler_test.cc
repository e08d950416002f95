#include "bridges/scrambler/message_scrambler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace bridges {
namespace {

enum class Op { kScramble, kDescramble };

struct ScrambleCase {
  const char* label;
  Op op;
  std::string input;
  std::string key;
  std::string expected;
};

TEST(MessageScrambler, EdgeCases) {
  const ScrambleCase cases[] = {
      {"empty message, non-empty key", Op::kScramble, "", "key", ""},
      {"empty text unscrambles to empty", Op::kDescramble, "", "key", ""},
      {"empty text, empty key", Op::kDescramble, "", "", ""},
      {"empty key leaves the message as it is", Op::kScramble, "abc!", "", "abc!"},
      {"empty key, not Base64", Op::kDescramble, "abc!", "", ""},
      {"empty key, valid Base64 stays encoded", Op::kDescramble, "YWJj", "", "YWJj"},
      // "é" is C3 A9 and "✓" E2 9C 93: five bytes meet key bytes a b c d a.
      {"non-ASCII XORed over UTF-8 bytes", Op::kScramble, "é✓", "abcd", "osuB+PI="},
      {"non-ASCII back", Op::kDescramble, "osuB+PI=", "abcd", "é✓"},
      // Bytes 2 and 3 meet key bytes 0 and 1 again.
      {"key repeats from its first byte", Op::kScramble, "abcd", "ab", "AAACBg=="},
      {"key longer than the message", Op::kScramble, "ab", "abcdef", "AAA="},
      // C3 ^ 'a' ^ 'b' = C0: not UTF-8.
      {"other key giving bad UTF-8", Op::kDescramble, "osg=", "b", ""},
      // Only byte 3 differs ('1' ^ '2' = 3), and "heloo" is valid UTF-8.
      {"other key giving valid UTF-8", Op::kDescramble, "AwAVXQQ=", "key2", "heloo"},
      {"line break inside Base64", Op::kDescramble, "AwAV\nXQQ=", "key1", ""},
      {"line break at the end", Op::kDescramble, "AwAVXQQ=\n", "key1", ""},
      {"not Base64 with a key", Op::kDescramble, "hello!", "key1", ""},
  };
  for (const ScrambleCase& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.op == Op::kScramble) {
      EXPECT_EQ(MessageScrambler::scramble(c.input, c.key), c.expected);
    } else {
      EXPECT_EQ(MessageScrambler::descramble(c.input, c.key), c.expected);
    }
  }
}

TEST(MessageScrambler, KeyFromText) {
  const std::pair<std::string, std::string> cases[] = {
      {"bG1tNSVVYXJ3MDpjeUNkdGhAeFZJ", "lmm5%Uarw0:cyCdth@xVI"},
      {"w6nDqcOpw6nDqcOpw6nDqcOpw6k=", "éééééééééé"},
      {"", ""},
      {"bG1tNSVVYXJ3MDpjeUNkdGhAeFZJ\n", ""},  // no character is skipped
      {" bG1tNSVVYXJ3MDpjeUNkdGhAeFZJ", ""},
      {"bG1tNSVVYXJ3MDpjeUNkdGhAeFZ", ""},    // length not a multiple of 4
      {"4pyT4pyT4pyT4pyT4pyT4pyTww==", ""},   // ends inside a character
      {"wIDA", ""},                           // overlong form
  };
  for (const auto& [text, key] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(MessageScrambler::keyFromText(text), key);
  }
}

TEST(Base64, DecodesStrictly) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"", ""},
      {"YQ==", "a"},
      {"YWI=", "ab"},
      {"YWJj", "abc"},
      {"+/+/", "\xfb\xff\xbf"},
      {"YQ=", std::nullopt},       // padding cut short
      {"YQ", std::nullopt},        // padding missing
      {"YR==", std::nullopt},      // unused bits set
      {"YQ===", std::nullopt},
      {"YW=j", std::nullopt},      // padding inside
      {"YQ==YQ==", std::nullopt},  // data after padding
      {"YW Jj", std::nullopt},
      {"YWJj\r\n", std::nullopt},
      {"-_-_", std::nullopt},      // URL-safe alphabet
      // Bytes above 0x7F, which libsodium 1.0.18's decoder takes for
      // letters of the alphabet (found by fuzzing).
      {"SQ\xff\xff\xff\xff" "8=", std::nullopt},
      {"\xff\xff\xff\xff", std::nullopt},
      {"S\xffQ=", std::nullopt},
      {"YWJ\xc3\xa9", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(base64Decode(text), expected);
  }
  EXPECT_EQ(base64Decode(std::string_view("YWJj\0", 5)), std::nullopt);
  // Such text descrambles to the empty text, with a key or without one.
  EXPECT_EQ(MessageScrambler::descramble("\xff\xff\xff\xff", "k"), "");
  EXPECT_EQ(MessageScrambler::descramble("\xff\xff\xff\xff", ""), "");
  EXPECT_EQ(base64Encode(std::string(57, 'x')).find('\n'), std::string::npos);
}

TEST(Utf8, RejectsEveryIllFormedSequence) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain", true},
      {"\xc3\xa9", true},                 // é
      {"\xe2\x9c\x93", true},             // ✓
      {"\xf0\x9f\x98\x80", true},         // U+1F600
      {"\xf4\x8f\xbf\xbf", true},         // U+10FFFF
      {std::string("a\0b", 3), true},     // NUL is a character
      {"\xc3", false},                    // cut short
      {"\xe2\x9c", false},
      {"\x80", false},                    // lone continuation
      {"\xc0\x80", false},                // overlong NUL
      {"\xe0\x80\xaf", false},            // overlong
      {"\xed\xa0\x80", false},            // surrogate U+D800
      {"\xf4\x90\x80\x80", false},        // above U+10FFFF
      {"\xff", false},
      {"\xc3\x28", false},                // bad continuation
  };
  for (const auto& [bytes, valid] : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(isValidUtf8(bytes), valid);
  }
}

// Random UTF-8 text of up to `maxChars` code points from every plane.
std::string randomText(std::mt19937& rng, int maxChars) {
  std::uniform_int_distribution<int> length(0, maxChars);
  std::uniform_int_distribution<std::uint32_t> plane(0, 3);
  std::string out;
  for (int n = length(rng); n > 0; --n) {
    std::uint32_t limits[] = {0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
    std::uint32_t cp = std::uniform_int_distribution<std::uint32_t>(0, limits[plane(rng)])(rng);
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 'x';
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

TEST(MessageScrambler, RoundTripsRandomTextsAndKeys) {
  std::mt19937 rng(20261216);
  for (int i = 0; i < 2000; ++i) {
    std::string message = randomText(rng, 60);
    std::string key = randomText(rng, 25);
    if (key.empty()) key.push_back('k');
    ASSERT_TRUE(isValidUtf8(message));
    std::string scrambled = MessageScrambler::scramble(message, key);
    ASSERT_EQ(scrambled.size(), (message.size() + 2) / 3 * 4);
    ASSERT_TRUE(base64Decode(scrambled).has_value()) << scrambled;
    ASSERT_EQ(MessageScrambler::descramble(scrambled, key), message) << "key " << key;
    // A key text made from the key gives the key back.
    ASSERT_EQ(MessageScrambler::keyFromText(base64Encode(key)), key);
  }
}

}  // namespace
}  // namespace bridges
