#include "wordloom/src/candidate.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "wordloom/src/stringx.h"

namespace wordloom {
namespace {

std::uint64_t Le(std::array<std::uint8_t, 8> b) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[static_cast<std::size_t>(i)];
  return v;
}

std::uint64_t Sip13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
  SipHasher13 h(k0, k1);
  h.write(bytes);
  return h.finish();
}

// ---------------------------------------------------------------------------
// SipHash-1-3

TEST(SipHash13, PublishedVectors) {
  // The reference key 00..0f and the messages 00 01 .. (n-1).
  const std::uint64_t k0 = 0x0706050403020100ULL;
  const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
  struct Vector {
    std::size_t n;
    std::array<std::uint8_t, 8> out;
  };
  const Vector vectors[] = {
      {0, {0xdc, 0xc4, 0x0f, 0x05, 0x58, 0x01, 0xac, 0xab}},
      {1, {0x93, 0xca, 0x57, 0x7d, 0xf3, 0x9b, 0xf4, 0xc9}},
      {2, {0x4d, 0xd4, 0xc7, 0x4d, 0x02, 0x9b, 0xcb, 0x82}},
      {3, {0xfb, 0xf7, 0xdd, 0xe7, 0xb8, 0x0a, 0xf8, 0x8b}},
      {7, {0x40, 0x11, 0xb1, 0x9b, 0x98, 0x7d, 0x92, 0xd3}},
      {8, {0x8e, 0x9a, 0x29, 0x8d, 0x11, 0x95, 0x90, 0x36}},
      {15, {0x56, 0x99, 0x51, 0x2a, 0x6d, 0xd8, 0x20, 0xd3}},
      {63, {0xa8, 0xb3, 0xbb, 0xb7, 0x62, 0x90, 0x19, 0x9d}},
  };
  std::string msg;
  for (int i = 0; i < 64; ++i) msg.push_back(static_cast<char>(i));
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.n);
    const std::string_view m(msg.data(), v.n);
    EXPECT_EQ(Sip13(k0, k1, m), Le(v.out));
    // Fed in pieces, byte by byte: the same hash.
    SipHasher13 h(k0, k1);
    for (char c : m) h.write(std::string_view(&c, 1));
    EXPECT_EQ(h.finish(), Le(v.out));
  }
  // Under the zero key (the value as a number, not as bytes).
  EXPECT_EQ(Sip13(0, 0, ""), 0xd1fba762150c532cULL);
}

TEST(CandidateHash, LengthPrefixThenBytes) {
  // The empty word: eight zero bytes under the zero key.
  EXPECT_EQ((Candidate{""}.hash()), Sip13(0, 0, std::string(8, '\0')));
  const std::string word = "caf\xE9";  // ISO-8859-1
  EXPECT_EQ((Candidate{word}.hash()), Sip13(0, 0, std::string("\x04\0\0\0\0\0\0\0", 8) + word));
  // Only the word counts, not the keys.
  EXPECT_EQ((Candidate{"of", 2, 3, 4, 1, 1}.hash()), (Candidate{"of"}.hash()));
  EXPECT_NE((Candidate{"of"}.hash()), (Candidate{"off"}.hash()));
}

// ---------------------------------------------------------------------------
// Candidate

TEST(CandidateOrder, SixKeysInTurn) {
  // Each pair: first strictly before second.
  const std::pair<Candidate, Candidate> ordered[] = {
      // 1. phonetic matches last, whatever else.
      {{"a", 0, 9, 0, 1, 0}, {"b", 5, 0, 99, 3, 1}},
      // 2. user words before every other list, whatever their order.
      {{"a", 0, 0, 0, 3, 0}, {"b", 2, 0, 99, 1, 0}},
      {{"a", 0, 0, 0, 3, 1}, {"b", 2, 0, 99, 1, 1}},
      // 3. higher order first.
      {{"a", 2, 9, 0, 1, 0}, {"b", 1, 0, 99, 1, 2}},
      // 4. multi-word matches first.
      {{"a", 1, 9, 0, 4, 2}, {"b", 1, 0, 99, 4, 0}},
      // 5. lower cost first.
      {{"a", 0, 1, 0, 1, 1}, {"b", 0, 2, 99, 1, 1}},
      // 6. higher score first.
      {{"a", 0, 0, 9, 1, 0}, {"b", 0, 0, 5, 2, 0}},
  };
  for (const auto& [a, b] : ordered) {
    EXPECT_LT(Candidate::cmp(a, b), 0);
    EXPECT_GT(Candidate::cmp(b, a), 0);
  }
  // The word never takes part; lists other than the user words are alike.
  EXPECT_EQ(Candidate::cmp({"a", 1, 2, 3, 1, 0}, {"zzz", 1, 2, 3, 2, 0}), 0);
}

TEST(CandidateWordlist, OnlyListsOneToFour) {
  const Candidate c{"of"};
  const Result<Candidate> four = c.with_wordlist(std::uint16_t{4});
  ASSERT_TRUE(four.ok());
  EXPECT_EQ(four->wordlist, 4);
  EXPECT_EQ(four->word, "of");
  for (std::uint16_t k : {0, 5, 256}) {
    const Result<Candidate> bad = c.with_wordlist(k);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "Not a valid WordlistMarker ID");
  }
  EXPECT_EQ(c.with_wordlist(WordlistType::WpUser).wordlist, 3);
}

TEST(CandidateText, DisplayAndStringx) {
  const std::string word = "caf\xE9";
  const Candidate c{word};
  std::ostringstream out;
  out << c;
  EXPECT_EQ(out.str(), "caf\xC3\xA9");
  const Stringx x = Stringx::from(c);
  EXPECT_EQ(x.str(), word);  // the bytes as they are, not encoded again
}

// ---------------------------------------------------------------------------
// CandidateSet

std::vector<std::string> Words(const CandidateSet& s) {
  std::vector<std::string> out;
  for (const Candidate& c : s.candidates()) out.emplace_back(c.word);
  return out;
}

Candidate Scored(const char* word, std::uint8_t score) { return Candidate{word, 0, 0, score, 1, 0}; }

TEST(CandidateSet, MaxZeroStaysEmpty) {
  CandidateSet s = CandidateSet::from({0, 0, 0});
  s.update(Scored("a", 9));
  s.update(Candidate{"b", 2, 0, 9, 3, 0});
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.candidates().capacity(), 0u);
}

TEST(CandidateSet, MinimumLengthInBytes) {
  CandidateSet s = CandidateSet::from({3, 10, 0});
  s.update(Scored("of", 1));
  s.update(Scored("off", 1));
  s.update(Scored("\xE9t\xE9", 1));  // été: three bytes
  EXPECT_EQ(Words(s), (std::vector<std::string>{"off", "\xE9t\xE9"}));
}

TEST(CandidateSet, FirstOfferOfAWordWins) {
  CandidateSet s = CandidateSet::from({0, 3, 0});
  s.update(Scored("of", 1));
  s.update(Scored("of", 9));
  s.update(Scored("to", 5));
  EXPECT_EQ(Words(s), (std::vector<std::string>{"to", "of"}));
  EXPECT_EQ(s.candidates()[1].score, 1);
  // A duplicate never displaces anything from a full set either.
  s.update(Scored("in", 3));
  s.update(Scored("to", 99));
  s.update(Scored("in", 99));
  EXPECT_EQ(Words(s), (std::vector<std::string>{"to", "in", "of"}));
}

TEST(CandidateSet, FullSetReplacesOnlyItsWorst) {
  CandidateSet s = CandidateSet::from({0, 3, 0});
  s.update(Scored("nine", 9));
  s.update(Scored("two", 2));
  s.update(Scored("five", 5));
  EXPECT_EQ(Words(s), (std::vector<std::string>{"nine", "five", "two"}));
  s.update(Scored("three", 3));
  EXPECT_EQ(Words(s), (std::vector<std::string>{"nine", "five", "three"}));
  s.update(Scored("deuce", 3));  // equivalent to the worst: left
  s.update(Scored("one", 2));
  EXPECT_EQ(Words(s), (std::vector<std::string>{"nine", "five", "three"}));
  // The word that left can come back when it is better again.
  s.update(Scored("two", 6));
  EXPECT_EQ(Words(s), (std::vector<std::string>{"nine", "two", "five"}));
  EXPECT_EQ(s.candidates().capacity(), 3u);
}

TEST(CandidateSet, PhoneticLastUserWordsFirst) {
  CandidateSet s = CandidateSet::from({0, 2, 0});
  s.update(Candidate{"tri", 2, 0, 1, 1, 0});
  s.update(Candidate{"bi", 1, 0, 1, 1, 0});
  s.update(Candidate{"ph", 9, 0, 255, 3, 1});  // a phonetic match, even a user word
  EXPECT_EQ(Words(s), (std::vector<std::string>{"tri", "bi"}));
  s.update(Candidate{"user", 0, 0, 0, 3, 0});
  EXPECT_EQ(Words(s), (std::vector<std::string>{"user", "tri"}));
}

TEST(CandidateSet, EquivalentCandidatesKeepOfferOrder) {
  CandidateSet s = CandidateSet::from({0, 5, 0});
  s.update(Scored("a", 5));
  s.update(Scored("b", 5));
  s.update(Scored("top", 7));
  s.update(Scored("c", 5));
  s.update(Scored("low", 1));
  EXPECT_EQ(Words(s), (std::vector<std::string>{"top", "a", "b", "c", "low"}));
}

TEST(CandidateSet, ManyOffersKeepTheInvariant) {
  // Churn through a small set: every word leaves and enters many times, which
  // exercises deletion from the hash table.
  const std::size_t max = 7;
  CandidateSet s = CandidateSet::from({0, max, 0});
  std::vector<std::string> words;
  for (int i = 0; i < 200; ++i) words.push_back(std::string("w").append(std::to_string(i % 37)));
  for (std::size_t i = 0; i < words.size(); ++i) {
    s.update(Candidate{words[i], 0, 0, static_cast<std::uint8_t>((i * 7919) % 251), 1, 0});
    ASSERT_LE(s.size(), max);
    for (std::size_t j = 1; j < s.size(); ++j) {
      EXPECT_FALSE(Candidate::goes_before(s.candidates()[j], s.candidates()[j - 1]));
    }
    for (std::size_t a = 0; a < s.size(); ++a) {
      EXPECT_TRUE(s.contains_hash(s.candidates()[a].hash()));
      for (std::size_t b = a + 1; b < s.size(); ++b) EXPECT_NE(s.candidates()[a].word, s.candidates()[b].word);
    }
  }
  EXPECT_EQ(s.size(), max);
  EXPECT_EQ(s.candidates().capacity(), max);
  // Words that left the set are not remembered as present.
  std::size_t present = 0;
  for (int i = 0; i < 37; ++i) present += s.contains_hash(Candidate{std::string("w").append(std::to_string(i))}.hash());
  EXPECT_EQ(present, max);
}

}  // namespace
}  // namespace wordloom
