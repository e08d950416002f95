/*
 * Tests the per-domain JSON defaults store. The folder comes from XDG_CONFIG_HOME, then HOME, or
 * from an explicit absolute folder, and domain names must be able to name a file in it. Each set
 * rewrites the whole file at once, merged with what is on disk, while reads come from a cache that
 * synchronize refreshes. Also covered: file permissions, damaged or too-deep files read as empty,
 * a nesting limit, a change left pending when the folder is unwritable, whole-file persistent
 * domains, the application domain, and concurrent writers. The fixture gives each test its own
 * config folder and restores both environment variables afterwards.
 */
#include "platform/user_defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a missing file gives an empty string.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Gives every test an empty XDG_CONFIG_HOME of its own and restores the
// environment afterwards.
class UserDefaultsTest : public ::testing::Test {
 protected:
  // Saves both variables before any change, because tests below also set or unset HOME and
  // XDG_CONFIG_HOME.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "user-defaults-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    saveEnv("XDG_CONFIG_HOME");
    saveEnv("HOME");
    ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }
  // Variables that were unset before the test are unset again, not set to empty.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void saveEnv(const char* name) {
    const char* value = std::getenv(name);
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  // The store's folder under the fixture's config root, as the /cfg case below shows.
  fs::path folder() const { return root_ / "user-defaults"; }

  fs::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(UserDefaultsTest, FolderFollowsXdgConfigHomeThenHome) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* expected;
  };
  // An empty or relative XDG_CONFIG_HOME is ignored, and HOME/.config is used instead.
  const Case cases[] = {
      {"/cfg", "/cfg/user-defaults"},
      {nullptr, "/home/u/.config/user-defaults"},
      {"", "/home/u/.config/user-defaults"},
      {"relative/cfg", "/home/u/.config/user-defaults"},  // must be absolute
  };
  ::setenv("HOME", "/home/u", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    if (c.xdg) {
      ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    ASSERT_TRUE(userDefaultsFolder().has_value());
    // The folder is computed again here after the ASSERT, so each call sees the changed
    // environment.
    EXPECT_EQ(*userDefaultsFolder(), fs::path(c.expected));
  }
}

// A home that was given is the only one used: a relative HOME is not
// replaced by the password database's home folder, and nothing opens.
TEST_F(UserDefaultsTest, RelativeHomeFindsNoFolderInsteadOfAnotherHome) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "relative/home", 1);
  EXPECT_EQ(userDefaultsFolder(), std::nullopt);
  EXPECT_EQ(UserDefaults::suite("com.pennlark.Quillora"), nullptr);
  EXPECT_EQ(UserDefaults::standard(), nullptr);
  EXPECT_FALSE(UserDefaults::removePersistentDomain("com.pennlark.Quillora"));
  EXPECT_FALSE(UserDefaults::setPersistentDomain(DefaultsDictionary::object(), "com.pennlark.Quillora"));
  EXPECT_EQ(UserDefaults::persistentDomain("com.pennlark.Quillora"), std::nullopt);
  // Nothing was created relative to the current directory.
  EXPECT_FALSE(fs::exists("relative"));
}

// A folder given outright is used whatever the environment says.
TEST_F(UserDefaultsTest, ExplicitFolderIgnoresTheEnvironment) {
  const fs::path given = root_ / "given";
  writeFile(root_ / "elsewhere.json", "{}");
  ASSERT_TRUE(fs::create_directories(given));
  writeFile(given / "com.tolvane.marrowfen.json", "{\"a\": 1}");
  ::setenv("HOME", "relative/home", 1);
  ::unsetenv("XDG_CONFIG_HOME");
  // The explicit folder wins even though HOME is relative and XDG_CONFIG_HOME is unset.
  EXPECT_TRUE(UserDefaults::removePersistentDomain("com.tolvane.marrowfen", given));
  EXPECT_FALSE(fs::exists(given / "com.tolvane.marrowfen.json"));
  std::unique_ptr<UserDefaults> standard = UserDefaults::standard(given);
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->file().parent_path(), given);
  EXPECT_TRUE(standard->synchronize());
  // Even with an explicit folder, a name that climbs out of it is refused and the sibling file
  // stays.
  EXPECT_FALSE(UserDefaults::removePersistentDomain("../elsewhere", given));
  EXPECT_TRUE(fs::exists(root_ / "elsewhere.json"));
  EXPECT_FALSE(UserDefaults::removePersistentDomain("x", "relative/folder"));  // only absolute folders
  EXPECT_EQ(UserDefaults::standard("relative/folder"), nullptr);
  EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(UserDefaultsTest, SuiteNamesThatCannotNameAFileDoNotOpen) {
  // Names that are empty, are dot or dot-dot, begin with a dot, or contain a slash are rejected.
  for (const char* name : {"", ".", "..", ".hidden", "a/b", "../escape"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(isValidDomainName(name));
    EXPECT_EQ(UserDefaults::suite(name), nullptr);
  }
  EXPECT_FALSE(isValidDomainName(std::string("a\0b", 3)));
  // The length limit is 200 characters inclusive: 201 fails and 200 passes.
  EXPECT_FALSE(isValidDomainName(std::string(201, 'a')));
  EXPECT_TRUE(isValidDomainName(std::string(200, 'a')));
  EXPECT_TRUE(isValidDomainName("group.com.tolvane.Quillora"));
  EXPECT_FALSE(fs::exists(root_ / "escape.json"));
}

TEST_F(UserDefaultsTest, SuiteDoesNotOpenWhenTheFolderCannotBeMade) {
  // A plain file stands where the store's parent folder should be, so creating the folder fails.
  writeFile(root_ / "plain-file", "x");
  ::setenv("XDG_CONFIG_HOME", (root_ / "plain-file").c_str(), 1);
  EXPECT_EQ(UserDefaults::suite("group.test"), nullptr);
}

TEST_F(UserDefaultsTest, SetWritesTheWholeSuiteFileAtOnce) {
  auto defaults = UserDefaults::suite("group.test");
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults->file(), folder() / "group.test.json");
  // Each set writes through to disk at once; no synchronize is needed.
  defaults->set("text", "héllo/wörld");
  defaults->set("number", 42);
  defaults->set("flag", true);
  defaults->set("list", DefaultsValue::array({1, "two"}));
  defaults->set("dict", DefaultsValue{{"inner", 1.5}});

  // On disk before any synchronize, as one JSON object, readable by another
  // program.
  auto onDisk = nlohmann::json::parse(readFile(folder() / "group.test.json"));
  EXPECT_EQ(onDisk, (nlohmann::json{{"text", "héllo/wörld"},
                                    {"number", 42},
                                    {"flag", true},
                                    {"list", {1, "two"}},
                                    {"dict", {{"inner", 1.5}}}}));

  struct stat st{};
  ASSERT_EQ(::stat((folder() / "group.test.json").c_str(), &st), 0);
  // The file is readable only by its owner (0600), and the folder is private to its owner (0700).
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);

  // A second opening reads what the first wrote.
  auto again = UserDefaults::suite("group.test");
  EXPECT_EQ(again->string("text"), "héllo/wörld");
  EXPECT_EQ(again->object("number"), DefaultsValue(42));
  // string returns nothing for a value that is not text, even when the key exists.
  EXPECT_EQ(again->string("number"), std::nullopt);  // not text
  EXPECT_EQ(again->object("missing"), std::nullopt);
  EXPECT_EQ(again->dictionaryRepresentation(), onDisk);
}

TEST_F(UserDefaultsTest, RemoveDropsTheKeyFromTheFile) {
  auto defaults = UserDefaults::suite("group.test");
  defaults->set("a", 1);
  defaults->set("b", 2);
  defaults->remove("a");
  EXPECT_EQ(defaults->object("a"), std::nullopt);
  EXPECT_EQ(nlohmann::json::parse(readFile(defaults->file())), (nlohmann::json{{"b", 2}}));
}

TEST_F(UserDefaultsTest, WritersOfDifferentKeysKeepEachOthersValues) {
  auto first = UserDefaults::suite("shared");
  auto second = UserDefaults::suite("shared");
  first->set("one", 1);
  // Each write merges with the file's current content, so second's write keeps "one" although its
  // cache never held it.
  second->set("two", 2);  // second's cache never saw "one"
  EXPECT_EQ(nlohmann::json::parse(readFile(folder() / "shared.json")),
            (nlohmann::json{{"one", 1}, {"two", 2}}));
  // Reads come from the cache until synchronize picks up the other writer.
  EXPECT_EQ(first->object("two"), std::nullopt);
  EXPECT_TRUE(first->synchronize());
  EXPECT_EQ(first->object("two"), DefaultsValue(2));
}

// {"a": `arrays` nested arrays around `inner`, then `more` members}.
std::string nested(std::size_t arrays, std::string_view inner, std::string_view more = "") {
  std::string out = "{\"a\":";
  out.append(arrays, '[');
  out += inner;
  out.append(arrays, ']');
  out += more;
  out += '}';
  return out;
}

TEST_F(UserDefaultsTest, DamagedFileReadsAsEmptyAndIsReplacedOnWrite) {
  ASSERT_TRUE(fs::create_directories(folder()));
  // Nested 100000 deep: the writer would overflow the stack on it.
  const std::string tooDeep = nested(100000 - 1, "");
  // In turn: a cut-off object, a top-level array, an empty file, bytes that are not valid text,
  // and nesting that is far too deep.
  for (const std::string& damaged : {std::string("{\"a\": 1"), std::string("[1, 2]"), std::string(),
                                     std::string("\xff\xfe"), tooDeep}) {
    SCOPED_TRACE(damaged.substr(0, 20));
    writeFile(folder() / "d.json", damaged);
    auto defaults = UserDefaults::suite("d");
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->dictionaryRepresentation(), DefaultsDictionary::object());
    // The static read also gives an empty object for a damaged file, not nothing.
    EXPECT_EQ(UserDefaults::persistentDomain("d"), DefaultsDictionary::object());
    defaults->set("k", "v");
    // The write replaces the damaged content instead of merging with it.
    EXPECT_EQ(nlohmann::json::parse(readFile(folder() / "d.json")), (nlohmann::json{{"k", "v"}}));
  }
}

TEST_F(UserDefaultsTest, NestingUpToTheLimitReads) {
  ASSERT_TRUE(fs::create_directories(folder()));
  // 512 levels: the object and 511 arrays; brackets inside texts do not count.
  writeFile(folder() / "n.json", nested(511, "\"[[{\\\"[\"", ",\"k\":\"v\""));
  auto defaults = UserDefaults::suite("n");
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults->string("k"), "v");
  defaults->set("k", "w");
  EXPECT_EQ(nlohmann::json::parse(readFile(folder() / "n.json")).at("k"), "w");
  // One level more and the file counts as damaged.
  writeFile(folder() / "n.json", nested(512, ""));
  EXPECT_EQ(UserDefaults::persistentDomain("n"), DefaultsDictionary::object());
}

TEST_F(UserDefaultsTest, InvalidUtf8IsStoredReplaced) {
  auto defaults = UserDefaults::suite("u");
  defaults->set("k", std::string("a\xff" "b"));
  // The invalid byte is stored as a replacement sequence, so the write still produces a JSON file
  // that parses.
  EXPECT_EQ(nlohmann::json::parse(readFile(defaults->file())),
            (nlohmann::json{{"k", "a\xEF\xBF\xBD" "b"}}));
}

TEST_F(UserDefaultsTest, ChangeThatCannotBeWrittenStaysPendingUntilSynchronize) {
  auto defaults = UserDefaults::suite("p");
  // A plain file where the folder was: nothing can be written (even by root).
  fs::rename(folder(), root_ / "moved");
  writeFile(folder(), "not a folder");
  defaults->set("k", "v");
  EXPECT_EQ(defaults->string("k"), "v");
  // A failed synchronize keeps the change in the cache.
  EXPECT_FALSE(defaults->synchronize());
  EXPECT_EQ(defaults->string("k"), "v");
  fs::remove(folder());
  fs::rename(root_ / "moved", folder());
  // Once the folder is back, synchronize writes the pending change.
  EXPECT_TRUE(defaults->synchronize());
  EXPECT_EQ(UserDefaults::persistentDomain("p"), (nlohmann::json{{"k", "v"}}));
}

TEST_F(UserDefaultsTest, PersistentDomainsAreWholeFiles) {
  EXPECT_EQ(UserDefaults::persistentDomain("com.example.app"), std::nullopt);
  // Removing a domain that never existed counts as success.
  EXPECT_TRUE(UserDefaults::removePersistentDomain("com.example.app"));  // never existed

  EXPECT_TRUE(UserDefaults::setPersistentDomain({{"a", 1}, {"b", "x"}}, "com.example.app"));
  EXPECT_EQ(UserDefaults::persistentDomain("com.example.app"),
            (nlohmann::json{{"a", 1}, {"b", "x"}}));
  EXPECT_TRUE(UserDefaults::setPersistentDomain({{"c", 2}}, "com.example.app"));  // replaces
  EXPECT_EQ(UserDefaults::persistentDomain("com.example.app"), (nlohmann::json{{"c", 2}}));
  // A domain must be an object; an array is refused.
  EXPECT_FALSE(UserDefaults::setPersistentDomain(nlohmann::json::array(), "com.example.app"));

  EXPECT_TRUE(UserDefaults::removePersistentDomain("com.example.app"));
  EXPECT_FALSE(fs::exists(folder() / "com.example.app.json"));
  EXPECT_EQ(UserDefaults::persistentDomain("com.example.app"), std::nullopt);
  EXPECT_FALSE(UserDefaults::removePersistentDomain("../x"));
}

TEST_F(UserDefaultsTest, StandardDefaultsAreTheApplicationDomain) {
  UserDefaults::setApplicationDomain("com.example.standard");
  auto standard = UserDefaults::standard();
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->domain(), "com.example.standard");
  standard->set("k", 1);
  EXPECT_EQ(UserDefaults::persistentDomain("com.example.standard"), (nlohmann::json{{"k", 1}}));
  UserDefaults::setApplicationDomain("");
  // An empty domain falls back to the program's short invocation name.
  EXPECT_EQ(UserDefaults::applicationDomain(), program_invocation_short_name);
}

// Writers in several threads, each through its own object (as separate
// processes would), while a reader parses the file again and again: the
// reader must never see a torn or partial file.
TEST_F(UserDefaultsTest, ConcurrentWritersNeverLeaveATornFile) {
  // Creates the file first, because a missing file would read as empty text and be counted as
  // torn.
  UserDefaults::suite("race")->set("seed", 0);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      std::string text = readFile(folder() / "race.json");
      // Parsing without exceptions returns a discarded value on failure, which is not an object.
      auto parsed = nlohmann::json::parse(text, nullptr, false);
      if (!parsed.is_object()) ++torn;
    }
  });
  constexpr int kWriters = 4;
  constexpr int kWrites = 50;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([w] {
      auto defaults = UserDefaults::suite("race");
      // A 4096-character value per writer makes each file large, so any partial write would be
      // seen.
      std::string big(4096, static_cast<char>('a' + w));
      for (int i = 0; i < kWrites; ++i) {
        defaults->set("writer" + std::to_string(w), big + std::to_string(i));
        defaults->set("shared", w);
      }
    });
  }
  for (auto& t : writers) t.join();
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
  auto final = *UserDefaults::persistentDomain("race");
  for (int w = 0; w < kWriters; ++w) {
    // Each writer's last value survives the others' merges: the suffix after the 4096 letters is
    // 49.
    EXPECT_EQ(final["writer" + std::to_string(w)].get<std::string>().substr(4096),
              std::to_string(kWrites - 1));
  }
  // Only the suite file remains, with no temporary files left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace platform
