#include "testsupport/sample_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/temp_dir.h"
#include "wordloom/src/album.h"
#include "wordloom/src/encoder.h"

namespace testsupport {
namespace {

using Texts = std::vector<std::string>;

// The word list of the small models below, in list order (which breaks ties
// between equal counts).
const std::vector<std::string> kWords = {"I",  "It", "John", "Will", "a",   "be",   "cat", "dog", "i",
                                         "it", "john", "mat", "on",  "rain", "ran", "sat", "the", "will"};

Texts times(const Texts& texts, int n) {
  Texts out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), texts.begin(), texts.end());
  return out;
}

wordloom::Album load(const Texts& texts) {
  const Bytes bytes = sample_english_model(kWords, texts);
  auto album = wordloom::Album::from_bytes(bytes);
  EXPECT_TRUE(album) << album.error();
  return std::move(album).value();
}

// The followers that the model lists after `context` (one word: the bigram
// list, two: the trigram list), best first, with their scores; empty when
// some context word has no id or there is no such list.
std::vector<std::pair<std::string, int>> list_after(const wordloom::Album& album,
                                                    std::vector<std::string_view> context) {
  const wordloom::NgramPredictor& ngrams = album.ngrams();
  const std::vector<std::uint16_t> ids = ngrams.idmap().get_ids(context);
  if (ids.size() != context.size()) return {};
  const wordloom::PredWordlist* list = ngrams.graph().lookup(ids, context.size());
  std::vector<std::pair<std::string, int>> out;
  if (list == nullptr) return out;
  for (const wordloom::PredEntry& e : *list) {
    out.emplace_back(ngrams.idmap().words().at(e.id).to_text(), e.score);
  }
  return out;
}

std::vector<std::string> words_of(const std::vector<std::pair<std::string, int>>& list) {
  std::vector<std::string> out;
  for (const auto& [w, score] : list) out.push_back(w);
  return out;
}

// The first word list as word -> rank.
std::map<std::string, int> first_list(const wordloom::Album& album) {
  std::map<std::string, int> out;
  for (const auto& w : album.wp1().words()) out.emplace(w.wordx.to_text(), w.rank);
  return out;
}

std::vector<std::string> id_words(const wordloom::Album& album) {
  std::vector<std::string> out;
  for (const wordloom::Stringx& w : album.ngrams().idmap().words()) out.push_back(w.to_text());
  return out;
}

TEST(SampleModel, ListsFollowTheCountsMostFrequentFirst) {
  // "the" is followed by dog 3 times, cat and mat twice each, rain once.
  const Texts texts = {"the dog sat.", "the dog sat.", "the dog sat.", "the cat sat.",
                       "the cat sat.", "the mat.",     "the mat.",     "the rain."};
  const wordloom::Album album = load(texts);

  const auto after_the = list_after(album, {"the"});
  // Counts before list order; equal counts in list order; a pair seen once
  // is left out.
  EXPECT_EQ(words_of(after_the), (std::vector<std::string>{"dog", "cat", "mat"}));
  ASSERT_EQ(after_the.size(), 3u);
  EXPECT_EQ(after_the[0].second, 255);
  EXPECT_GT(after_the[0].second, after_the[1].second);
  EXPECT_EQ(after_the[1].second, after_the[2].second);
  EXPECT_EQ(words_of(list_after(album, {"dog"})), std::vector<std::string>{"sat"});
  EXPECT_EQ(words_of(list_after(album, {"the", "dog"})), std::vector<std::string>{"sat"});
  EXPECT_EQ(words_of(list_after(album, {"the", "cat"})), std::vector<std::string>{"sat"});
  EXPECT_TRUE(list_after(album, {"the", "rain"}).empty());
  // Ids for the words of the lists only, the most frequent first.
  EXPECT_EQ(id_words(album), (std::vector<std::string>{"the", "sat", "dog", "cat", "mat"}));

  // The first word list: the words seen twice or more, ranked by count.
  const std::map<std::string, int> first = first_list(album);
  EXPECT_EQ(first.size(), 5u);
  EXPECT_EQ(first.count("rain"), 0u);
  EXPECT_EQ(first.at("the"), 255);
  EXPECT_GT(first.at("the"), first.at("sat"));
  EXPECT_GT(first.at("sat"), first.at("dog"));
  EXPECT_GT(first.at("dog"), first.at("cat"));
  EXPECT_EQ(first.at("cat"), first.at("mat"));
}

TEST(SampleModel, NoListReachesAcrossASentenceEndOrATextEnd) {
  const wordloom::Album album = load(times({"on the rain. dog sat! cat ran? it", "be", "a mat", "mat"}, 2));
  // Each pair within a sentence is listed ...
  EXPECT_EQ(words_of(list_after(album, {"on", "the"})), std::vector<std::string>{"rain"});
  EXPECT_EQ(words_of(list_after(album, {"dog"})), std::vector<std::string>{"sat"});
  EXPECT_EQ(words_of(list_after(album, {"a"})), std::vector<std::string>{"mat"});
  // ... none across ".", "!", "?" or from one text into the next.
  for (const std::string_view w : {"rain", "sat", "ran", "it", "be", "mat"}) {
    EXPECT_TRUE(list_after(album, {w}).empty()) << w;
  }
}

TEST(SampleModel, WordsOutsideTheListBreakTheContext) {
  // The list holds neither "zebra" nor "Cat": only "cat", and a capital
  // within a sentence is not lower-cased.
  const wordloom::Album album =
      load(times({"dog zebra sat", "cat mat sat", "a the Cat sat", "on the rain"}, 2));
  EXPECT_EQ(words_of(list_after(album, {"on", "the"})), std::vector<std::string>{"rain"});
  EXPECT_EQ(words_of(list_after(album, {"cat"})), std::vector<std::string>{"mat"});
  EXPECT_EQ(words_of(list_after(album, {"the"})), std::vector<std::string>{"rain"});
  EXPECT_TRUE(list_after(album, {"dog"}).empty());
  EXPECT_TRUE(list_after(album, {"a", "the"}).empty());
  const std::vector<std::string> ids = id_words(album);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "zebra"), 0);
  EXPECT_EQ(first_list(album).count("zebra"), 0u);
}

TEST(SampleModel, FirstWordOfASentenceTakesTheCaseUsedWithinSentences) {
  // Within sentences the texts write "it", "I", "will" and "John"; "It",
  // "I", "Will" and "John" also begin sentences.
  const wordloom::Album album = load(times(
      {"It will rain. I will be on it. will I be on it? Will it rain. John ran. on John ran."}, 2));
  const std::map<std::string, int> first = first_list(album);
  for (const char* kept : {"it", "I", "will", "John"}) EXPECT_EQ(first.count(kept), 1u) << kept;
  for (const char* merged : {"It", "i", "Will", "john"}) EXPECT_EQ(first.count(merged), 0u) << merged;
  // The sentence's first words count in their contexts too.
  EXPECT_EQ(words_of(list_after(album, {"it", "will"})), std::vector<std::string>{"rain"});
  EXPECT_EQ(words_of(list_after(album, {"John"})), std::vector<std::string>{"ran"});
}

TEST(SampleModel, AnAbbreviationIsOneTokenAfterWhichTheSentenceGoesOn) {
  // Were "e.g." and "Dr." cut at their dots, "It" and "Will" would begin
  // sentences and count as "it" and "will".
  const wordloom::Album album = load(times({"the cat ran, e.g. It ran. on Dr. Will sat."}, 2));
  const std::map<std::string, int> first = first_list(album);
  for (const char* kept : {"It", "Will"}) EXPECT_EQ(first.count(kept), 1u) << kept;
  for (const char* merged : {"it", "will"}) EXPECT_EQ(first.count(merged), 0u) << merged;

  // The reader keeps it whole behind a bracket and, capitalized, at the start
  // of a sentence; no sentence starts after it.
  const struct {
    const char* text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"(e.g. this", {"(", "e.g.", "this"}},
      {"E.g. this", {"E.g.", "this"}},
      {"Yes. I.e. we", {"I.e.", "we"}},
  };
  for (const auto& c : cases) {
    const wordloom::Sentence context = album.tokenize(c.text);
    std::vector<std::string> tokens;
    for (const wordloom::Token& t : context.tokens()) {
      if (t.kind == wordloom::TokenType::SentenceStart && tokens.empty()) continue;  // before "I.e."
      EXPECT_NE(t.kind, wordloom::TokenType::SentenceStart) << c.text;
      if (t.kind != wordloom::TokenType::Space) tokens.emplace_back(t.deref());
    }
    EXPECT_EQ(tokens, c.tokens) << c.text;
  }
}

TEST(SampleModel, AContextHasTheListsOfItsMostFrequentForm) {
  // The reader looks "Will" up as "will": the lists are those of "will".
  const wordloom::Album album = load(times({"I will be on it.", "the will ran.", "on Will sat."}, 2));
  EXPECT_EQ(words_of(list_after(album, {"will"})), (std::vector<std::string>{"be", "ran"}));
  EXPECT_EQ(words_of(list_after(album, {"Will"})), (std::vector<std::string>{"be", "ran"}));
}

TEST(SampleModel, SameBytesWhateverTheOrderOfTheTexts) {
  const Texts texts = {"the dog sat on the mat.", "the cat sat on the dog.", "a cat ran on the mat.",
                       "the rain will be on it.", "I will be on the mat.", "the dog ran."};
  Texts reversed(texts.rbegin(), texts.rend());
  const Bytes model = sample_english_model(kWords, times(texts, 3));
  EXPECT_FALSE(model.empty());
  EXPECT_EQ(sample_english_model(kWords, times(texts, 3)), model);
  EXPECT_EQ(sample_english_model(kWords, times(reversed, 3)), model);
}

TEST(SampleModel, ReadsTheFortunesOfTheProseFilesByName) {
  const TempDir dir;
  dir.write("b", "Second file.\n");
  dir.write("a", "One.\n%\nW\bWor_\bd\n%\n%\nBell\a rings\n");
  dir.write("a.dat", "index");
  dir.write("ascii-art", "drawing\n");
  dir.write("translate-me", "Lingua latina\n");
  EXPECT_EQ(read_fortunes(dir.path().string()),
            (Texts{"One.\n", "Word\n", "Bell  rings\n", "Second file.\n"}));
  EXPECT_TRUE(read_fortunes((dir.path() / "none").string()).empty());
}

TEST(SampleModel, AFortuneFileThatCannotBeReadGivesNoFortunesAndIsNamed) {
  namespace fs = std::filesystem;
  // Passed over: a folder, a link to one, a dangling link with an extension.
  const auto with_skipped = [](const TempDir& dir) {
    dir.write("a", "One.\n");
    fs::create_directory(dir.path() / "sub");
    fs::create_directory_symlink(dir.path() / "sub", dir.path() / "folder-link");
    fs::create_symlink("gone", dir.path() / "a.u8");
  };
  {
    const TempDir dir;
    with_skipped(dir);
    FortuneFileError error;
    EXPECT_EQ(read_fortunes(dir.path().string(), &error), Texts{"One.\n"});
    EXPECT_EQ(error.file, "");
  }
  // A file that cannot be read takes every fortune with it (a count over the
  // rest would be another model); one that is not regular is never opened,
  // so a FIFO without a writer does not block.
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* reason;
  } cases[] = {
      {"dangling link", [](const fs::path& b) { fs::create_symlink("gone", b); }, "No such file or directory"},
      {"FIFO", [](const fs::path& b) { ASSERT_EQ(::mkfifo(b.c_str(), 0600), 0); }, "not a regular file"},
      {"link to a device", [](const fs::path& b) { fs::create_symlink("/dev/null", b); }, "not a regular file"},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    with_skipped(dir);
    c.make(dir.path() / "b");
    FortuneFileError error;
    EXPECT_TRUE(read_fortunes(dir.path().string(), &error).empty()) << c.what;
    EXPECT_EQ(error.file, (dir.path() / "b").string()) << c.what;
    EXPECT_EQ(error.reason, c.reason) << c.what;
    EXPECT_TRUE(read_fortunes(dir.path().string()).empty()) << c.what;
  }
}

}  // namespace
}  // namespace testsupport
