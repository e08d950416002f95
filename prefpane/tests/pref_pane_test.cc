/*
 * Drives QL6MacPrefPane through the PaneTest fixture, which builds the pane on the first call to
 * pane() with the parts given then. Later calls return that same pane, so tests that need another
 * log, file manager or AppleScript runner for a fresh pane build one from env(). The cases cover
 * the lock and the five buttons, appearance-driven images, shellScript's trimming and logging,
 * shellQuoted, and deleteFilesAndFolders with and without administrator rights. The recording
 * doubles capture the commands, scripts and log lines, while the task runner also runs its
 * commands for real.
 */
#include "prefpane/pref_pane.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "prefpane/tests/pane_fixture.h"

namespace prefpane {
namespace {

using testing::kHostileNames;
using testing::PaneTest;
using testing::TempTree;

// ---- set-up and lock

TEST_F(PaneTest, OpensLockedWithPrefixedTitlesAndTheLockSetUp) {
  QL6MacPrefPane& p = pane();
  // All buttons start enabled, so the test proves that loading the view disables them.
  for (auto& b : view.buttons) b.enabled = true;
  p.mainViewDidLoad();
  EXPECT_EQ(view.lock.rightString(), "com.pennlark.QLMac-PrefPane.Authorize");
  // The lock keeps the same flags value, 3, that the authorizer later receives with the right.
  EXPECT_EQ(view.lock.flags(), 3u);
  EXPECT_EQ(view.lock.delegate(), &p);
  EXPECT_FALSE(view.lock.isAuthorized());
  const char* titles[] = {"   Reset", "   Reset", "   Reset", "   Reset", "   Uninstall"};
  for (int tag = 0; tag < 5; ++tag) {
    EXPECT_EQ(view.buttons[tag].tag, tag);
    EXPECT_EQ(view.buttons[tag].title, titles[tag]);
    EXPECT_FALSE(view.buttons[tag].enabled);
    EXPECT_EQ(view.labels[tag].textColor, "disabledControlTextColor");
  }
  // The restore-data, reset-permissions and restore-factory outlets are the buttons tagged 1, 2
  // and 3.
  EXPECT_EQ(p.restoreDataButton(), &view.buttons[1]);
  EXPECT_EQ(p.resetPermissionsButton()->tag, 2);
  EXPECT_EQ(p.restoreFactoryButton()->tag, 3);
}

TEST_F(PaneTest, LockEnablesAndDisablesAllFiveTogether) {
  QL6MacPrefPane& p = pane();
  p.mainViewDidLoad();
  // The fake authorizer refuses until `grant` is set, so the first attempt leaves everything
  // disabled.
  EXPECT_FALSE(view.lock.authorize());  // refused: stays locked
  for (const auto& b : view.buttons) EXPECT_FALSE(b.enabled);

  auth.grant = true;
  ASSERT_TRUE(view.lock.authorize());
  for (int tag = 0; tag < 5; ++tag) {
    EXPECT_TRUE(view.buttons[tag].enabled);
    EXPECT_EQ(view.labels[tag].textColor, "controlTextColor");
  }
  EXPECT_EQ(auth.requests.back(), (std::pair<std::string, uint32_t>{"com.pennlark.QLMac-PrefPane.Authorize", 3}));
  // Deauthorizing with the lock itself as the sender must disable all five buttons and grey all
  // five labels again.
  view.lock.deauthorize(&view.lock);
  for (int tag = 0; tag < 5; ++tag) {
    EXPECT_FALSE(view.buttons[tag].enabled);
    EXPECT_EQ(view.labels[tag].textColor, "disabledControlTextColor");
  }
}

// ---- appearance

TEST_F(PaneTest, AppearanceSelectsTheImageAndTheLockAppearance) {
  QL6MacPrefPane& p = pane();
  p.mainViewDidLoad();
  EXPECT_EQ(view.buttons[1].image->path, std::string(PANE_RESOURCES) + "/Restore-Data.tiff");
  EXPECT_EQ(view.lock.appearance(), "NSAppearanceNameAqua");
  struct Case {
    const char* name;
    bool dark;
  } cases[] = {
      {"NSAppearanceNameDarkAqua", true},
      {"NSAppearanceNameAccessibilityHighContrastDarkAqua", true},
      {"NSAppearanceNameVibrantDark", true},
      {"NSAppearanceNameAqua", false},
      {"NSAppearanceNameAccessibilityHighContrastAqua", false},
      {"NSAppearanceNamedark", false},  // the test is case-sensitive
  };
  for (const Case& c : cases) {
    view.view.setEffectiveAppearance(c.name);
    EXPECT_EQ(view.buttons[1].image->path,
              std::string(PANE_RESOURCES) + (c.dark ? "/Restore-Data-dm.tiff" : "/Restore-Data.tiff"))
        << c.name;
    EXPECT_EQ(view.lock.appearance(), c.dark ? "NSAppearanceNameDarkAqua" : "NSAppearanceNameAqua") << c.name;
    // Only button 1 carries an image, whatever the appearance.
    for (int tag : {0, 2, 3, 4}) EXPECT_FALSE(view.buttons[tag].image.has_value());
  }
}

TEST_F(PaneTest, MissingImageKeepsTheButtonImageButTheLockFollows) {
  tree.file("res/Restore-Data.tiff");  // no dark variant
  platform::ResourceFolder partial(tree.path("res"));
  // The partial bundle holds only the light image and no app icon.
  QL6MacPrefPane& p = pane({.bundle = &partial});
  p.mainViewDidLoad();
  ASSERT_TRUE(view.buttons[1].image.has_value());
  view.view.setEffectiveAppearance("NSAppearanceNameDarkAqua");
  // Without a dark variant, the light image stays on the button rather than being cleared.
  EXPECT_EQ(view.buttons[1].image->path, tree.path("res/Restore-Data.tiff"));
  EXPECT_EQ(view.lock.appearance(), "NSAppearanceNameDarkAqua");
  EXPECT_EQ(p.getAppIconImage(), std::nullopt);
}

TEST_F(PaneTest, DestructionStopsObservingTheAppearance) {
  pane().mainViewDidLoad();
  EXPECT_EQ(view.view.observerCount(), 1u);
  // The second pane() call returns the pane built above.
  EXPECT_EQ(pane().getAppIconImage()->path, std::string(PANE_RESOURCES) + "/AppIconPref.icns");
  pane_.reset();
  EXPECT_EQ(view.view.observerCount(), 0u);
  // The pane is gone, so this change must not call into it.
  view.view.setEffectiveAppearance("NSAppearanceNameDarkAqua");  // nobody left to call
}

// ---- shell commands

TEST_F(PaneTest, ShellScriptTrimsOutputAndLogsFailures) {
  struct Case {
    const char* command;
    const char* result;
    std::vector<std::string> logged;
  } cases[] = {
      {"echo '  padded  '", "padded", {}},
      {"printf 'line\\n\\n'", "line", {}},
      {"echo warning >&2; echo fine", "fine", {}},
      {"echo half; echo broken >&2; exit 1", "", {"QL6PrefPane: shell error broken\n"}},
      {"exit 2", "", {"QL6PrefPane: shell error "}},
      {"printf 'a\\nb\\n'", "a\nb", {}},
  };
  for (const Case& c : cases) {
    platform::RecordingLog caseLog;
    // A fresh pane with its own log for each case keeps each expected log list separate.
    QL6MacPrefPane p(env({.log = &caseLog}), view);
    EXPECT_EQ(p.shellScript(c.command), c.result) << c.command;
    EXPECT_EQ(caseLog.lines(), c.logged) << c.command;
  }
  // The shared recording runner shows that the first command went to /bin/sh as a single -c word.
  EXPECT_EQ(tasks.calls().front().program, "/bin/sh");
  EXPECT_EQ(tasks.calls().front().args, (std::vector<std::string>{"-c", "echo '  padded  '"}));
}

TEST(ShellQuoted, OneWordWhateverThePath) {
  // The path is wrapped in single quotes, and each quote inside it becomes '\'' (close, escaped
  // quote, reopen).
  EXPECT_EQ(shellQuoted("/a/O'Brien"), "'/a/O'\\''Brien'");
  platform::SpawnTaskRunner sh;
  for (const char* name : kHostileNames) {
    const std::string path = std::string("/x/") + name;
    // printf %s reuses its format for every extra word. A path split into several words would
    // print without its blanks, so matching output proves it stayed one word.
    const platform::TaskOutcome o = sh.run("/bin/sh", {"-c", "printf %s " + shellQuoted(path) + "; printf '|%s' \"$#\""});
    EXPECT_EQ(o.out, path + "|0") << name;
  }
}

// ---- deletion

TEST_F(PaneTest, DeletionWithUserRightsRemovesEachPathOnItsOwn) {
  std::vector<std::string> list;
  for (const char* name : kHostileNames) {
    // A file is created inside each hostile folder, and the folder itself replaces it in the list.
    list.push_back(tree.file(std::string("home/Library/") + name + "/inner/file"));
    list.back() = tree.path(std::string("home/Library/") + name);
  }
  list.push_back(tree.file("home/plain file"));
  list.push_back(tree.path("home/missing"));
  list.push_back(tree.file("root/outside/file"));
  // The list also holds a missing path and a file outside the home, which is removed anyway
  // without administrator rights.
  list.push_back(list.front());  // listed twice: gone the second time, skipped

  // Missing and repeated entries still count as success, and nothing is logged or scripted.
  EXPECT_TRUE(pane().deleteFilesAndFolders(list, false));
  for (const std::string& path : list) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_TRUE(tree.exists("home/Library"));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(script.sources.empty());
}

TEST_F(PaneTest, DeletionFailureIsLoggedAndTheOthersGoOn) {
  platform::FailingFileManager failing;
  const std::string stuck = tree.file("home/stuck");
  const std::string other = tree.file("home/other");
  failing.failing.insert(stuck);
  QL6MacPrefPane p(env({.files = &failing}), view);
  // One refused removal makes the result false, but the other path is still removed, and the
  // refusal is logged in one line.
  EXPECT_FALSE(p.deleteFilesAndFolders({stuck, other}, false));
  EXPECT_TRUE(std::filesystem::exists(stuck));
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"QL6PrefPane: file error: Could not remove \"" + stuck +
                                                   "\": Permission denied"}));
}

TEST_F(PaneTest, AdminDeletionQuotesPathsOutsideHomeIntoOneCommand) {
  std::vector<std::string> list;
  // Every path outside the home joins a single "rm -rf" command, quoted and in list order.
  std::string expected = "rm -rf";
  for (const char* name : kHostileNames) {
    const std::string path = tree.file(std::string("root/Library/Application Support/") + name);
    list.push_back(path);
    expected += ' ';
    expected += shellQuoted(path);
  }
  // A missing path is left out of the command.
  list.push_back(tree.path("root/Applications/Missing.app"));  // left out
  const std::string inHome = tree.file("home/Library/Preferences/Quillora/x");
  list.push_back(tree.path("home/Library/Preferences/Quillora"));

  EXPECT_TRUE(pane().deleteFilesAndFolders(list, true));
  ASSERT_EQ(script.sources.size(), 1u);
  EXPECT_EQ(script.sources[0], platform::adminShellScriptSource(expected));
  EXPECT_EQ(platform::parseAdminShellScript(script.sources[0]), expected);
  // The home folder's path went with the user's rights, not into the command.
  EXPECT_FALSE(tree.exists("home/Library/Preferences/Quillora"));
  EXPECT_EQ(script.sources[0].find("/home/"), std::string::npos);
  EXPECT_TRUE(log.lines().empty());

  // A path that only starts like one in the home folder goes to the command.
  script.sources.clear();
  // The path is only compared by its text, not normalised. "home/../root/..." lies outside the
  // home, so it goes to the command exactly as written.
  const std::string escaped = tree.file("root/Library/dotdot");
  const std::string sneaky = tree.path("home/../root/Library/dotdot");
  EXPECT_TRUE(pane().deleteFilesAndFolders({sneaky}, true));
  EXPECT_EQ(script.sources, std::vector<std::string>{platform::adminShellScriptSource("rm -rf " + shellQuoted(sneaky))});

  // A home folder of "/" holds nothing back from the command.
  {
    platform::RecordingAppleScriptRunner rootScript;
    PaneEnvironment e = env({.runner = &rootScript});
    e.paths.home = "/";
    QL6MacPrefPane p(e, view);
    const std::string elsewhere = tree.file("root/Library/x");
    // With "/" as the home, this path still goes into the administrator command.
    EXPECT_TRUE(p.deleteFilesAndFolders({elsewhere}, true));
    EXPECT_EQ(rootScript.sources, std::vector<std::string>{platform::adminShellScriptSource("rm -rf " + shellQuoted(elsewhere))});
  }

  // Nothing outside the home folder: no administrator prompt at all.
  script.sources.clear();
  // When every path is inside the home or missing, no script runs at all, so there is no prompt.
  EXPECT_TRUE(pane().deleteFilesAndFolders({tree.file("home/a"), tree.path("root/none")}, true));
  EXPECT_TRUE(script.sources.empty());
}

TEST_F(PaneTest, AdminDeletionRemovesHostilePathsForReal) {
  // The runner uses the real default elevator, and the skip below leaves only root to run it.
  platform::LinuxAppleScriptRunner runner(tasks, platform::LinuxAppleScriptRunner::defaultElevator(), nullptr);
  if (!platform::LinuxAppleScriptRunner::defaultElevator().empty())
    GTEST_SKIP() << "needs root: as another user pkexec would ask for an administrator's password";
  std::vector<std::string> list;
  for (const char* name : kHostileNames) {
    tree.file(std::string("root/Library/") + name + "/inner file");
    list.push_back(tree.path(std::string("root/Library/") + name));
  }
  // A neighbouring file that is not on the list must survive, so no quoted path matched more than
  // itself.
  const std::string sibling = tree.file("root/Library/O'Brien2");
  EXPECT_TRUE(pane({.runner = &runner}).deleteFilesAndFolders(list, true));
  for (const std::string& path : list) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_TRUE(std::filesystem::exists(sibling));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(PaneTest, RefusedElevationDeletesNothingAndLogsWhyOnce) {
  struct Case {
    const char* elevator;
    const char* logged;
  } cases[] = {
      {"exit 126\n", "QL6PrefPane: Error deleting files: User canceled."},
      {"echo 'Error getting authority: Error initializing authority: Could not connect: No such file' >&2; exit 127\n",
       "QL6PrefPane: Error deleting files: Error getting authority: Error initializing authority: Could not connect: "
       "No such file"},
  };
  const std::string a = tree.file("root/Library/a");
  const std::string b = tree.file("root/Applications/Quillora.app/x");
  for (const Case& c : cases) {
    const std::string refuse = tree.file("refuse.sh", c.elevator);
    platform::LinuxAppleScriptRunner runner(tasks, {"/bin/sh", refuse}, nullptr);
    platform::RecordingLog caseLog;
    QL6MacPrefPane p(env({.runner = &runner, .log = &caseLog}), view);
    // After a refusal nothing is removed, the call returns false, and exactly one line is logged.
    EXPECT_FALSE(p.deleteFilesAndFolders({a, tree.path("root/Applications/Quillora.app")}, true));
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(b));
    EXPECT_EQ(caseLog.lines(), (std::vector<std::string>{c.logged}));
  }
}

}  // namespace
}  // namespace prefpane
