// The prediction pipeline and its records, through the exported functions, on
// small language models written for each group of behaviour.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "testsupport/langdata.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wordzest_builder.h"
#include "zeph/include/zeph.h"
#include "zeph/src/capi.h"
#include "zeph/tests/handles.h"

namespace {

using zeph_test::Engine;
using zeph_test::Result;
using zeph_test::Res2;
using zeph_test::Text;
using testsupport::ZestEntry;

constexpr std::uint32_t kSwedish = 0;
constexpr std::uint32_t kEnglish = 1;
constexpr std::uint32_t kGerman = 3;


// A language model: the dictionary, the first word list (completions), the
// bigram lists (context word -> following words) and confusable sets. A
// dictionary entry without a spelling-variant bit (0x20, 0x40) belongs to
// both variants.
struct Model {
  std::uint32_t language = kEnglish;
  std::vector<ZestEntry> dict;
  std::vector<std::string> wp1;
  std::vector<std::pair<std::string, std::vector<std::string>>> bigrams;
  std::vector<std::pair<std::string, std::vector<std::uint16_t>>> confusable_index;
  std::vector<std::string> confusable_sets;
};

testsupport::Bytes model_bytes(const Model& m) {
  testsupport::AlbumSpec s;
  s.date = "2025-01-02T03:04:05Z";
  s.language = m.language;
  s.wp1 = testsupport::words_of(m.wp1);
  std::vector<ZestEntry> dict = m.dict;
  for (ZestEntry& e : dict) {
    if ((e.attr & 0x60) == 0) e.attr |= 0x60;
  }
  const std::vector<std::uint8_t> blob = testsupport::build_wordzest_blob(dict);
  s.wp2z = testsupport::DictionarySpec{std::string(blob.begin(), blob.end()), m.dict.size()};
  // Word ids in order of first mention; bigram lists hang on the edge from
  // the reserved node to the context word.
  const auto id = [&s](const std::string& w) {
    for (std::size_t i = 0; i < s.idmap.size(); ++i) {
      if (s.idmap[i] == w) return static_cast<std::uint16_t>(i);
    }
    s.idmap.push_back(w);
    return static_cast<std::uint16_t>(s.idmap.size() - 1);
  };
  if (!m.bigrams.empty()) {
    testsupport::NgramRowSpec row{0xFFFF, {}};
    for (const auto& [context, next] : m.bigrams) {
      testsupport::NgramEntrySpec e{id(context), {2, {}, {}}};
      for (const std::string& w : next) e.list.ids.push_back(id(w));
      row.entries.push_back(e);
    }
    s.ngrams.push_back(row);
  }
  s.confusable_index = m.confusable_index;
  s.confusable_sets = m.confusable_sets;
  return testsupport::album_bytes(s);
}

Engine engine_with(const Model& m) {
  Engine z(zeph_new());
  const testsupport::Bytes bytes = model_bytes(m);
  EXPECT_EQ(zeph_load_language_from_buf(z.get(), bytes.data(), bytes.size()), 0);
  return z;
}

struct Options {
  std::uint64_t max = 10;
  std::uint32_t variant = 1;
  std::uint32_t filter = 0;
  std::uint8_t autocorrect = 0;
};

ZephPredictOptions c_options(const Options& o) {
  ZephPredictOptions c{};
  c.autocorrect = o.autocorrect;
  c.variant = o.variant;
  c.filter = o.filter;
  c.max_candidates = o.max;
  return c;
}

Result predict(Zeph* z, const char* text, const Options& o = {}) {
  const ZephPredictOptions c = c_options(o);
  return Result(zeph_predict(z, &c, text));
}

// "word:rank" of every candidate shown, space-separated.
std::string shown(const ZephPredictResult& r) {
  std::string out;
  for (std::uint32_t i = 0; i < r.count; ++i) {
    if (!out.empty()) out += ' ';
    out += std::string(r.candidates[i].word) + ':' + std::to_string(r.candidates[i].rank);
  }
  return out;
}

std::string shown(Zeph* z, const char* text, const Options& o = {}) {
  const Result r = predict(z, text, o);
  return r ? shown(*r) : "(null)";
}

std::string shown(const ZephPredictRes2& r) {
  std::string out;
  for (std::uint64_t i = 0; i < r.count; ++i) {
    if (!out.empty()) out += ' ';
    out += std::string(r.words[i] ? r.words[i] : "(null)") + ':' + std::to_string(r.ranks[i]);
  }
  return out;
}

const ZephCandidate* find(const ZephPredictResult& r, const std::string& word) {
  for (std::uint32_t i = 0; i < r.count; ++i) {
    if (word == r.candidates[i].word) return &r.candidates[i];
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Arguments and records

// What "hel" gives in small_english: completions ranked by their extra
// length, then phonetic guesses by cost.
constexpr const char* kHel = "hel:0 help:6 hello:7 helot:7 halo:6 hollow:6 hero:12";

Model small_english() {
  Model m;
  m.dict = {{"hello", 1}, {"help", 2}, {"halo"}, {"hero"}, {"helot"}, {"hollow"}};
  return m;
}

TEST(PredictRecords, MissingArgumentsGiveTheEmptyRecordOrNull) {
  const Engine z = engine_with(small_english());
  const ZephPredictOptions o = c_options({});
  const ZephPredictResult zero{};
  for (const auto& [engine, options, text] :
       {std::tuple<Zeph*, const ZephPredictOptions*, const char*>{nullptr, &o, "hel"},
        {z.get(), nullptr, "hel"},
        {z.get(), &o, nullptr}}) {
    const Result r(zeph_predict(engine, options, text));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::memcmp(r.get(), &zero, sizeof zero), 0);
  }
  EXPECT_EQ(zeph_predict2(nullptr, 3, 0, "hel"), nullptr);
  EXPECT_EQ(zeph_predict2(z.get(), 3, 0, nullptr), nullptr);
  zeph_predict_result_free(nullptr);
  zeph_predictres2_free(nullptr);
}

TEST(PredictRecords, InvalidUtf8IsTheEmptyTextOrNull) {
  const Engine z = engine_with(small_english());
  EXPECT_EQ(shown(z.get(), "hel"), kHel);
  // The empty text has no typed word and, here, nothing else to offer.
  EXPECT_EQ(shown(z.get(), "hel\xC3"), "");
  EXPECT_EQ(shown(z.get(), "\xED\xA0\x80"), "");
  EXPECT_EQ(zeph_predict2(z.get(), 3, 0, "hel\xC3"), nullptr);
}

TEST(PredictRecords, NoLanguageOrNoWantedCandidatesGiveNothing) {
  Engine none(zeph_new());
  EXPECT_EQ(predict(none.get(), "hello")->count, 0u);
  const Res2 r2(zeph_predict2(none.get(), 5, 0, "hello"));
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(r2->count, 0u);
  EXPECT_EQ(r2->typed_known, 0u);

  const Engine z = engine_with(small_english());
  EXPECT_EQ(predict(z.get(), "hello", {.max = 0})->count, 0u);
  EXPECT_EQ(z->engine.predict(c_options({.max = 25}), "hello").limit(), 10u);
}

TEST(PredictRecords, EntriesCarryTheCandidateFields) {
  const Engine z = engine_with(small_english());
  const Result r = predict(z.get(), "I say hel");
  ASSERT_EQ(shown(*r), kHel);
  const ZephCandidate& typed = r->candidates[0];
  EXPECT_EQ(typed.replace_len, 3u);
  EXPECT_EQ(typed.unknown, 1);
  EXPECT_EQ(typed.differs, 0);
  EXPECT_EQ(typed.userword, 0);
  EXPECT_EQ(typed.note, nullptr);
  EXPECT_EQ(r->candidates[1].unknown, 0);
  EXPECT_EQ(r->reserved, 0u);
  // Entries past the count are all zero.
  const ZephCandidate zero{};
  EXPECT_EQ(std::memcmp(&r->candidates[7], &zero, sizeof zero), 0);
}

TEST(PredictRecords, LimitAgainstTheTwoPlacesBeyondIt) {
  const Engine z = engine_with(small_english());
  // helo: a complete match (helot) and three phonetic guesses fill the five
  // places of a list for three; zeph_predict shows three of them.
  const Result r = predict(z.get(), "helo", {.max = 3});
  EXPECT_EQ(shown(*r), "helo:0 helot:6 hello:1");
  const Res2 r2(zeph_predict2(z.get(), 3, 0, "helo"));
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(r2->count, 5u);
  EXPECT_STREQ(r2->words[0], "helo");
  EXPECT_EQ(r2->words[10], nullptr);
  EXPECT_EQ(r2->ranks[10], 0u);

  // max 0 counts as 1, above 10 as 10.
  const Res2 one(zeph_predict2(z.get(), 0, 0, "helo"));
  EXPECT_EQ(one->count, 3u);  // the typed word and two guesses past the limit
  const Res2 all(zeph_predict2(z.get(), 50, 0, "helo"));
  EXPECT_EQ(all->count, 7u);
}

TEST(PredictRecords, TypedKnownAndVariantFlag) {
  Model m = small_english();
  m.dict.push_back({"color", 0x20});  // spelling variant 2 only
  const Engine z = engine_with(m);
  ASSERT_EQ(zeph_add_userword(z.get(), "zzq"), 0);
  const auto known = [&](const char* text, std::int32_t variant_flag) {
    const Res2 r(zeph_predict2(z.get(), 3, variant_flag, text));
    return r ? static_cast<int>(r->typed_known) : -1;
  };
  EXPECT_EQ(known("hello", 0), 1);
  EXPECT_EQ(known("zzq", 0), 1);  // a user word
  EXPECT_EQ(known("qqx", 0), 0);
  EXPECT_EQ(known("color", 0), 0);   // variant 1
  EXPECT_EQ(known("color", 1), 1);   // variant 2
  EXPECT_EQ(known("color", -1), 1);  // any non-zero flag
  EXPECT_EQ(known("", 0), 0);        // no typed word, empty list
}

TEST(PredictRecords, RecordsOutliveTheEngineAndMoveToOtherThreads) {
  Engine z = engine_with(small_english());
  Result r = predict(z.get(), "hel");
  Res2 r2(zeph_predict2(z.get(), 3, 0, "hel"));
  z.reset();
  std::thread([r = std::move(r), r2 = std::move(r2)] {
    EXPECT_EQ(shown(*r), kHel);
    EXPECT_STREQ(r2->words[0], "hel");
  }).join();
}

TEST(PredictRecords, WordWithNulIsNeverOffered) {
  // A word holding a NUL would reach the caller cut at the NUL, here as the
  // empty text with replace length 3: accepting it would erase the typing. A
  // single's text file adds no word for such a line; a catalogue file (like
  // language data) stores words as counted bytes and may hold one, which the
  // list then never offers, as completion, phrase or phonetic match.
  testsupport::TempDir tmp;
  const std::string text_file = tmp.write("words.txt", std::string("qal\0pha\ngo on\0w\n", 17));
  const std::string catalogue = (tmp.path() / "cat.bin").string();
  ASSERT_TRUE(testsupport::write_file(
      catalogue, testsupport::catalogue_bytes({testsupport::SingleSpec{
                     1, "t", "d", {{std::string("qal\0pha", 7)}, {std::string("go on\0w", 8)}}, 1}})));
  const Engine z = engine_with(small_english());
  // The candidates without any single.
  const std::string qal = shown(z.get(), "qal");
  const std::string go_o = shown(z.get(), "go o");
  ASSERT_EQ(zeph_singles_load_textfile(z.get(), text_file.c_str(), 2, "t", "d"), 0);
  EXPECT_EQ(z->engine.catalogue()[0].wordlist.size(), 0u);
  ASSERT_EQ(zeph_singles_clear(z.get()), 0);
  ASSERT_EQ(zeph_singles_load(z.get(), catalogue.c_str()), 0);
  ASSERT_EQ(z->engine.catalogue()[0].wordlist.size(), 2u);
  EXPECT_EQ(shown(z.get(), "qal"), qal);
  EXPECT_EQ(shown(z.get(), "go o"), go_o);
  for (const char* text : {"qal", "go o"}) {
    const Res2 r2(zeph_predict2(z.get(), 10, 0, text));
    for (std::uint64_t i = 0; i < r2->count; ++i) EXPECT_NE(r2->words[i], nullptr) << text;
  }
}

// ---------------------------------------------------------------------------
// Sources one by one

TEST(PredictSources, TypedWordListTypes) {
  Model m = small_english();
  m.dict.push_back({"rare", 0x8000});   // known when typed, never offered
  m.dict.push_back({"level3", 3});
  const Engine z = engine_with(m);
  ASSERT_EQ(zeph_add_userword(z.get(), "zzq"), 0);
  testsupport::TempDir tmp;
  const std::string path = tmp.write("single.txt", "qqx\n");
  ASSERT_EQ(zeph_singles_load_textfile(z.get(), path.c_str(), 2, "t", "d"), 0);

  const auto first = [&](const char* text, const Options& o = {}) {
    const Result r = predict(z.get(), text, o);
    return r->count == 0 ? ZephCandidate{} : r->candidates[0];
  };
  EXPECT_EQ(first("hello").unknown, 0);
  EXPECT_EQ(first("Hello").unknown, 0);  // capitalized typing of a lower-case entry
  EXPECT_EQ(first("zzq").userword, 1);
  EXPECT_EQ(first("zzq").unknown, 0);
  EXPECT_EQ(first("qqx").unknown, 0);  // from the enabled single
  EXPECT_EQ(first("qqx").userword, 0);
  EXPECT_EQ(first("rare").unknown, 0);
  EXPECT_EQ(first("level3").unknown, 0);
  EXPECT_EQ(first("level3", {.filter = 2}).unknown, 1);  // the filter limits the level

  // The entry with bit 15 is not offered for anything but the typed word.
  EXPECT_EQ(find(*predict(z.get(), "rar"), "rare"), nullptr);

  ASSERT_EQ(zeph_singles_enable(z.get(), 0, 0), 0);
  EXPECT_EQ(first("qqx").unknown, 1);
}

TEST(PredictSources, UserMagnets) {
  Model m = small_english();
  m.dict.push_back({"zebra"});
  m.dict.push_back({"brb", 0x2000, 0, "zebra"});  // the dictionary's own magnet
  m.dict.push_back({"i"});
  m.dict.push_back({"I"});
  const Engine z = engine_with(m);

  // A dictionary magnet alone. (The phonetic search also finds the magnet
  // entry typed in full; its target is not offered again, which would clear
  // the autocorrect flag. Further down the list zebra is a poor guess.)
  Result r = predict(z.get(), "brb");
  EXPECT_EQ(shown(*r), "brb:0 zebra:0 hero:15");
  EXPECT_EQ(r->candidates[1].autocorrect, 1);  // "brb" is unknown as a word

  // A user magnet wins over it, in the magnet step and in the phonetic one;
  // its target is known to no list but the user's.
  ASSERT_EQ(zeph_usermagnets_add(z.get(), "brb", "be right back"), 0);
  r = predict(z.get(), "brb");
  EXPECT_EQ(shown(*r), "brb:0 be right back:0 hero:15 zebra:15");
  EXPECT_EQ(r->candidates[1].autocorrect, 1);
  EXPECT_EQ(r->candidates[1].userword, 1);
  EXPECT_EQ(r->candidates[1].differs, 1);

  // A known typed word's magnet is offered, not applied; "i" always is.
  ASSERT_EQ(zeph_usermagnets_add(z.get(), "hello", "help"), 0);
  ASSERT_EQ(zeph_usermagnets_add(z.get(), "i", "I"), 0);
  r = predict(z.get(), "hello");
  ASSERT_GE(r->count, 2u);
  EXPECT_STREQ(r->candidates[1].word, "help");
  EXPECT_EQ(r->candidates[1].autocorrect, 0);
  EXPECT_EQ(r->candidates[1].unknown, 0);
  r = predict(z.get(), "i");
  EXPECT_EQ(shown(*r), "i:0 I:0");
  EXPECT_EQ(r->candidates[0].unknown, 0);
  EXPECT_EQ(r->candidates[1].autocorrect, 1);

  // With room for one candidate only the typed word is left.
  EXPECT_EQ(shown(z.get(), "brb", {.max = 1}), "brb:0");
}

TEST(PredictSources, DictionaryMagnetTargetsFollowTheQueryRows) {
  Model m = small_english();
  // A target of spelling variant 2 only, and one that is itself a magnet.
  m.dict.push_back({"thx", 0x2000, 0, "thanks"});
  m.dict.push_back({"thanks", 0x20});
  const Engine z = engine_with(m);
  // Variant 2: the magnet step offers the target.
  EXPECT_EQ(shown(z.get(), "thx", {.variant = 2}), "thx:0 thanks:0");
  // Variant 1: the magnet step's lookup refuses the target, but the phonetic
  // search finds the magnet entry typed in full and follows it without a
  // variant.
  const Result r = predict(z.get(), "thx", {.variant = 1});
  EXPECT_EQ(shown(*r), "thx:0 thanks:0");
  // A magnet entry that is not typed in full offers nothing, nor does its own
  // text.
  EXPECT_EQ(shown(z.get(), "thz", {.variant = 1}), "thz:0");
  for (const char* word : {"thx", "thanks"}) {
    EXPECT_EQ(find(*predict(z.get(), "th", {.variant = 1}), word), nullptr) << word;
  }
}

TEST(PredictSources, SinglesPhrasesAndEnabling) {
  const Engine z = engine_with(small_english());
  testsupport::TempDir tmp;
  const std::string path = tmp.write("phrases.txt", "see you later\nsee you soon\nsee you later today\n");
  ASSERT_EQ(zeph_singles_load_textfile(z.get(), path.c_str(), 2, "t", "d"), 0);
  EXPECT_EQ(shown(z.get(), "see you l"), "l:0 later:0 later today:0");
  // After the space the base has two words: one more is all an entry may add.
  EXPECT_EQ(shown(z.get(), "see you "), "later:0 soon:0");
  ASSERT_EQ(zeph_singles_enable(z.get(), 0, 0), 0);
  EXPECT_EQ(shown(z.get(), "see you l"), "l:0");
}

TEST(PredictSources, UserWordAndSingleMatches) {
  Model m;
  m.dict = {{"zebra"}};
  const Engine z = engine_with(m);
  ASSERT_EQ(zeph_add_userword(z.get(), "halo"), 0);
  ASSERT_EQ(zeph_add_userword(z.get(), "helot"), 0);
  testsupport::TempDir tmp;
  const std::string path = tmp.write("single.txt", "hello\nzebra\n");
  ASSERT_EQ(zeph_singles_load_textfile(z.get(), path.c_str(), 2, "t", "d"), 0);

  const Result r = predict(z.get(), "helo");
  // A completion of the typed word, then guesses by cost.
  EXPECT_EQ(shown(*r), "helo:0 helot:6 hello:1 halo:2");
  EXPECT_EQ(find(*r, "helot")->userword, 1);
  EXPECT_EQ(find(*r, "halo")->userword, 1);
  EXPECT_EQ(find(*r, "hello")->userword, 0);
  EXPECT_EQ(find(*r, "hello")->unknown, 0);  // from the single

  ASSERT_EQ(zeph_singles_enable(z.get(), 0, 0), 0);
  EXPECT_EQ(shown(z.get(), "helo"), "helo:0 helot:6 halo:2");
  // One typed character searches no list.
  EXPECT_EQ(shown(z.get(), "h"), "h:0");
}

TEST(PredictSources, AFullListDropsLaterMatchesOfABatch) {
  // The user words' matches are weighed against the list before any of them
  // is added; with room for three (one wanted and two guesses), the third
  // guess of the batch ranks after every entry and is dropped rather than
  // taking the place of the second.
  Model m;
  m.dict = {{"zebra"}};
  const Engine z = engine_with(m);
  for (const char* w : {"halo", "hero", "hollow"}) ASSERT_EQ(zeph_add_userword(z.get(), w), 0);
  const Res2 r(zeph_predict2(z.get(), 1, 0, "helo"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(shown(*r), "helo:0 halo:2 hero:6");
}

TEST(PredictSources, DictionaryMatches) {
  Model m = small_english();
  m.dict.push_back({"Paris"});
  const Engine z = engine_with(m);
  // Complete matches rank by their extra length, guesses by their cost and
  // after every complete one.
  EXPECT_EQ(shown(z.get(), "helo"), "helo:0 helot:6 hello:1 halo:2 help:2 hero:6 hollow:6");
  // A capitalized entry for lower-case typing is one step away.
  const Result r = predict(z.get(), "paris");
  EXPECT_EQ(shown(*r), "paris:0 Paris:1");
  EXPECT_EQ(r->candidates[1].differs, 1);
  // Typed capitalized, every candidate is capitalized; so is every candidate
  // after the typed word at a sentence start.
  EXPECT_EQ(shown(z.get(), "Helo", {.max = 3}), "Helo:0 Helot:6 Hello:1");
  EXPECT_EQ(shown(z.get(), "Oh. helo", {.max = 3}), "helo:0 Helot:6 Hello:1");
  // In level and kind, the engine keeps what the records do not show.
  const ZephPredictOptions o = c_options({});
  const zeph::Candvec list = z->engine.predict(o, "helo");
  ASSERT_EQ(list.candidates()[2].word, "hello");
  EXPECT_EQ(list.candidates()[2].level, 1u);
  EXPECT_EQ(list.candidates()[2].fuzzy, 1);
  EXPECT_EQ(list.candidates()[1].fuzzy, 0);
}

TEST(PredictSources, TypographicMarksBeforeTheTypedWord) {
  Model en = small_english();
  en.dict.push_back({"something"});
  const Engine english = engine_with(en);
  Model de;
  de.language = kGerman;
  de.dict = {{"Hallo"}, {"halb"}, {"Halle"}};
  const Engine german = engine_with(de);
  // An opening quote or a dash glued to the word being typed is a mark of its
  // own, as a plain quote is: the word after it gets the same candidates.
  const struct {
    Zeph* z;
    const char* typeset;
    const char* plain;
    const char* wanted;
  } cases[] = {
      {english.get(), "He said \u201Chel", "He said \"hel", "hello"},
      {english.get(), "He said \u2018hel", "He said hel", "hello"},
      {english.get(), "It was\u2014somethi", "It was somethi", "something"},
      {english.get(), "Wait\u2026 hel", "Wait... hel", "hello"},
      {german.get(), "Er sagte \u201EHal", "Er sagte \"Hal", "Hallo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typeset);
    const Result r = predict(c.z, c.typeset);
    EXPECT_EQ(shown(*r), shown(c.z, c.plain));
    EXPECT_NE(find(*r, c.wanted), nullptr);
  }
}

// ---------------------------------------------------------------------------
// Automatic correction

std::string corrected(Zeph* z, const char* text, std::int32_t variant_flag = 0) {
  const Text t(zeph_autocorrect(z, variant_flag, text));
  return t ? std::string(t.get()) : "(null)";
}

Model correction_model() {
  Model m;
  m.dict = {{"receive"}, {"relieve"}, {"hello"}, {"said"}, {"it"}, {"on"}, {"out"},
            {"the"}, {"teh", 0x2000, 0, "the"}, {"colour", 0x20}, {"color", 0x40}};
  return m;
}

TEST(PredictAutocorrect, OnlyWhenAskedAndThenAtIndexOne) {
  const Engine z = engine_with(correction_model());
  const auto flagged = [&](const Options& o) {
    const Result r = predict(z.get(), "I recieve", o);
    std::string out;
    for (std::uint32_t i = 0; i < r->count; ++i) {
      if (r->candidates[i].autocorrect == 0) continue;
      out += r->candidates[i].word;
      out += ':';
      out += std::to_string(i);
    }
    return out;
  };
  EXPECT_EQ(flagged({.autocorrect = 0}), "");
  EXPECT_EQ(flagged({.autocorrect = 1}), "receive:1");
}

TEST(PredictAutocorrect, ExportedCorrection) {
  const Engine z = engine_with(correction_model());
  EXPECT_EQ(corrected(z.get(), "I recieve"), "receive");
  // A known word in mid-sentence is left alone.
  EXPECT_EQ(corrected(z.get(), "I said hello"), "(null)");
  // A magnet's target is the correction, from the dictionary or the user.
  EXPECT_EQ(corrected(z.get(), "I teh"), "the");
  ASSERT_EQ(zeph_usermagnets_add(z.get(), "brb", "be right back"), 0);
  EXPECT_EQ(corrected(z.get(), "I brb"), "be right back");
  // A word of two characters takes only an exact candidate.
  EXPECT_EQ(corrected(z.get(), "I ot"), "(null)");
  // The variant flag picks the spelling.
  EXPECT_EQ(corrected(z.get(), "I colur", 0), "color");
  EXPECT_EQ(corrected(z.get(), "I colur", 1), "colour");
  // Missing or unreadable arguments, and no language.
  EXPECT_EQ(zeph_autocorrect(nullptr, 0, "I recieve"), nullptr);
  EXPECT_EQ(zeph_autocorrect(z.get(), 0, nullptr), nullptr);
  EXPECT_EQ(zeph_autocorrect(z.get(), 0, "I recieve\xC3"), nullptr);
  const Engine none(zeph_new());
  EXPECT_EQ(zeph_autocorrect(none.get(), 0, "I recieve"), nullptr);
}

// ---------------------------------------------------------------------------
// N-grams

Model ngram_model(std::uint32_t language) {
  Model m;
  m.language = language;
  m.dict = {{"the"}, {"hell"}, {"hele"}, {"helg"}, {"hels"}, {"helmet"}};
  m.bigrams = {{"the", {"hell", "hele", "helg", "hels", "helx"}}};
  m.wp1 = {"helmet", "helpful"};
  return m;
}

TEST(PredictNgrams, RanksPerLanguage) {
  // One letter more is close when it doubles the last letter, and in English
  // also when it is 'e' or 'g'; words the dictionary lacks (helx, helpful)
  // are dropped.
  const Engine de = engine_with(ngram_model(kGerman));
  EXPECT_EQ(shown(de.get(), "the hel"), "hel:0 hell:1 hele:5 helg:5 hels:5 helmet:5");
  const Engine sv = engine_with(ngram_model(kSwedish));
  // Swedish finds hele, helg and hels phonetically at costs 2 and 3, which
  // makes their n-gram entries exact.
  EXPECT_EQ(shown(sv.get(), "the hel"), "hel:0 hele:0 helg:0 hels:0 hell:1 helmet:5 the:7");
  const Engine en = engine_with(ngram_model(kEnglish));
  // English finds hele and hell phonetically at cost 1, exact again; helg
  // keeps rank 1.
  EXPECT_EQ(shown(en.get(), "the hel"), "hel:0 hele:0 hell:0 helg:1 hels:5 helmet:5");
  // Without a context the completions of the first word list remain, and
  // the phonetic matches (complete ones of rank 5 + 1).
  EXPECT_EQ(shown(de.get(), "hel"), "hel:0 helmet:5 hele:6 helg:6 hell:6 hels:6");
}

TEST(PredictNgrams, EmptyTypedWordAndShortLists) {
  const Engine de = engine_with(ngram_model(kGerman));
  // After "the " every bigram that the dictionary holds is offered.
  EXPECT_EQ(shown(de.get(), "the "), "hell:5 hele:5 helg:5 hels:5 helmet:5");
  // Within the limit only.
  EXPECT_EQ(shown(de.get(), "the hel", {.max = 2}), "hel:0 hell:1");
}

// ---------------------------------------------------------------------------
// Typed words beyond ISO-8859-1

// Frequent words as completions and as the n-gram lists after "Hello", "the",
// "said", "costs" and "café", each enough to fill a list of ten; café and
// schön are known words. The dictionary also holds a magnet whose key is the
// empty word, as damaged data may: text that does not fit ISO-8859-1 must not
// be looked up as that key.
Model frequent_words_model(std::uint32_t language) {
  const std::vector<std::string> frequent = {"the", "of", "and", "to", "a", "I",
                                             "in", "is", "it", "that", "was", "for"};
  Model m;
  m.language = language;
  for (const std::string& w : frequent) m.dict.push_back({w});
  for (const char* w : {"Hello", "editor", "point", "said", "costs", "café", "schön", "latte"}) {
    m.dict.push_back({w});
  }
  m.dict.push_back({"", 0x2000, 0, "the"});
  m.wp1 = frequent;
  std::vector<std::string> after_the = {"editor", "point"};
  after_the.insert(after_the.end(), frequent.begin(), frequent.end());
  m.bigrams = {{"Hello", frequent}, {"the", after_the}, {"said", frequent},
               {"costs", frequent}, {"caf\xE9", {"latte"}}};  // n-gram words are ISO-8859-1
  return m;
}

TEST(PredictBeyondLatin1, TypedWordAloneWithoutCorrection) {
  constexpr const char* kHelloNext = "the:5 of:5 and:5 to:5 a:5 in:5 is:5 it:5 that:5 I:5";
  // text, the candidates of zeph_predict and zeph_predict2, the correction.
  const struct {
    const char* text;
    const char* shown;
    const char* correction;
  } cases[] = {
      {"привет", "привет:0", "(null)"},
      {"λόγος", "λόγος:0", "(null)"},
      {"Hello привет", "привет:0", "(null)"},
      {"д", "д:0", "(null)"},
      {"Ω", "Ω:0", "(null)"},
      {"I went to the привет", "привет:0", "(null)"},
      {"Dvořák", "Dvořák:0", "(null)"},
      {"Erdoğan", "Erdoğan:0", "(null)"},
      {"Łódź", "Łódź:0", "(null)"},
      // A mark beyond ISO-8859-1 right before the caret, as "Hello," is.
      {"Hello\u201D", "\u201D:0", "(null)"},
      {"Hello \u2014", "\u2014:0", "(null)"},
      {"He said \u201C", "\u201C:0", "(null)"},
      {"It costs \u20AC", "\u20AC:0", "(null)"},
      // Words that the phonetic preparation would make fit: é, ä or å with a
      // second mark (e or o with that mark composes), Ÿ lower-cased to ÿ, ẞ
      // to ß.
      {"It costs caf\u00E9\u0301", "caf\u00E9\u0301:0", "(null)"},
      {"I said l\u00E4\u0301tte", "l\u00E4\u0301tte:0", "(null)"},
      {"I said th\u00E5\u0300t", "th\u00E5\u0300t:0", "(null)"},
      {"THAŸ", "THAŸ:0", "(null)"},
      {"It COSTẞ", "COSTẞ:0", "(null)"},
      // The user's own magnet for the typed text still applies.
      {"I say спасибо", "спасибо:0 thanks:0", "thanks"},
      // After a space the typed word is empty and the next words fill the list.
      {"Hello ", kHelloNext, "(null)"},
  };
  for (const std::uint32_t language : {kEnglish, kSwedish, kGerman}) {
    const Engine z = engine_with(frequent_words_model(language));
    ASSERT_EQ(zeph_usermagnets_add(z.get(), "спасибо", "thanks"), 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(language) + ": " + c.text);
      const Result r = predict(z.get(), c.text, {.autocorrect = 1});
      EXPECT_EQ(shown(*r), c.shown);
      const Res2 r2(zeph_predict2(z.get(), 10, 0, c.text));
      ASSERT_NE(r2, nullptr);
      EXPECT_EQ(shown(*r2), c.shown);
      EXPECT_EQ(corrected(z.get(), c.text), c.correction);
      if (std::string_view(c.text).ends_with(' ')) continue;
      // The typed word itself comes first, in no word list.
      EXPECT_EQ(r->candidates[0].unknown, 1);
      EXPECT_EQ(r2->typed_known, 0u);
    }
  }
}

TEST(PredictBeyondLatin1, LettersWithCombiningMarksAreTheComposedLetters) {
  const Engine z = engine_with(frequent_words_model(kGerman));
  // e + U+0301 is é, o + U+0308 is ö: known words, left alone.
  for (const char* text : {"We like cafe\u0301", "Das ist scho\u0308n"}) {
    SCOPED_TRACE(text);
    const Res2 r(zeph_predict2(z.get(), 10, 0, text));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->typed_known, 1u);
    EXPECT_EQ(corrected(z.get(), text), "(null)");
  }
  // The typed word is offered composed, once, and the words that begin with
  // it do not differ from it: the same list as for the composed text.
  const Result typed = predict(z.get(), "We like cafe\u0301");
  const Result typed_composed = predict(z.get(), "We like caf\u00E9");
  EXPECT_EQ(shown(*typed), shown(*typed_composed));
  ASSERT_GE(typed->count, 1u);
  EXPECT_STREQ(typed->candidates[0].word, "caf\u00E9");
  EXPECT_EQ(typed->candidates[0].differs, 0);
  EXPECT_EQ(typed->candidates[0].replace_len, 5u);  // the five characters the host holds
  // Before the caret, the decomposed word is the context of café's n-gram
  // list, ahead of the completions.
  const std::string composed = shown(z.get(), "We like caf\u00E9 ");
  EXPECT_TRUE(composed.starts_with("latte:5 the:5")) << composed;
  EXPECT_EQ(shown(z.get(), "We like cafe\u0301 "), composed);
}

// ---------------------------------------------------------------------------
// Two-word join

TEST(PredictJoin, TwoTypedWordsThatTheDictionaryJoins) {
  Model m;
  m.language = kSwedish;
  m.dict = {{"water"}, {"fall"}, {"waterfall", 0x10}, {"sunbeam"}, {"sun"}, {"beam"},
            {"fisken", 0x10}, {"fisk"}, {"sting", 0x10 | 0x20000}, {"ste"},
            {"café"}, {"bar"}, {"cafébar", 0x10}};
  const Engine z = engine_with(m);
  Result r = predict(z.get(), "water fall");
  ASSERT_NE(find(*r, "waterfall"), nullptr);
  EXPECT_EQ(find(*r, "waterfall")->rank, 0u);
  EXPECT_EQ(find(*r, "waterfall")->replace_len, 10u);
  EXPECT_EQ(find(*r, "waterfall")->autocorrect, 0);
  // Only entries marked as joins (bit 4) qualify.
  r = predict(z.get(), "sun beam");
  EXPECT_EQ(find(*r, "sunbeam"), nullptr);
  // Typed words inside " de en er ens ger " never join.
  r = predict(z.get(), "fisk en");
  EXPECT_EQ(find(*r, "fisken"), nullptr);
  // The entry's bit 0x20000 makes the join the correction.
  r = predict(z.get(), "st ing");
  ASSERT_NE(find(*r, "sting"), nullptr);
  EXPECT_EQ(find(*r, "sting")->autocorrect, 1);
  EXPECT_EQ(find(*r, "sting")->replace_len, 6u);
  // Letters written with a combining mark join as the composed letters; the
  // replace length counts the characters as the host holds them: e + U+0301
  // is two.
  for (const auto& [text, replace_len] : {std::pair{"caf\u00E9 bar", 8u}, {"cafe\u0301 bar", 9u},
                                          {"cafe\u0301\tbar", 9u}}) {
    SCOPED_TRACE(text);
    r = predict(z.get(), text);
    ASSERT_NE(find(*r, "caf\u00E9bar"), nullptr);
    EXPECT_EQ(find(*r, "caf\u00E9bar")->replace_len, replace_len);
  }
  // Not after punctuation or a number.
  EXPECT_EQ(find(*predict(z.get(), "water, fall"), "waterfall"), nullptr);
  EXPECT_EQ(find(*predict(z.get(), "2 fall"), "2fall"), nullptr);
}

// ---------------------------------------------------------------------------
// Notes

TEST(PredictNotes, ContextPrefixByLanguageAndVariant) {
  Model m;
  m.dict = {{"their"}, {"there"}};
  m.confusable_index = {{"their", {0}}, {"there", {0}}};
  m.confusable_sets = {"<their> belongs to them\n@B <there> over there (B)\n@A <there> over there (A)"};
  Engine en = engine_with(m);
  Result r = predict(en.get(), "their", {.variant = 1});
  ASSERT_NE(r->candidates[0].note, nullptr);
  EXPECT_STREQ(r->candidates[0].note, "<their> belongs to them\n<there> over there (B)\n");
  r = predict(en.get(), "their", {.variant = 2});
  EXPECT_STREQ(r->candidates[0].note, "<their> belongs to them\n<there> over there (A)\n");
  // Every candidate gets its note; words without one get NULL.
  r = predict(en.get(), "ther", {.variant = 2});
  EXPECT_EQ(shown(*r), "ther:0 there:1 their:3");
  EXPECT_EQ(r->candidates[0].note, nullptr);
  EXPECT_NE(r->candidates[1].note, nullptr);
  EXPECT_NE(r->candidates[2].note, nullptr);

  // Other languages read the whole set.
  m.language = kGerman;
  en = engine_with(m);
  r = predict(en.get(), "their", {.variant = 1});
  EXPECT_STREQ(r->candidates[0].note, m.confusable_sets[0].c_str());
}

}  // namespace
