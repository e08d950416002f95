// The phonetic and multi-word searches of an album over word lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/langdata.h"
#include "testsupport/wordsource.h"
#include "wordloom/src/album.h"
#include "wordloom/src/encoder.h"
#include "wordloom/src/fuzzy.h"

namespace wordloom {
namespace {

struct Found {
  std::string word;  // UTF-8
  std::uint64_t order;
  int cost;
  int score;
  int wordlist;
  int source;
  friend bool operator==(const Found&, const Found&) = default;
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << "{" << f.word << " order " << f.order << " cost " << f.cost << " score " << f.score
             << " list " << f.wordlist << " source " << f.source << "}";
}

std::vector<Found> found(const std::vector<Candidate>& cands) {
  std::vector<Found> out;
  for (const Candidate& c : cands) {
    out.push_back({Encoder::decode(c.word), c.order, c.cost, c.score, c.wordlist, c.source});
  }
  return out;
}

template <typename Marker>
Wordlist<Marker> list_of(const std::vector<std::pair<std::string, std::uint8_t>>& words) {
  Wordlist<Marker> list;
  for (const auto& [w, rank] : words) list.add(Word<Marker>{Stringx::from(w), rank});
  return list;
}

Album album_in_language(std::uint32_t language) {
  testsupport::AlbumSpec spec;
  spec.language = language;
  spec.date = "2024-05-01T10:00:00Z";
  Result<Album> a = Album::from_bytes(testsupport::album_bytes(spec));
  EXPECT_TRUE(a.ok()) << a.error();
  return std::move(a).value();
}

TEST(AlbumFuzzySearch, SwedishMatchesKeepListOrderAndCase) {
  const Album swedish;  // the empty album: language 0, Swedish rules
  const auto user = list_of<WpUser>({{"Sjukhus", 4}, {"flicka", 2}, {"hejsan", 9}, {"zebra", 1}});

  EXPECT_EQ(found(swedish.fuzzy_search(user, "hejsan")),
            (std::vector<Found>{{"hejsan", 0, 0, 9, 3, 1}}));
  EXPECT_EQ(found(swedish.fuzzy_search(user, "sjukhus")),
            (std::vector<Found>{{"Sjukhus", 0, 0, 4, 3, 1}}));
  EXPECT_TRUE(swedish.fuzzy_search(user, "qqqqqq").empty());

  // The same words as a single differ only in the list type.
  const auto single = list_of<WpCustom>({{"Sjukhus", 4}, {"flicka", 2}, {"hejsan", 9}, {"zebra", 1}});
  auto as_user = found(swedish.fuzzy_search(user, "flicka"));
  auto as_single = found(swedish.fuzzy_search(single, "flicka"));
  ASSERT_EQ(as_user.size(), as_single.size());
  ASSERT_FALSE(as_user.empty());
  for (std::size_t i = 0; i < as_user.size(); ++i) {
    EXPECT_EQ(as_single[i].wordlist, 4);
    as_single[i].wordlist = 3;
    EXPECT_EQ(as_single[i], as_user[i]);
  }
}

TEST(AlbumFuzzySearch, TypedWordThatPreparesToNothingFindsNothing) {
  const Album swedish;
  const auto user = list_of<WpUser>({{"a", 0}, {"hej", 0}});
  // Such a word would match every list word at one flat cost.
  EXPECT_EQ(FuzzAlgos(FuzzAlgos::Sv).distance(Stringx(), Stringx::from("hej")), 4u);
  EXPECT_TRUE(swedish.fuzzy_search(user, "").empty());
  EXPECT_TRUE(swedish.fuzzy_search(user, "€uro").empty());
  EXPECT_TRUE(album_in_language(1).fuzzy_search(user, "€").empty());
}

TEST(AlbumFuzzySearch, LanguageChoosesTheRules) {
  const auto user = list_of<WpUser>({{"hello", 3}});
  // Under the English rules one slipped key plus a doubled letter costs 2.
  EXPECT_EQ(found(album_in_language(1).fuzzy_search(user, "hwllo")),
            (std::vector<Found>{{"hello", 0, 2, 3, 3, 1}}));
  const FuzzAlgos german = FuzzAlgos::from_language(3);
  const auto expected = german.distance(german.prep_userword("hallo"), Stringx::from("hello"));
  const auto got = album_in_language(3).fuzzy_search(user, "hallo");
  ASSERT_EQ(got.size(), expected ? 1u : 0u);
  if (expected) {
    EXPECT_EQ(got[0].cost, *expected);
  }
}

TEST(AlbumFuzzySearch, LongListOnThePoolEqualsOneThread) {
  // Long enough to be split into many chunks for the worker pool.
  std::vector<std::string> words = testsupport::synthetic_words(20000, 3);
  Wordlist<WpCustom> list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    list.add(Word<WpCustom>{Stringx::from(words[i]), static_cast<std::uint8_t>(i % 200)});
  }
  const Album swedish;
  const FuzzAlgos sv(FuzzAlgos::Sv);
  for (const char* typed : {"ka", "sto", "mersk", "abcdefg"}) {
    SCOPED_TRACE(typed);
    const Stringx prepared = sv.prep_userword(typed);
    std::vector<Found> expected;
    for (const auto& w : list.words()) {
      if (const auto d = sv.distance(prepared, w.wordx)) {
        expected.push_back({w.wordx.to_text(), 0, static_cast<int>(*d), w.rank, 4, 1});
      }
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(found(swedish.fuzzy_search(list, typed)), expected);
  }
}

// Sentences made of plain tokens, as the tokenizer leaves them: the last one
// literal.
class MultiWord : public ::testing::Test {
 protected:
  Sentence sentence(const std::vector<std::pair<std::string, TokenType>>& parts) {
    texts_.clear();
    for (const auto& p : parts) texts_.push_back(p.first);
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      Token t;
      t.text = texts_[i];
      t.kind = parts[i].second;
      t.literal = i + 1 == parts.size();
      tokens.push_back(t);
    }
    return Sentence(std::move(tokens));
  }
  Sentence words(const std::vector<std::string>& ws) {
    std::vector<std::pair<std::string, TokenType>> parts;
    for (const auto& w : ws) parts.emplace_back(w, TokenType::Word);
    return sentence(parts);
  }

  std::vector<std::string> texts_;
  const Album album_{};
};

TEST_F(MultiWord, LongerBaseFirstThenListOrder) {
  const auto single =
      list_of<WpCustom>({{"i gå", 7}, {"i går kväll", 3}, {"jag i gå", 2}, {"jag i gården", 9}});
  EXPECT_EQ(found(album_.multi_word_search(single, words({"jag", "i", "gå"}))),
            (std::vector<Found>{{"gå", 2, 0, 2, 4, 2},
                                {"gården", 2, 0, 9, 4, 2},
                                {"gå", 1, 0, 7, 4, 2},
                                {"går kväll", 1, 0, 3, 4, 2}}));
}

TEST_F(MultiWord, AtMostOneWordMore) {
  const auto single = list_of<WpCustom>({{"i gå", 0}, {"i går kväll", 0}, {"i går kväll nu", 0}});
  EXPECT_EQ(found(album_.multi_word_search(single, words({"i", "gå"}))),
            (std::vector<Found>{{"gå", 1, 0, 0, 4, 2}, {"går kväll", 1, 0, 0, 4, 2}}));
  // One token: no base at all.
  EXPECT_TRUE(album_.multi_word_search(single, words({"i"})).empty());
}

TEST_F(MultiWord, PlaceholdersAndTrailingSpace) {
  const auto single = list_of<WpCustom>({{"i gå", 0}, {"i går", 5}});
  // The sentence start contributes "<S>", so only the two-token base finds.
  const auto after_start =
      found(album_.multi_word_search(single, sentence({{"", TokenType::SentenceStart},
                                                       {"i", TokenType::Word},
                                                       {"gå", TokenType::Word}})));
  ASSERT_EQ(after_start.size(), 2u);
  EXPECT_EQ(after_start[0].order, 1u);

  // A last token with empty text makes the base end in a space: the cut is at
  // its end and the candidates are the continuations.
  EXPECT_EQ(found(album_.multi_word_search(single, sentence({{"i", TokenType::Word},
                                                             {"", TokenType::Space}}))),
            (std::vector<Found>{{"gå", 1, 0, 0, 4, 2}, {"går", 1, 0, 5, 4, 2}}));

  // A base that ISO-8859-1 cannot hold finds nothing.
  EXPECT_TRUE(album_.multi_word_search(single, words({"i", "€"})).empty());
}

}  // namespace
}  // namespace wordloom
