#include "wordloom/src/singles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace wordloom {
namespace {

class SinglesTextFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("singles_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& content) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  static std::vector<std::string> words(const Single& s) {
    std::vector<std::string> out;
    for (const auto& w : s.wordlist.words()) out.push_back(w.wordx.str());
    return out;
  }

  std::filesystem::path dir_;
};

TEST_F(SinglesTextFile, LinesBecomeSortedDistinctWords) {
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> expected;  // ISO-8859-1 bytes
  } cases[] = {
      {"crlf", "b\r\na\r\n\r\nB\r\nb\r\n", {"a", "B", "b"}},
      {"no_final_lf", "one\ntwo", {"one", "two"}},
      {"final_cr_kept", "one\ntwo\r", {"one", "two\r"}},
      {"leading_space", " word\nword\n", {" word", "word"}},
      {"empty", "", {}},
      {"latin1_and_not", "café\n€uro\nnaïve\n", {"caf\xE9", "na\xEFve"}},
      {"bad_utf8_line_skipped", "good\n\xC3(\nfine\n", {"fine", "good"}},
      {"tabs_kept", "a\tb\n", {"a\tb"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
  for (int i = 0; i < 3000; ++i) {
    std::string w = "w" + std::to_string(100000 + i);
    if (i % 500 == 0) w += std::string(9000, 'x');
    content += w + (i % 2 ? "\r\n" : "\n");
    expected.push_back(w);
  }
  std::sort(expected.begin(), expected.end());
  Result<Single> s = Single::from_textfile(write("big", content), 0, "", "");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(words(*s), expected);
}

TEST_F(SinglesTextFile, OpenAndReadErrors) {
  Result<Single> missing = Single::from_textfile((dir_ / "nope").string(), 0, "", "");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("nope"), std::string::npos);

  // Reading a directory opens but fails on read(2) with EISDIR: the reading
  // ends and the single fails as a whole.
  Result<Single> dir = Single::from_textfile(dir_.string(), 0, "", "");
  EXPECT_FALSE(dir.ok());
}

TEST(Catalogue, LoadAppendsAndClearEmpties) {
  Catalogue c;
  Single a;
  a.title = "a";
  Single b;
  b.title = "b";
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
