/*
 * Tests that load Single records from word-list text files and from binary catalogues, and that
 * check what each loader keeps or refuses. The fixture gives each test a temporary directory,
 * writes files into it, and flattens a Single's word list into byte strings that can be compared.
 * Text files are checked for line endings, lines that are skipped, sorting, and lines split across
 * read buffers. Catalogue bytes come from the test support builders and are checked for stored
 * order, bad fields, truncation and bit flips. Both loaders must refuse anything that is not a
 * regular file without blocking.
 */
#include "wordloom/src/singles.h"

#include "testsupport/child_process.h"
#include "testsupport/langdata.h"
#include "testsupport/temp_dir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>


#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace wordloom {
namespace {

class SinglesTextFile : public ::testing::Test {
 protected:
  // Returns the path of the new file inside the temporary directory, which the tests then hand to
  // the loaders.
  std::string write(const std::string& name, const std::string& content) {
    return tmp_.write(name, content);
  }

  // Keeps the word list's own order, so comparing against a sorted vector also checks that the
  // loader sorted the words.
  static std::vector<std::string> words(const Single& s) {
    std::vector<std::string> out;
    for (const auto& w : s.wordlist.words()) out.push_back(w.wordx.str());
    return out;
  }

  testsupport::TempDir tmp_;
  // A reference into tmp_, so it works only because tmp_ is declared, and therefore constructed,
  // first.
  const std::filesystem::path& dir_ = tmp_.path();
};

TEST_F(SinglesTextFile, LinesBecomeSortedDistinctWords) {
  // Lines end at "\n", "\r" or "\r\n". Empty lines and repeated words are dropped, and the rest
  // are sorted by raw bytes, so "B" (0x42) comes before "b" (0x62). Lines that are ill-formed
  // UTF-8, hold a NUL, or need characters beyond ISO-8859-1 (such as "€uro") are skipped. Leading
  // spaces and tabs are kept.
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> expected;  // ISO-8859-1 bytes
  } cases[] = {
      {"crlf", "b\r\na\r\n\r\nB\r\nb\r\n", {"a", "B", "b"}},
      {"no_final_lf", "one\ntwo", {"one", "two"}},
      {"final_cr", "alpha\r\nzorbleflux\r", {"alpha", "zorbleflux"}},
      {"cr_only", "b\ra\r\rB\rb\r", {"a", "B", "b"}},
      {"mixed_ends", "one\r\r\ntwo\n\rthree\rfour", {"four", "one", "three", "two"}},
      {"leading_space", " word\nword\n", {" word", "word"}},
      {"empty", "", {}},
      {"latin1_and_not", "café\n€uro\nnaïve\n", {"caf\xE9", "na\xEFve"}},
      {"bad_utf8_line_skipped", "good\n\xC3(\nfine\n", {"fine", "good"}},
      {"nul_line_skipped", std::string("qal\0pha\nqal\n\0\nend", 17), {"end", "qal"}},
      {"tabs_kept", "a\tb\n", {"a\tb"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Language 3, title and description pass straight into the Single, which comes back enabled
    // with every rank at 0.
    Result<Single> s = Single::from_textfile(write(c.name, c.content), 3, "T", "D");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(words(*s), c.expected);
    EXPECT_TRUE(s->enabled);
    EXPECT_EQ(s->lang, 3);
    EXPECT_EQ(s->title, "T");
    EXPECT_EQ(s->description, "D");
    for (const auto& w : s->wordlist.words()) EXPECT_EQ(w.rank, 0);
  }
}

TEST_F(SinglesTextFile, LinesAcrossBufferBoundaries) {
  // Long lines and many short ones straddle the 8192-byte read buffer.
  std::string content;
  std::vector<std::string> expected;
  // Each word has the same length because the numbers run from 100000 to 102999. Every 500th word
  // gets 9000 extra 'x' bytes, so six lines are longer than one read buffer. The line endings
  // cycle through LF, CRLF and CR as i % 3 goes 0, 1, 2.
  for (int i = 0; i < 3000; ++i) {
    std::string w = "w";
    w += std::to_string(100000 + i);
    if (i % 500 == 0) w += std::string(9000, 'x');
    content += w + (i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r\n" : "\r");
    expected.push_back(w);
  }
  std::sort(expected.begin(), expected.end());
  Result<Single> s = Single::from_textfile(write("big", content), 0, "", "");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(words(*s), expected);

  // A line end at the last byte of the first buffer: a line feed that
  // follows a carriage return in the next buffer ends nothing more.
  const std::string first(8191, 'x');
  for (const char* end : {"\n", "\r", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    Result<Single> split = Single::from_textfile(write("split", first + end + "next\r"), 0, "", "");
    ASSERT_TRUE(split.ok());
    EXPECT_EQ(words(*split), (std::vector<std::string>{"next", first}));
  }
}

TEST_F(SinglesTextFile, MissingFileGivesTheOpenError) {
  Result<Single> missing = Single::from_textfile((dir_ / "nope").string(), 0, "", "");
  ASSERT_FALSE(missing.ok());
  // The error names the file, so "nope" shows up in the message.
  EXPECT_NE(missing.error().find("nope"), std::string::npos);

}

TEST_F(SinglesTextFile, OnlyRegularFilesAreReadAndNothingWaits) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, dir_ / "link_to_fifo");
  const std::string words_file = write("words", "w\n");
  std::filesystem::create_symlink(words_file, dir_ / "link_to_words");
  ASSERT_TRUE(Single::from_textfile((dir_ / "link_to_words").string(), 0, "", "").ok());
  ASSERT_TRUE(testsupport::write_file((dir_ / "cat.bin").string(), testsupport::Bytes(8, 0)));
  std::filesystem::create_symlink(dir_ / "cat.bin", dir_ / "link_to_cat");
  ASSERT_TRUE(Catalogue::from_file((dir_ / "link_to_cat").string()).ok());

  // A FIFO without a writer would hold the open for ever and /dev/zero never
  // ends, so each read runs in a child that is killed at the time limit.
  for (const std::string& path : {fifo, (dir_ / "link_to_fifo").string(), std::string("/dev/null"),
                                 std::string("/dev/zero"), dir_.string()}) {
    SCOPED_TRACE(path);
    // One child runs both loaders and exits 0 only if both refuse with "not a regular file".
    // ::_exit ends the forked child without running the parent's exit handlers or gtest teardown.
    // The test expects one checked child and no failure text.
    const testsupport::ForkedRun run = testsupport::fork_children(
        1,
        [&] {
          const Result<Single> single = Single::from_textfile(path, 0, "", "");
          const Result<Catalogue> catalogue = Catalogue::from_file(path);
          const bool refused = !single.ok() && single.error().find("not a regular file") != std::string::npos &&
                               !catalogue.ok() && catalogue.error().find("not a regular file") != std::string::npos;
          ::_exit(refused ? 0 : 1);
        },
        std::chrono::seconds(5));
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.checked, 1);
  }
}

using testsupport::Bytes;
using testsupport::SingleSpec;

// The first spec is enabled (last field 1) with language 3 and two words of rank 5. The second is
// disabled (0) and has no words, so the catalogue covers both flag values.
Bytes two_singles() {
  return testsupport::catalogue_bytes({
      SingleSpec{3, "Cities", "Names of cities", testsupport::words_of({"Berlin", "Paris"}, 5), 1},
      SingleSpec{0, "Empty", "", {}, 0},
  });
}

TEST(Catalogue, ReadsSinglesInStoredOrder) {
  Result<Catalogue> c = Catalogue::from_bytes(two_singles());
  ASSERT_TRUE(c.ok()) << c.error();
  ASSERT_EQ(c->size(), 2u);
  const Single& cities = (*c)[0];
  EXPECT_EQ(cities.lang, 3);
  EXPECT_EQ(cities.title, "Cities");
  EXPECT_EQ(cities.description, "Names of cities");
  EXPECT_TRUE(cities.enabled);
  ASSERT_EQ(cities.wordlist.size(), 2u);
  EXPECT_EQ(cities.wordlist.words()[1].wordx.str(), "Paris");
  EXPECT_EQ(cities.wordlist.words()[1].rank, 5);
  EXPECT_FALSE((*c)[1].enabled);

  // Words are taken as stored: neither sorted nor deduplicated.
  Result<Catalogue> raw = Catalogue::from_bytes(testsupport::catalogue_bytes(
      {SingleSpec{0, "t", "d", testsupport::words_of({"b", "a", "a"}), 1}}));
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ((*raw)[0].wordlist.size(), 3u);
  EXPECT_EQ((*raw)[0].wordlist.words()[0].wordx.str(), "b");
}

TEST(Catalogue, EmptyTrailingAndBadRecords) {
  const Bytes zero(8, 0);
  Result<Catalogue> empty = Catalogue::from_bytes(zero);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());

  // Bytes after the last record are ignored. The two singles still load.
  Bytes trailing = two_singles();
  trailing.insert(trailing.end(), {1, 2, 3});
  Result<Catalogue> with_trailing = Catalogue::from_bytes(trailing);
  ASSERT_TRUE(with_trailing.ok());
  EXPECT_EQ(with_trailing->size(), 2u);

  EXPECT_FALSE(Catalogue::from_bytes({}).ok());  // the count is missing

  const struct {
    const char* name;
    SingleSpec single;
  } bad[] = {
      {"language 6", SingleSpec{6, "t", "d", {}, 1}},
      {"enabled 2", SingleSpec{0, "t", "d", {}, 2}},
      {"title not UTF-8", SingleSpec{0, "\xC3(", "d", {}, 1}},
      {"description not UTF-8", SingleSpec{0, "t", "\xED\xA0\x80", {}, 1}},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    // A bad second single fails the whole catalogue.
    EXPECT_FALSE(Catalogue::from_bytes(
                     testsupport::catalogue_bytes({SingleSpec{0, "ok", "", {}, 1}, b.single}))
                     .ok());
  }
}

TEST(Catalogue, EveryTruncationFailsEveryFlipReadsOrFails) {
  const Bytes good = two_singles();
  // Every proper prefix, from empty up to one byte short, must fail.
  for (std::size_t n = 0; n < good.size(); ++n) {
    // An exact-size copy, so the sanitizer sees any read past the end.
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(Catalogue::from_bytes(cut).ok()) << "cut at " << n;
  }
  // Each of the 8 × size single-bit flips must either fail or load with every language still below
  // 6.
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes flipped = good;
      flipped[i] = static_cast<std::uint8_t>(flipped[i] ^ (1u << bit));
      Result<Catalogue> c = Catalogue::from_bytes(flipped);
      if (c.ok()) {
        for (const Single& s : c->singles()) EXPECT_LT(s.lang, 6);
      }
    }
  }
}

TEST_F(SinglesTextFile, CatalogueFromFile) {
  const Bytes bytes = two_singles();
  const std::string path = (dir_ / "cat.bin").string();
  ASSERT_TRUE(testsupport::write_file(path, bytes));
  Result<Catalogue> c = Catalogue::from_file(path);
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ(c->size(), 2u);
  EXPECT_FALSE(Catalogue::from_file((dir_ / "missing.bin").string()).ok());
  // An empty file fails just as empty bytes do, because the count is missing.
  EXPECT_FALSE(Catalogue::from_file(write("empty.bin", "")).ok());
}

TEST(Catalogue, LoadAppendsAndClearEmpties) {
  Catalogue c;
  Single a;
  a.title = "a";
  Single b;
  b.title = "b";
  // load appends in call order. After clear the catalogue can be used again, and the next load
  // lands at index 0.
  c.load(a);
  c.load(b);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1].title, "b");
  c.clear();
  EXPECT_TRUE(c.empty());
  c.load(b);
  EXPECT_EQ(c[0].title, "b");
}

}  // namespace
}  // namespace wordloom
