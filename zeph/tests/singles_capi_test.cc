// The exported singles functions and the ZephSinglesList record.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "testsupport/child_process.h"
#include "testsupport/langdata.h"
#include "testsupport/temp_dir.h"
#include "zeph/include/zeph.h"
#include "zeph/src/capi.h"
#include "zeph/tests/handles.h"

namespace {

using zeph_test::Engine;
using zeph_test::List;

// Fixture giving each test a fresh temporary directory, a two-line word file in it and a new
// engine. Members are built in declaration order, so tmp_ exists before dir_ and words_ are taken
// from it. z_ is declared last, so it is destroyed before the directory goes away.
class SinglesCapi : public ::testing::Test {
 protected:
  testsupport::TempDir tmp_;
  const std::filesystem::path& dir_ = tmp_.path();
  std::string words_ = tmp_.write("words.txt", "hej\nhejsan\n");
  Engine z_{zeph_new()};
};

// Each successful textfile load appends one single at the end of the list, enabled, with the
// title, description and language code that were passed in.
TEST_F(SinglesCapi, TextFilesAppendEnabledSingles) {
  ASSERT_EQ(zeph_singles_load_textfile(z_.get(), words_.c_str(), 4, "First", "one"), 0);
  ASSERT_EQ(zeph_singles_load_textfile(z_.get(), words_.c_str(), 9, "Second", "two"), 0);
  List list(zeph_singles_list(z_.get()));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 2u);
  EXPECT_EQ(list->singles[0].language, 4u);
  EXPECT_STREQ(list->singles[0].title, "First");
  EXPECT_STREQ(list->singles[0].description, "one");
  EXPECT_EQ(list->singles[0].enabled, 1u);
  EXPECT_EQ(list->singles[1].language, 1u);  // code 9 is taken as 0, listed as 1
  EXPECT_STREQ(list->singles[1].title, "Second");
  // Entries past count are all zero.
  const ZephSinglesEntry zero{};
  // The list record holds a fixed array of entries, so the slot after the two loaded ones is
  // compared byte for byte against a value-initialised entry.
  EXPECT_EQ(std::memcmp(&list->singles[2], &zero, sizeof zero), 0);
  // The engine's own catalogue keeps the words read from the file: the two lines of words.txt give
  // a wordlist of two entries.
  EXPECT_EQ(z_->engine.catalogue()[0].wordlist.size(), 2u);
}

// Codes 1 to 6 are listed as given, while 0, 7 and 9 are all listed as 1. Clearing first makes
// each case's single the one at index 0.
TEST_F(SinglesCapi, LanguageCodesMapBothWays) {
  const struct {
    uint32_t given;
    uint32_t listed;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {0, 1}, {7, 1}, {9, 1}};
  for (const auto& c : cases) {
    ASSERT_EQ(zeph_singles_clear(z_.get()), 0);
    ASSERT_EQ(zeph_singles_load_textfile(z_.get(), words_.c_str(), c.given, "t", "d"), 0);
    List list(zeph_singles_list(z_.get()));
    EXPECT_EQ(list->singles[0].language, c.listed) << "code " << c.given;
  }
}

// A catalogue file does not append: the two textfile singles are dropped and only the file's
// single remains, coming in disabled.
TEST_F(SinglesCapi, CatalogueFileReplacesEverySingle) {
  ASSERT_EQ(zeph_singles_load_textfile(z_.get(), words_.c_str(), 1, "a", ""), 0);
  ASSERT_EQ(zeph_singles_load_textfile(z_.get(), words_.c_str(), 1, "b", ""), 0);
  const std::string cat = (dir_ / "cat.bin").string();
  ASSERT_TRUE(testsupport::write_file(
      cat, testsupport::catalogue_bytes({testsupport::SingleSpec{2, "From file", "x", {}, 0}})));
  ASSERT_EQ(zeph_singles_load(z_.get(), cat.c_str()), 0);
  List list(zeph_singles_list(z_.get()));
  ASSERT_EQ(list->count, 1u);
  EXPECT_STREQ(list->singles[0].title, "From file");
  EXPECT_EQ(list->singles[0].language, 4u);  // internal 2 lists as 4
  EXPECT_EQ(list->singles[0].enabled, 0u);

  // A file that is missing or not a catalogue fails and keeps what was there.
  const std::string bad = (dir_ / "bad.bin").string();
  ASSERT_TRUE(testsupport::write_file(bad, {1, 2, 3}));
  // Each bad call here returns -1: corrupt bytes, a missing path, a null path, a null engine and a
  // path that is ill-formed UTF-8. The closing size check shows the single loaded from cat.bin is
  // still the only one.
  EXPECT_EQ(zeph_singles_load(z_.get(), bad.c_str()), -1);
  EXPECT_EQ(zeph_singles_load(z_.get(), (dir_ / "missing").c_str()), -1);
  EXPECT_EQ(zeph_singles_load(z_.get(), nullptr), -1);
  EXPECT_EQ(zeph_singles_load(nullptr, cat.c_str()), -1);
  EXPECT_EQ(zeph_singles_load(z_.get(), "\xC3"), -1);
  EXPECT_EQ(z_->engine.catalogue().size(), 1u);
}

TEST_F(SinglesCapi, MissingFileFailsAndChangesNothing) {
  ASSERT_EQ(zeph_singles_load_textfile(z_.get(), words_.c_str(), 1, "t", "d"), 0);
  // Stdout is captured to show that a failed textfile load prints nothing.
  testing::internal::CaptureStdout();
  EXPECT_EQ(zeph_singles_load_textfile(z_.get(), (dir_ / "missing").c_str(), 1, "t", "d"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(z_->engine.catalogue().size(), 1u);
}

TEST_F(SinglesCapi, NotRegularFilesFailAtOnceAndChangeNothing) {
  ASSERT_EQ(zeph_singles_load_textfile(z_.get(), words_.c_str(), 1, "t", "d"), 0);
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A call that waits for a FIFO's writer, or reads /dev/zero for ever, is
  // killed with its child at the time limit.
  for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/zero"), dir_.string()}) {
    SCOPED_TRACE(path);
    const testsupport::ForkedRun run = testsupport::fork_children(
        1,
        [&] {
          // The child reports through its exit status. It exits 0 only if both loaders refuse the
          // path and the catalogue still holds the one single loaded before the fork.
          const bool refused = zeph_singles_load_textfile(z_.get(), path.c_str(), 1, "t", "d") == -1 &&
                               zeph_singles_load(z_.get(), path.c_str()) == -1 &&
                               z_->engine.catalogue().size() == 1;
          ::_exit(refused ? 0 : 1);
        },
        std::chrono::seconds(5));
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.checked, 1);
  }
}

// A null engine, path, title or description, or a title or description that is ill-formed UTF-8,
// fails with -1, and nothing is appended. The clear, enable and list calls reject a null engine,
// and both free functions take null without failing.
TEST_F(SinglesCapi, BadArguments) {
  EXPECT_EQ(zeph_singles_load_textfile(nullptr, words_.c_str(), 1, "t", "d"), -1);
  EXPECT_EQ(zeph_singles_load_textfile(z_.get(), nullptr, 1, "t", "d"), -1);
  EXPECT_EQ(zeph_singles_load_textfile(z_.get(), words_.c_str(), 1, nullptr, "d"), -1);
  EXPECT_EQ(zeph_singles_load_textfile(z_.get(), words_.c_str(), 1, "t", nullptr), -1);
  EXPECT_EQ(zeph_singles_load_textfile(z_.get(), words_.c_str(), 1, "\xC3", "d"), -1);
  EXPECT_EQ(zeph_singles_load_textfile(z_.get(), words_.c_str(), 1, "t", "\xED\xA0\x80"), -1);
  EXPECT_TRUE(z_->engine.catalogue().empty());
  EXPECT_EQ(zeph_singles_clear(nullptr), -1);
  EXPECT_EQ(zeph_singles_enable(nullptr, 0, 1), -1);
  EXPECT_EQ(zeph_singles_list(nullptr), nullptr);
  zeph_singles_free_list(nullptr);
  zeph_singles_free_single(nullptr);
}

// With two singles the valid indices are 0 and 1, so -1 and 2 fail. Any nonzero flag enables, as
// 42 shows, and changing index 1 leaves index 0 as it was.
TEST_F(SinglesCapi, EnableChecksTheIndex) {
  ASSERT_EQ(zeph_singles_load_textfile(z_.get(), words_.c_str(), 1, "a", ""), 0);
  ASSERT_EQ(zeph_singles_load_textfile(z_.get(), words_.c_str(), 1, "b", ""), 0);
  EXPECT_EQ(zeph_singles_enable(z_.get(), -1, 0), -1);
  EXPECT_EQ(zeph_singles_enable(z_.get(), 2, 0), -1);
  EXPECT_EQ(zeph_singles_enable(z_.get(), 1, 0), 0);
  EXPECT_FALSE(z_->engine.catalogue()[1].enabled);
  EXPECT_EQ(zeph_singles_enable(z_.get(), 1, 42), 0);
  EXPECT_TRUE(z_->engine.catalogue()[1].enabled);
  EXPECT_TRUE(z_->engine.catalogue()[0].enabled);
}

// Twenty singles are loaded, but the list record carries only the first sixteen, indices 0 to 15.
TEST_F(SinglesCapi, ListShowsTheFirstSixteenAndOutlivesTheEngine) {
  for (int i = 0; i < 20; ++i) {
    const std::string title = "single " + std::to_string(i);
    ASSERT_EQ(zeph_singles_load_textfile(z_.get(), words_.c_str(), 2, title.c_str(), ""), 0);
  }
  ASSERT_EQ(zeph_singles_enable(z_.get(), 19, 0), 0);  // beyond the list, still addressable
  List list(zeph_singles_list(z_.get()));
  ASSERT_EQ(list->count, 16u);
  EXPECT_STREQ(list->singles[15].title, "single 15");
  EXPECT_FALSE(z_->engine.catalogue()[19].enabled);

  z_.reset();  // the list is a copy
  // The engine has been destroyed at this point, so this read only works because the list owns its
  // own copies of the strings.
  EXPECT_STREQ(list->singles[3].title, "single 3");
}

// A title with an embedded NUL cannot be handed out as a C string, so the list gives null for it
// while the description stays filled.
TEST_F(SinglesCapi, TitleWithNulListsAsNull) {
  ASSERT_EQ(zeph_singles_load_textfile(z_.get(), words_.c_str(), 1, "t", "d"), 0);
  z_->engine.catalogue()[0].title = std::string("a\0b", 3);
  List list(zeph_singles_list(z_.get()));
  EXPECT_EQ(list->singles[0].title, nullptr);
  EXPECT_STREQ(list->singles[0].description, "d");
}

// The entry block comes from calloc while its title points into a stack array. The title text is
// unchanged after free_single, so the call releases only the block and not the strings it points
// to.
TEST_F(SinglesCapi, FreeSingleReleasesOnlyTheBlock) {
  auto* entry = static_cast<ZephSinglesEntry*>(std::calloc(1, sizeof(ZephSinglesEntry)));
  char title[] = "not owned";
  entry->title = title;
  zeph_singles_free_single(entry);
  EXPECT_STREQ(title, "not owned");
}

}  // namespace
