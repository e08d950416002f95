#include "wordloom/src/ngram.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "testsupport/langdata.h"
#include "wordloom/src/encoder.h"

namespace wordloom {
namespace {

using testsupport::ByteWriter;
using testsupport::PredListSpec;

PredWordlist read_list(const PredListSpec& spec, bool* ok = nullptr) {
  ByteWriter w;
  testsupport::write_pred_list(w, spec);
  RecordReader in(w.data());
  PredWordlist list = read_pred_wordlist(in);
  if (ok) *ok = in.ok();
  EXPECT_TRUE(!in.ok() || in.remaining() == 0);
  return list;
}

TEST(PredWordlist, ExpandsEachTag) {
  EXPECT_TRUE(read_list({0, {}, {}}).empty());
  EXPECT_EQ(read_list({1, {42}, {}}), (PredWordlist{{42, 255}}));
  EXPECT_TRUE(read_list({3, {}, {}}).empty());
  EXPECT_EQ(read_list({3, {}, {{7, 9}, {3, 200}}}), (PredWordlist{{7, 9}, {3, 200}}));

  std::vector<std::uint16_t> ids(300);
  for (std::uint16_t i = 0; i < 300; ++i) ids[i] = static_cast<std::uint16_t>(1000 + i);
  const PredWordlist ranked = read_list({2, ids, {}});
  ASSERT_EQ(ranked.size(), 256u);
  EXPECT_EQ(ranked.front(), (PredEntry{1000, 255}));
  EXPECT_EQ(ranked.back(), (PredEntry{1255, 0}));

  bool ok = true;
  EXPECT_TRUE(read_list({4, {}, {}}, &ok).empty());
  EXPECT_FALSE(ok);
}

TEST(NgramGraph, LookupFollowsTheEdgeLayoutAndKeepsTheLaterList) {
  std::vector<AdjacencyEntry> entries = {
      {kNgramSpecial, 5, {{1, 10}}},  // bigram of word 5
      {5, 4, {{2, 20}}},              // trigram of (4, 5)
      {5, 4, {{3, 30}}},              // repeated pair: this list wins
  };
  const NgramGraph g = NgramGraph::from(std::move(entries));
  const std::uint16_t ctx[] = {4, 5};
  ASSERT_NE(g.lookup(ctx, 2), nullptr);
  EXPECT_EQ(*g.lookup(ctx, 2), (PredWordlist{{3, 30}}));
  ASSERT_NE(g.lookup(ctx, 1), nullptr);
  EXPECT_EQ(*g.lookup(ctx, 1), (PredWordlist{{1, 10}}));
  EXPECT_EQ(g.lookup(std::span(ctx).last(1), 2), nullptr);
  EXPECT_EQ(g.lookup({}, 1), nullptr);
  const std::uint16_t other[] = {5, 4};
  EXPECT_EQ(g.lookup(other, 2), nullptr);

  const NgramGraph empty;
  EXPECT_EQ(empty.special(), 0xFFFF);
  EXPECT_EQ(empty.lookup(ctx, 1), nullptr);
  EXPECT_EQ(empty.lookup(ctx, 2), nullptr);
}

std::vector<Stringx> stringxs(const std::vector<std::string>& texts) {
  std::vector<Stringx> out;
  for (const auto& t : texts) out.push_back(Stringx::from(t));
  return out;
}

TEST(WordIdMap, DuplicateKeysAndTheIdLimit) {
  // Format 8: the later position of a key wins; keys are lower case.
  const WordIdMap plain = WordIdMap::from(stringxs({"The", "the", "Över"}));
  EXPECT_EQ(plain.get_id("THE"), 1);
  EXPECT_EQ(plain.get_id("öVER"), 2);
  EXPECT_EQ(plain.get_id("O\u0308ver"), 2);  // O + U+0308 is Ö
  EXPECT_EQ(plain.get_id("x"), std::nullopt);

  // From a ranked list: the first of the highest rank; equal rank keeps it.
  const std::vector<Word<Wp1>> ranked = {
      {Stringx::from("Apple"), 3}, {Stringx::from("apple"), 5}, {Stringx::from("APPLE"), 5}};
  EXPECT_EQ(WordIdMap::from_ranked(ranked).get_id("apple"), 1);

  // Positions from 65535 on get no id instead of wrapping onto 0..
  std::vector<Stringx> many;
  for (std::size_t i = 0; i < 65537; ++i) many.push_back(Stringx(std::string("w").append(std::to_string(i))));
  const WordIdMap big = WordIdMap::from(many);
  EXPECT_EQ(big.get_id("w65534"), 65534);
  EXPECT_EQ(big.get_id("w65535"), std::nullopt);
  EXPECT_EQ(big.get_id("w65536"), std::nullopt);
  EXPECT_EQ(big.get_id("w0"), 0);
  std::vector<Word<Wp1>> many_ranked;
  for (auto& s : many) many_ranked.push_back({std::move(s), 0});
  const WordIdMap big_ranked = WordIdMap::from_ranked(many_ranked);
  EXPECT_EQ(big_ranked.get_id("w65534"), 65534);
  EXPECT_EQ(big_ranked.get_id("w65535"), std::nullopt);
  EXPECT_EQ(big_ranked.words().size(), 65537u);
}

TEST(WordIdMap, GetIdsTakesTheKnownRunAtTheEnd) {
  const WordIdMap m = WordIdMap::from(stringxs({"a", "b", "c"}));
  const std::string_view texts[] = {"a", "zz", "B", "c"};
  EXPECT_EQ(m.get_ids(texts), (std::vector<std::uint16_t>{1, 2}));
  const std::string_view unknown_last[] = {"a", "zz"};
  EXPECT_TRUE(m.get_ids(unknown_last).empty());
}

using Offer = std::tuple<std::string, std::uint64_t, int>;

std::vector<Offer> walk(const NgramPredictor& p, std::vector<std::string_view> context,
                        std::string_view prefix_utf8, std::size_t max = 100) {
  std::vector<Offer> out;
  const Stringx prefix = Encoder::encode(prefix_utf8);
  p.walk(context, prefix.bytes(), [&](const Stringx& w, std::uint64_t order, std::uint8_t score) {
    out.emplace_back(w.to_text(), order, score);
    return out.size() >= max;
  });
  return out;
}

NgramPredictor sample_predictor() {
  // ids: 0 i, 1 think, 2 the, 3 The, 4 THEN, 5 a, 6 école, 7 ecole
  std::vector<AdjacencyEntry> entries = {
      {1, 0, {{2, 9}, {5, 8}, {3, 7}, {4, 6}, {99, 5}}},    // trigram "i think"
      {kNgramSpecial, 1, {{4, 50}, {6, 40}, {7, 30}}},      // bigram "think"
  };
  return NgramPredictor(NgramGraph::from(std::move(entries)),
                        WordIdMap::from(stringxs({"i", "think", "the", "The", "THEN", "a",
                                                  "école", "ecole"})));
}

TEST(NgramPredictor, WalkOrdersTrigramsFirstAndFiltersByPrefix) {
  const NgramPredictor p = sample_predictor();
  // Id 99 lies beyond the word table and is skipped.
  EXPECT_EQ(walk(p, {"I", "think"}, ""),
            (std::vector<Offer>{{"the", 2, 9}, {"a", 2, 8}, {"The", 2, 7}, {"THEN", 2, 6},
                                {"THEN", 1, 50}, {"école", 1, 40}, {"ecole", 1, 30}}));
  EXPECT_EQ(walk(p, {"I", "think"}, "th"),
            (std::vector<Offer>{{"the", 2, 9}, {"The", 2, 7}, {"THEN", 2, 6}, {"THEN", 1, 50}}));
  EXPECT_EQ(walk(p, {"think"}, "e"), (std::vector<Offer>{{"école", 1, 40}, {"ecole", 1, 30}}));
  EXPECT_EQ(walk(p, {"think"}, "é"), (std::vector<Offer>{{"école", 1, 40}}));
  // Only the last word known: bigrams only. Last word unknown: nothing.
  EXPECT_EQ(walk(p, {"you", "think"}, "th"), (std::vector<Offer>{{"THEN", 1, 50}}));
  EXPECT_TRUE(walk(p, {"think", "zebra"}, "").empty());
  EXPECT_TRUE(walk(p, {}, "").empty());
  // A full set ends the walk before the bigram list.
  EXPECT_EQ(walk(p, {"i", "think"}, "", 3).size(), 3u);
}

TEST(NgramPredictor, TheReservedIdNamesNoWordEvenInAnOverlongTable) {
  // Position 65535 has no id, so a list entry 0xFFFF (the reserved node)
  // must not offer the word stored there.
  std::vector<Stringx> many;
  for (std::size_t i = 0; i < 65537; ++i) many.push_back(Stringx(std::string("w").append(std::to_string(i))));
  std::vector<AdjacencyEntry> entries = {{kNgramSpecial, 0, {{kNgramSpecial, 9}, {65534, 8}}}};
  const NgramPredictor p(NgramGraph::from(std::move(entries)), WordIdMap::from(std::move(many)));
  EXPECT_EQ(walk(p, {"w0"}, ""), (std::vector<Offer>{{"w65534", 1, 8}}));
}

Token word_token(std::string_view text, bool literal = false) {
  return Token{text, TokenType::Word, literal, false};
}

TEST(NgramPredictor, PredictFromSentences) {
  const NgramPredictor p = sample_predictor();
  const auto words = [](const CandidateSet& set) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const Candidate& c : set.candidates()) {
      EXPECT_EQ(c.wordlist, 1);
      EXPECT_EQ(c.source, 0);
      out.emplace_back(Encoder::decode(c.word), c.order);
    }
    return out;
  };
  const Options wide{0, 40, 0};
  // "I think th": trigram hits first, then the bigram hit of a new word.
  const Sentence s({word_token("I"), Token{"", TokenType::Space, false, false}, word_token("think"),
                    word_token("th", true)});
  EXPECT_EQ(ngram_keys(s), (std::vector<std::string_view>{"I", "think", "th"}));
  EXPECT_EQ(words(p.predict(s, wide)),
            (std::vector<std::pair<std::string, std::uint64_t>>{
                {"the", 2}, {"The", 2}, {"THEN", 2}}));  // THEN of the bigram list is a duplicate

  // With room for 3 the walk stops in the trigram list.
  const Sentence all({word_token("i"), word_token("think"), word_token("", true)});
  EXPECT_EQ(p.predict(all, Options{0, 3, 0}).size(), 3u);

  // A typed word beyond ISO-8859-1 begins no word.
  const Sentence beyond({word_token("i"), word_token("think"), word_token("привет", true)});
  EXPECT_TRUE(p.predict(beyond, wide).empty());

  // One token: no context. Empty sentence: nothing. Placeholders are keys.
  EXPECT_TRUE(p.predict(Sentence({word_token("think", true)}), wide).empty());
  EXPECT_TRUE(p.predict(Sentence(), wide).empty());
  const Sentence start({Token{"<S>", TokenType::SentenceStart, false, false}});
  EXPECT_EQ(ngram_keys(start), (std::vector<std::string_view>{"<S>"}));
  const Sentence number({Token{"42", TokenType::Number, false, false}, word_token("x", true)});
  EXPECT_EQ(ngram_keys(number), (std::vector<std::string_view>{"<NUM>", "x"}));
}

TEST(NgramPredictor, DeserializeFormat8) {
  ByteWriter w;
  testsupport::write_adjacency(
      w, {{0xFFFF, {{1, {3, {}, {{1, 77}}}}}}, {0, {{0xFFFF, {0, {}, {}}}}}});
  w.u64(2).bytes("go").bytes("Go");
  RecordReader in(w.data());
  const NgramPredictor p = NgramPredictor::deserialize(in);
  ASSERT_TRUE(in.ok()) << in.error();
  EXPECT_EQ(p.graph().edge_count(), 2u);
  EXPECT_EQ(p.idmap().get_id("go"), 1);
  EXPECT_EQ(walk(p, {"Go"}, ""), (std::vector<Offer>{{"Go", 1, 77}}));

  // Cut anywhere, it fails.
  for (std::size_t n = 0; n < w.data().size(); ++n) {
    RecordReader cut(std::span(w.data()).first(n));
    (void)NgramPredictor::deserialize(cut);
    EXPECT_FALSE(cut.ok()) << n;
  }
}

}  // namespace
}  // namespace wordloom
