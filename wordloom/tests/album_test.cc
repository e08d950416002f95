#include "wordloom/src/album.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/langdata.h"
#include "wordloom/src/encoder.h"
#include "testsupport/wordzest_builder.h"

namespace wordloom {
namespace {

using testsupport::AlbumSpec;
using testsupport::album_bytes;
using testsupport::Bytes;

std::string dictionary_blob(const std::vector<std::string>& words) {
  const std::vector<std::uint8_t> blob = testsupport::build_wordzest_blob(words);
  return std::string(blob.begin(), blob.end());
}

// A small model of every field, in the given format.
AlbumSpec full_spec(std::uint8_t version) {
  AlbumSpec s;
  s.version = version;
  s.label = "test model";
  s.date = "2024-05-01T10:00:00+02:00";
  s.language = 3;
  s.flag = 1;
  s.wp1 = testsupport::words_of({"Haus", "haus", "hause", "Hund"}, 4);
  s.wp1[1].rank = 9;
  s.wp2 = testsupport::words_of({"der", "die"}, 1);
  s.wp2z = testsupport::DictionarySpec{dictionary_blob({"das", "dass", "der"}), 7};
  // bigram of word 1 ("haus") -> word 3
  s.ngrams = {{0xFFFF, {{1, {1, {3}, {}}}}}};
  s.idmap = {"Haus", "haus", "hause", "Hund"};
  s.confusable_index = {{"das", {0}}};
  s.confusable_sets = {"<das> oder <dass>"};
  s.abbreviations = {"z.B.", "usw."};
  return s;
}

TEST(Album, SmallestFormat8BufferIs65Bytes) {
  const Bytes b = album_bytes(AlbumSpec{});
  ASSERT_EQ(b.size(), 65u);
  const Result<Album> a = Album::from_bytes(b);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->meta().version, 8);
  EXPECT_FALSE(a->has_date());
  EXPECT_FALSE(a->meta().label);
  EXPECT_TRUE(a->wp1().empty());
  EXPECT_FALSE(a->wp2z());
  EXPECT_EQ(a->ngrams().graph().edge_count(), 0u);
  EXPECT_TRUE(a->abbreviations().empty());

  // Cut short by any number of bytes, it fails; extra bytes are ignored.
  for (std::size_t n = 1; n < b.size(); ++n) {
    EXPECT_FALSE(Album::from_bytes(std::span(b).first(n))) << n;
  }
  Bytes longer = b;
  longer.insert(longer.end(), {0xFF, 0x02, 0x07});
  EXPECT_TRUE(Album::from_bytes(longer));
}

TEST(Album, ReadsEveryFieldOfEachFormat) {
  for (const std::uint8_t version : {6, 7, 8}) {
    SCOPED_TRACE(static_cast<int>(version));
    const Bytes b = album_bytes(full_spec(version));
    const Result<Album> a = Album::from_unencrypted_bytes(b);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->meta().version, version);
    EXPECT_EQ(a->meta().label, "test model");
    ASSERT_TRUE(a->has_date());
    EXPECT_EQ(a->meta().date->unix_seconds, 1714550400);
    EXPECT_EQ(a->language(), 3);
    EXPECT_EQ(a->meta().flag, version != 6);  // format 6 has no flag: false
    ASSERT_EQ(a->wp1().size(), 4u);
    EXPECT_EQ(a->wp1().words()[1].rank, 9);
    EXPECT_EQ(a->wp2().size(), 2u);
    ASSERT_TRUE(a->wp2z());
    EXPECT_EQ(a->wp2z()->nwords(), 7u);  // as stored; init has not run
    EXPECT_EQ(a->confusables().get("das", ""), "<das> oder <dass>");
    EXPECT_EQ(a->abbreviations(), (std::vector<std::string>{"z.B.", "usw."}));
    // The abbreviation keeps "z.B." whole instead of ending a sentence.
    EXPECT_EQ(a->tokenize("siehe z.B. Haus").size(), 3u);
    EXPECT_EQ(Album().tokenize("siehe z.B. Haus").size(), 2u);
    // Word ids: format 8 takes the later "haus"; formats 6 and 7 derive them
    // from wp1, where "haus" (rank 9) outranks "Haus" (rank 4).
    EXPECT_EQ(a->ngrams().idmap().get_id("HAUS"), 1);
    const std::string_view ctx[] = {"Haus"};
    std::vector<std::string> offered;
    a->ngrams().walk(ctx, "", [&](const Stringx& w, std::uint64_t, std::uint8_t) {
      offered.push_back(w.to_text());
      return false;
    });
    EXPECT_EQ(offered, (std::vector<std::string>{"Hund"}));

    // Every shorter prefix of the buffer fails; no format crashes.
    for (std::size_t n = 0; n < b.size(); ++n) {
      EXPECT_FALSE(Album::from_unencrypted_bytes(std::span(b).first(n))) << n;
    }
  }
}

TEST(Album, EveryFlippedBitLoadsOrFailsCleanly) {
  // Under the sanitizers this shows that no damaged byte makes the reader
  // read out of bounds or misbehave; each load ends in a value or an error.
  for (const std::uint8_t version : {6, 8}) {
    const Bytes b = album_bytes(full_spec(version));
    std::size_t failed = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
      for (int bit = 0; bit < 8; ++bit) {
        Bytes damaged = b;
        damaged[i] ^= static_cast<std::uint8_t>(1u << bit);
        failed += Album::from_bytes(damaged).ok() ? 0 : 1;
      }
    }
    EXPECT_GT(failed, 0u);
  }
}

TEST(Album, LoadingInitialisesTheDictionaryOnce) {
  const Result<Album> a = Album::from_bytes(album_bytes(full_spec(8)));
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(a->wp2z());
  EXPECT_TRUE(a->wp2z()->initialized());
  EXPECT_EQ(a->wp2z()->nwords(), 3u);  // the blob's own count replaces the stored 7

  AlbumSpec broken = full_spec(8);
  broken.wp2z = testsupport::DictionarySpec{"<WORDLIST>\nnot a dictionary", 1};
  EXPECT_FALSE(Album::from_bytes(album_bytes(broken)));
  EXPECT_FALSE(Album::from_bytes(testsupport::seal(album_bytes(broken))));
  // The plain reader does not run init.
  EXPECT_TRUE(Album::from_unencrypted_bytes(album_bytes(broken)));
}

TEST(Album, VersionAndEmptyBufferMessages) {
  const Result<Album> empty = Album::from_bytes({});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "No bytes to be loaded");
  for (const std::uint8_t v : {0, 5, 9, 255}) {
    const Bytes b = {v, 0, 0, 0, 0, 0, 0, 0};
    const Result<Album> a = Album::from_bytes(b);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error(), "Unsupported album version " + std::to_string(v));
  }
}

TEST(Album, EachBadFieldFailsTheLoad) {
  struct Case {
    const char* name;
    void (*damage)(AlbumSpec&);
  } cases[] = {
      {"language 6", [](AlbumSpec& s) { s.language = 6; }},
      {"flag 2", [](AlbumSpec& s) { s.flag = 2; }},
      {"date not RFC 3339", [](AlbumSpec& s) { s.date = "1 May 2024"; }},
      {"label not UTF-8", [](AlbumSpec& s) { s.label = "\xFF"; }},
      {"abbreviation not UTF-8", [](AlbumSpec& s) { s.abbreviations = {"a\xC3"}; }},
      {"confusable set not UTF-8", [](AlbumSpec& s) { s.confusable_sets = {"\xED\xA0\x80"}; }},
      {"n-gram list tag 4", [](AlbumSpec& s) { s.ngrams = {{1, {{2, {4, {}, {}}}}}}; }},
  };
  for (const auto& c : cases) {
    AlbumSpec s = full_spec(8);
    c.damage(s);
    const Result<Album> a = Album::from_bytes(album_bytes(s));
    EXPECT_FALSE(a) << c.name;
  }
  // Language 5 and an absent date are fine.
  AlbumSpec s = full_spec(8);
  s.language = 5;
  s.date.reset();
  const Result<Album> a = Album::from_bytes(album_bytes(s));
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->language(), 5);
  EXPECT_FALSE(a->has_date());
}

TEST(Album, BadOptionTagsFail) {
  // Byte 1 is the label's tag, byte 2 the date's (label absent); the
  // dictionary's tag follows the two empty word lists.
  Bytes b = album_bytes(AlbumSpec{});
  for (const std::size_t at : {std::size_t{1}, std::size_t{2}, std::size_t{24}}) {
    Bytes bad = b;
    bad[at] = 2;
    EXPECT_FALSE(Album::from_bytes(bad)) << at;
  }
}

TEST(Album, HugeDeclaredCountFailsWithoutReserving) {
  // wp1 count at offset 8 of the smallest buffer.
  Bytes b = album_bytes(AlbumSpec{});
  for (int i = 0; i < 8; ++i) b[8 + static_cast<std::size_t>(i)] = 0xFF;
  const Result<Album> a = Album::from_bytes(b);
  ASSERT_FALSE(a);
  EXPECT_NE(a.error().find("wp1"), std::string::npos) << a.error();
}

TEST(Album, EnvelopeOpensToTheSameModelAndFallsBackToPlainReading) {
  const Bytes plain = album_bytes(full_spec(8));
  const Result<Album> sealed = Album::from_bytes(testsupport::seal(plain));
  ASSERT_TRUE(sealed) << sealed.error();
  EXPECT_EQ(sealed->meta().label, "test model");
  EXPECT_EQ(sealed->wp1().size(), 4u);
  EXPECT_EQ(sealed->confusables().get("das", ""), "<das> oder <dass>");

  // Older formats sealed are converted as well.
  const Result<Album> sealed6 = Album::from_bytes(testsupport::seal(album_bytes(full_spec(6))));
  ASSERT_TRUE(sealed6) << sealed6.error();
  EXPECT_EQ(sealed6->meta().version, 6);

  // A tag that does not verify: read as plain data, which fails on the
  // nonce's first byte (0xA0).
  Bytes damaged = testsupport::seal(plain);
  damaged.back() ^= 1;
  const Result<Album> bad = Album::from_bytes(damaged);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Unsupported album version 160");

  // A wrong key is no envelope either.
  std::array<std::uint8_t, 32> other{};
  EXPECT_FALSE(Album::from_bytes(testsupport::seal(plain, other)));

  // An envelope whose plaintext does not read is read as plain data too.
  const Result<Album> junk = Album::from_bytes(testsupport::seal(Bytes{9, 9, 9}));
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error(), "Unsupported album version 160");

  // Plain data that is at least 40 bytes long is read as plain data.
  ASSERT_GE(plain.size(), 40u);
  EXPECT_TRUE(Album::from_bytes(plain));
}

Token word_token(std::string_view text, bool literal = false) {
  return Token{text, TokenType::Word, literal, false};
}

// An album whose bigram list after "go" holds `ngram_hits` words "ab0", "ab1", ...
// and whose wp1 holds 100 words "ab00".."ab99" with rank 1.
Album completion_album(std::size_t ngram_hits) {
  AlbumSpec s;
  s.date = "2024-01-01T00:00:00Z";
  std::vector<std::string> wp1;
  for (int i = 0; i < 100; ++i) wp1.push_back("ab" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  s.wp1 = testsupport::words_of(wp1, 1);
  s.idmap = {"go"};
  testsupport::PredListSpec list{2, {}, {}};
  for (std::size_t i = 0; i < ngram_hits; ++i) {
    s.idmap.push_back("ab" + std::to_string(i) + "x");
    list.ids.push_back(static_cast<std::uint16_t>(i + 1));
  }
  s.ngrams = {{0xFFFF, {{0, list}}}};
  Result<Album> a = Album::from_bytes(album_bytes(s));
  EXPECT_TRUE(a) << a.error();
  return std::move(a).value();
}

std::size_t count_order(const CandidateSet& set, std::uint64_t order) {
  std::size_t n = 0;
  for (const Candidate& c : set.candidates()) n += c.order == order ? 1 : 0;
  return n;
}

TEST(Album, NgramPredictTopsUpWithCompletions) {
  const Sentence typed({word_token("go"), word_token("ab", true)});
  {
    const Album a = completion_album(40);
    const CandidateSet set = a.ngram_for_sentence(typed);
    EXPECT_EQ(set.size(), 40u);
    EXPECT_EQ(count_order(set, 1), 40u);
  }
  {
    const Album a = completion_album(10);
    const CandidateSet set = a.ngram_for_sentence(typed);
    EXPECT_EQ(set.size(), 40u);
    EXPECT_EQ(count_order(set, 1), 10u);
    EXPECT_EQ(count_order(set, 0), 30u);
    EXPECT_EQ(Encoder::decode(set.candidates()[10].word), "ab00");
    EXPECT_TRUE(a.ngram_predict(typed, Options{0, 0, 0}).empty());
    // A typed word or mark beyond ISO-8859-1 begins neither an n-gram word
    // nor a completion.
    for (const char* beyond : {"привет", "\u201D"}) {
      EXPECT_TRUE(a.ngram_for_sentence(Sentence({word_token("go"), word_token(beyond, true)})).empty())
          << beyond;
    }
  }
  const Album a = completion_album(0);
  // A sentence start: completions of the empty prefix from the list's start.
  const CandidateSet after_start =
      a.ngram_predict(Sentence({Token{"<S>", TokenType::SentenceStart, false, false}}),
                      Options{0, 3, 0});
  ASSERT_EQ(after_start.size(), 3u);
  EXPECT_EQ(Encoder::decode(after_start.candidates()[0].word), "ab00");
  EXPECT_EQ(Encoder::decode(after_start.candidates()[2].word), "ab02");
  // The only key is the empty text: no completions.
  EXPECT_TRUE(a.ngram_for_sentence(Sentence({word_token("", true)})).empty());
  // tokenize uses the album's abbreviations.
  EXPECT_EQ(a.tokenize("go ab").size(), 2u);
}

}  // namespace
}  // namespace wordloom
