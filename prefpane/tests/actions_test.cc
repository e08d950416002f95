/*
 * Drives the preference pane's actions end to end and checks what they leave behind. ActionTest
 * builds a real home and root tree with awkward folder names, runs each of the five restore
 * options with and without the second application, and compares the deletion list, the surviving
 * files, the shell commands in order, the database rows, the preference-domain calls and the final
 * alert. FlowTest uses doubles for the workspace and task runner to check confirmation, locking,
 * closing a running application, waiting and reopening it. The last tests start real processes to
 * check the launcher program, and one needs root to make that launcher fail.
 */
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/workspace.h"
#include "prefpane/tests/pane_fixture.h"

// posix_spawn in start() takes the environment explicitly, so the process environment is passed
// through here.
extern char** environ;

namespace prefpane {
namespace {

using testing::PaneParts;
using testing::PaneTest;
using testing::TempTree;
namespace fs = std::filesystem;

// Builds a running-application record from a process id, an identifier and a bundle path; the
// second field is always 1 here.
platform::RunningApplication app(pid_t pid, std::string_view id, std::string bundle) {
  return platform::RunningApplication{pid, 1, std::string(id), std::move(bundle)};
}

// Collects the shell text of each recorded call whose next-to-last argument is "-c", so a command
// is found whether it ran directly or through the elevator. Calls with fewer than two arguments
// are skipped.
std::vector<std::string> sh(const platform::RecordingTaskRunner& tasks) {
  std::vector<std::string> out;
  for (const auto& c : tasks.calls()) {
    // Direct ("/bin/sh" "-c" command) or through the elevator (... "-c" command).
    if (c.args.size() >= 2 && c.args[c.args.size() - 2] == "-c") out.push_back(c.args.back());
  }
  return out;
}

// Runs sqlite3 on `db` and returns its output.
std::string sqlite(const std::string& db, const std::string& sql) {
  // A real sqlite3 run, separate from the recorded runner, so setting up and reading the database
  // never shows up among the pane's commands.
  platform::SpawnTaskRunner r;
  const platform::TaskOutcome o = r.run("/usr/bin/sqlite3", {db, sql});
  // A non-zero status fails the test and prints stderr, but the output is still returned.
  EXPECT_EQ(o.status, 0) << o.err;
  return o.out;
}

// ---- the actions over real files
//
// The home folder's name holds a single quote and a space, and the root's a
// double quote and a backslash, so that every path of every command is one.

class ActionTest : public PaneTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {
 protected:
  // Both folder names need quoting in a shell, so any path the pane builds into a command breaks
  // the command unless it is quoted correctly.
  ActionTest() {
    home = tree.folder("home O'Neil");
    root = tree.folder("root \"r\" \\ x");
    // The elevator script just runs its arguments, so an administrator command runs as the test
    // user with no prompt.
    elevator = tree.file("elevate.sh", "exec \"$@\"\n");  // the administrator prompt accepted
    // Returning true answers a call without running it. Returning false leaves it to run, which is
    // how sqlite3 and rm -rf really act on the tree, as the later file and row checks need.
    tasks.answer = [](const platform::RecordingTaskRunner::Call& c, platform::TaskOutcome& o) {
      // Commands that exist only on the Mac answer as if they ran.
      if (c.args.size() == 2 && (c.args[1].starts_with("tccutil ") || c.args[1].starts_with("killall "))) {
        o = platform::TaskOutcome{0, "", ""};
        return true;
      }
      return false;
    };
  }

  // Commands go through the admin runner, and the search paths point the pane at the test's root
  // and home instead of the real ones.
  PaneEnvironment actionEnv() {
    PaneEnvironment e = env({.runner = &adminRunner});
    e.paths = platform::SearchPaths{root, home};
    return e;
  }
  // The pane is made once and reused. The grant is set before authorize() so that authorizing
  // succeeds, and a failed authorize fails the test.
  QL6MacPrefPane& unlockedPane() {
    if (!pane_) pane_ = std::make_unique<QL6MacPrefPane>(actionEnv(), view);
    pane_->mainViewDidLoad();
    auth.grant = true;
    EXPECT_TRUE(view.lock.authorize());
    return *pane_;
  }

  std::string H(const std::string& rel) const { return home + "/" + rel; }
  std::string R(const std::string& rel) const { return root + "/" + rel; }
  // The application's own folder inside the home preferences, where most of the per-option files
  // live.
  std::string P(const std::string& rel) const { return H("Library/Preferences/Quillora/" + rel); }

  // Makes the parent folders first; the one byte of content gives every file something to delete.
  void file(const std::string& path) const {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
  }

  // The browsers' native-messaging host folders on Linux, per user (in the
  // home folder) and system-wide (under the root).
  std::vector<std::string> hostManifestFolders() const {
    // The order matters: option 4's expected list appends these manifests in this order.
    return {H(".config/google-chrome/NativeMessagingHosts"), H(".config/chromium/NativeMessagingHosts"),
            R("etc/opt/chrome/native-messaging-hosts"), R("etc/chromium/native-messaging-hosts")};
  }

  // Everything the actions may touch, plus files they must leave alone.
  void populate() {
    // Each folder gets the pane's manifest, which only an uninstall removes, and another host's
    // manifest, which must always survive.
    for (const std::string& folder : hostManifestFolders()) {
      file(folder + "/com.tolvane.nativemessaging.json");
      file(folder + "/com.other.host.json");
    }
    // Near misses are included on purpose: "UserPred.txt" is a folder, the -wal and -shm siblings
    // and nested copies sit in subfolders, and keep.txt matches no pattern.
    for (const char* rel : {"FactFolderDataStore.sqlite", "UserPrefsStore.sqlite", "UserPrefsStore.sqlite-wal",
                            "keep.txt", "a/UserPrefsStore.sqlite", "a/b/UserPred.txt/x", "z/UserPrefsStore.sqlite-shm"}) {
      file(P(rel));
    }
    for (const char* rel :
         {"Library/Group Containers/group.com.pennlark.Quillora/g", "Library/Application Support/Tolvane/llm-wrapper/w",
          "Library/Application Support/Pennlark/Typomend/other", "Library/Caches/com.pennlark.Quillora/c",
          "Library/Preferences/com.pennlark.Quillora.plist", "Library/Preferences/com.tolvane.marrowfen.plist",
          "Library/Preferences/com.pennlark.Typomend.plist", "Library/Application Support/Quillora/q",
          "Library/Application Support/Pagewick/p", "Library/Application Support/Marrowfen/m",
          "Library/PreferencePanes/Quillora Preferences.prefPane/x",
          "Library/Application Support/Google/Chrome/NativeMessagingHosts/com.tolvane.nativemessaging.json",
          "Library/Application Support/Google/Chrome/External Extensions/hbmcjpaenldkgfoibhmpcjekanfldgoc.json",
          "Library/Application Support/Group Containers/UBF8T346G9.Office/PennlarkUsersDictionary.dic",
          "Library/Application Support/Group Containers/UBF8T346G9.Office/PennlarkUsersDictionary.txt",
          "Library/Application Support/Unrelated/u"}) {
      file(H(rel));
    }
    // These paths sit under the root rather than the home, so an uninstall must remove them
    // through the administrator command.
    for (const char* rel : {"Users/Shared/Quillora/s", "Applications/Quillora.app/Contents/MacOS/Quillora",
                            "Applications/Typomend.app/Contents/MacOS/Typomend", "Applications/Other.app/o",
                            "Library/Application Support/Quillora/lq",
                            "Library/Google/Chrome/NativeMessagingHosts/com.tolvane.nativemessaging.json",
                            "Library/Application Support/Google/Chrome/External Extensions/hbmcjpaenldkgfoibhmpcjekanfldgoc.json"}) {
      file(R(rel));
    }
    // The database sits in the second application's support folder. Each of its five tables gets
    // one row, so untouched counts read "11111".
    db = H("Library/Application Support/Pennlark/Typomend/Users.db");
    sqlite(db,
           "BEGIN; CREATE TABLE AutoCorrections(a); CREATE TABLE CorrectionCount(a); CREATE TABLE CorrectionHistory(a);"
           "CREATE TABLE IAC_banned(a); CREATE TABLE UserData(a);"
           "INSERT INTO AutoCorrections VALUES(1); INSERT INTO CorrectionCount VALUES(1);"
           "INSERT INTO CorrectionHistory VALUES(1); INSERT INTO IAC_banned VALUES(1); INSERT INTO UserData VALUES(1); COMMIT;");
  }

  // Joins the five row counts as digits in table order. For example, emptying only UserData gives
  // "11110".
  std::string counts() const {
    return sqlite(db,
                  "SELECT (SELECT count(*) FROM AutoCorrections) || (SELECT count(*) FROM CorrectionCount) ||"
                  "(SELECT count(*) FROM CorrectionHistory) || (SELECT count(*) FROM IAC_banned) ||"
                  "(SELECT count(*) FROM UserData);");
  }

  // What the Part lists for `option`, in order, over the populated tree.
  std::vector<std::string> expectedList(int option, bool tm) const {
    // The pane's list is compared element by element, so both the order in which groups are
    // appended and any repeats must match.
    std::vector<std::string> l;
    const std::string S = H("Library/Application Support/");
    // Options 3 and 4 (factory reset, uninstall) remove whole folders, which covers keep.txt and
    // the store files inside them.
    if (option >= 3) {
      l.insert(l.end(), {H("Library/Preferences/Quillora"), R("Users/Shared/Quillora"),
                         H("Library/Group Containers/group.com.pennlark.Quillora"), S + "Tolvane/llm-wrapper"});
      // The second application's support folder, which holds the database, is listed only when it
      // is included.
      if (tm) l.push_back(S + "Pennlark/Typomend");
    }
    // Option 1 (data) lists the subfolders it walked, then the matching data files. For example,
    // a/b/UserPred.txt shows up as a walked folder and again as a match.
    if (option == 1) {
      l.insert(l.end(), {P("a"), P("a/b"), P("a/b/UserPred.txt"), P("z"),
                         H("Library/Preferences/com.pennlark.Quillora.plist")});
      l.insert(l.end(), {P("FactFolderDataStore.sqlite"), P("a/b/UserPred.txt")});
      if (tm) {
        l.insert(l.end(), {S + "Group Containers/UBF8T346G9.Office/PennlarkUsersDictionary.dic",
                           S + "Group Containers/UBF8T346G9.Office/PennlarkUsersDictionary.txt"});
      }
    }
    // Option 0 (settings) lists only the UserPrefsStore files and their -wal/-shm companions,
    // wherever they are nested.
    if (option == 0) {
      l.insert(l.end(), {P("UserPrefsStore.sqlite"), P("a/UserPrefsStore.sqlite"), P("UserPrefsStore.sqlite-wal"),
                         P("z/UserPrefsStore.sqlite-shm")});
    }
    // Option 2 (permissions) reaches no branch, so its list is empty.
    if (option == 1 || option >= 3) l.push_back(H("Library/Caches/com.pennlark.Quillora"));
    if (option == 0 || option >= 3) {
      for (const char* d : {"com.pennlark.Quillora", "com.pennlark.pagewick", "com.pennlark.pagewick.helper",
                            "com.tolvane.pagewick", "com.tolvane.pagewick.helper", "com.tolvane.marrowfen"}) {
        l.push_back(H(std::string("Library/Preferences/") + d + ".plist"));
      }
      l.insert(l.end(), {S + "Quillora", S + "Pagewick", S + "Marrowfen"});
    }
    // Only an uninstall removes bundles, the pane itself, the browser manifests in Library and
    // those of the Linux browser folders.
    if (option == 4) {
      l.insert(l.end(),
               {R("Applications/Quillora.app"), R("Library/Application Support/Quillora"),
                H("Library/PreferencePanes/Quillora Preferences.prefPane"),
                R("Library/Google/Chrome/NativeMessagingHosts/com.tolvane.nativemessaging.json"),
                R("Library/Application Support/Google/Chrome/External Extensions/hbmcjpaenldkgfoibhmpcjekanfldgoc.json"),
                S + "Google/Chrome/NativeMessagingHosts/com.tolvane.nativemessaging.json",
                S + "Google/Chrome/External Extensions/hbmcjpaenldkgfoibhmpcjekanfldgoc.json"});
      for (const std::string& folder : hostManifestFolders()) l.push_back(folder + "/com.tolvane.nativemessaging.json");
      if (tm) l.push_back(R("Applications/Typomend.app"));
    }
    return l;
  }

  // db is set by populate() and read by counts().
  std::string home, root, elevator, db;
  int quits = 0;
  // The elevator runs through /bin/sh. The callback counts how often the pane asks to quit its
  // host, which only a successful uninstall should do.
  platform::LinuxAppleScriptRunner adminRunner{tasks, {"/bin/sh", tree.path("elevate.sh")}, [this] { ++quits; }};
};

// Runs as ten cases, from the options 0 to 4 crossed with whether the second application is
// included.
TEST_P(ActionTest, ListsDeletesAndRunsWhatTheOptionSays) {
  const auto [option, tm] = GetParam();
  {
    {
      populate();
      // Anything recorded before the action is dropped below, so only the action's own commands
      // are compared.
      const size_t commandsBefore = sh(tasks).size();
      QL6MacPrefPane& p = unlockedPane();
      p.setRestoreOption(option);
      p.removeAppData(tm);

      EXPECT_EQ(p.deletionList(), expectedList(option, tm));
      // Every listed path must be gone, including the ones removed with administrator rights under
      // the root.
      for (const std::string& path : p.deletionList()) EXPECT_FALSE(fs::exists(path)) << path;

      // Left alone by every action.
      EXPECT_TRUE(fs::exists(H("Library/Application Support/Unrelated/u")));
      EXPECT_TRUE(fs::exists(R("Applications/Other.app/o")));
      EXPECT_TRUE(fs::exists(H("Library/Preferences/com.pennlark.Typomend.plist")));
      // keep.txt goes only with the whole preferences folder, in options 3 and 4.
      // UserPrefsStore.sqlite is kept by data and permission resets (1, 2).
      EXPECT_EQ(fs::exists(P("keep.txt")), option < 3);
      EXPECT_EQ(fs::exists(P("UserPrefsStore.sqlite")), option == 1 || option == 2);
      // The second application's bundle goes only when an uninstall includes it.
      EXPECT_EQ(fs::exists(R("Applications/Typomend.app")), !(option == 4 && tm));
      for (const std::string& folder : hostManifestFolders()) {
        EXPECT_EQ(fs::exists(folder + "/com.tolvane.nativemessaging.json"), option != 4) << folder;
        EXPECT_TRUE(fs::exists(folder + "/com.other.host.json")) << folder;
      }

      // The commands, in order.
      std::vector<std::string> commands = sh(tasks);
      // Drops the commands counted before the action.
      commands.erase(commands.begin(), commands.begin() + static_cast<long>(commandsBefore));
      std::vector<std::string> expected;
      // The database path contains a quote and a space, so the expected command carries the pane's
      // quoted form of it.
      const std::string dbWord = shellQuoted(db);
      // A settings reset empties only UserData, while a data reset empties the other four tables
      // in one sqlite3 call.
      if (tm && option == 0) expected.push_back("sqlite3 " + dbWord + " \"DELETE FROM UserData\"");
      if (tm && option == 1) {
        expected.push_back("sqlite3 " + dbWord +
                           " \"DELETE FROM AutoCorrections; DELETE FROM CorrectionCount; DELETE FROM "
                           "CorrectionHistory; DELETE FROM IAC_banned;\"");
      }
      // Permission resets run for options 2, 3 and 4, five services for the main application and
      // two for the second one.
      if (option >= 2) {
        for (const char* s : {"Accessibility", "AppleEvents", "ScreenCapture", "ListenEvent", "All"}) {
          expected.push_back(std::string("tccutil reset ") + s + " com.pennlark.Quillora");
        }
        if (tm) {
          expected.push_back("tccutil reset Accessibility com.pennlark.Typomend");
          expected.push_back("tccutil reset All com.pennlark.Typomend");
        }
      }
      // The preferences daemon is killed after domains are removed, for the options that remove
      // domains (0, 3, 4).
      if (option == 0 || option >= 3) expected.push_back("killall cfprefsd");
      if (option >= 3) {
        // The administrator deletion: only paths outside the home folder.
        std::string rm = "rm -rf";
        for (const std::string& path : expectedList(option, tm)) {
          if (!path.starts_with(home)) rm += " " + shellQuoted(path);
        }
        expected.push_back(rm);
      }
      EXPECT_EQ(commands, expected);

      // The database: each reset empties its own tables and nothing else.
      // (A factory reset or an uninstall with Typomend removes its folder.)
      const char* left[] = {"11110\n", "00001\n"};
      // The database is gone exactly when its folder is in the list, that is with the second
      // application and option 3 or 4.
      ASSERT_EQ(fs::exists(db), !(tm && option >= 3));
      if (fs::exists(db)) {
        EXPECT_EQ(counts(), tm && option <= 1 ? left[option] : "11111\n");
      }

      // The preference domains.
      std::vector<std::string> calls;
      // A data reset removes only the main domain. Options 0, 3 and 4 remove six domains, each
      // followed by a synchronize, and add the second application's domain when it is included.
      if (option == 1) calls = {"remove com.pennlark.Quillora", "synchronize"};
      if (option == 0 || option >= 3) {
        for (const char* d : {"com.pennlark.Quillora", "com.pennlark.pagewick", "com.pennlark.pagewick.helper",
                              "com.tolvane.pagewick", "com.tolvane.pagewick.helper", "com.tolvane.marrowfen"}) {
          calls.insert(calls.end(), {std::string("remove ") + d, "synchronize"});
        }
        if (tm) calls.insert(calls.end(), {"remove com.pennlark.Typomend", "synchronize"});
      }
      EXPECT_EQ(domains.calls, calls);

      // The success alert.
      const char* texts[] = {"Settings have been reset", "Data has been reset", "Permissions have been reset",
                             "Settings and data have been factory reset", "Uninstall complete"};
      ASSERT_TRUE(alerts.hasPending());
      EXPECT_EQ(alerts.front().alert.messageText, "Success!");
      EXPECT_EQ(alerts.front().alert.informativeText, texts[option]);
      EXPECT_EQ(alerts.front().alert.buttons, std::vector<std::string>{"OK"});
      EXPECT_EQ(alerts.front().alert.style, platform::AlertStyle::Informational);
      EXPECT_TRUE(alerts.front().alert.icon.has_value());
      // Answering the success alert is what triggers the quit, so the count is checked only after
      // it.
      ASSERT_TRUE(alerts.answer(0));
      EXPECT_EQ(quits, option == 4 ? 1 : 0);  // only an uninstall quits the host
      EXPECT_TRUE(log.lines().empty());
    }
  }
}

// Names each case like "Option3WithTypomend"; an excluded second application adds no suffix.
INSTANTIATE_TEST_SUITE_P(Options, ActionTest, ::testing::Combine(::testing::Range(0, 5), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return "Option" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "WithTypomend" : "");
                         });

// ---- confirmation, closing and reopening, with the workspace as a double

class FlowTest : public PaneTest {
 protected:
  FlowTest() {
    // Every two-argument command except sqlite3 succeeds without running, so nothing really resets
    // permissions, kills daemons or reopens anything. Only database edits act on the tree.
    tasks.answer = [](const platform::RecordingTaskRunner::Call& c, platform::TaskOutcome& o) {
      if (c.args.size() == 2 && !c.args[1].starts_with("sqlite3 ")) {
        o = platform::TaskOutcome{0, "", ""};  // tccutil, killall and the reopening
        return true;
      }
      return false;
    };
    // The bundle paths lie under the tree's root, and the pane checks Typomend.app's bundle there
    // when it decides whether to reopen.
    mainApp = app(4242, kMainBundleIdentifier, tree.path("root/Applications/Quillora.app"));
    typomend = app(4343, kTypomendBundleIdentifier, tree.path("root/Applications/Typomend.app"));
  }
  QL6MacPrefPane& unlocked(PaneParts parts = {}) {
    QL6MacPrefPane& p = pane(parts);
    p.mainViewDidLoad();
    auth.grant = true;
    EXPECT_TRUE(view.lock.authorize());
    return p;
  }
  // Reopen commands are told apart from the others by their "sleep " prefix.
  std::vector<std::string> relaunches() const {
    std::vector<std::string> out;
    for (const std::string& c : sh(tasks)) {
      if (c.starts_with("sleep ")) out.push_back(c);
    }
    return out;
  }
  // The exact text expected for a reopen of `bundle` with a zero delay, through the launcher
  // program.
  std::string relaunchCommand(const std::string& bundle) const {
    return "sleep 0; " + shellQuoted(OPEN_PROGRAM) + " " + shellQuoted(bundle);
  }

  platform::RunningApplication mainApp, typomend;
};

TEST_F(FlowTest, ConfirmationAlertOfEachOption) {
  QL6MacPrefPane& p = unlocked();
  const char* messages[] = {"Are you sure you want to reset user settings?", "Are you sure you want to reset user data?",
                            "Are you sure you want to reset permissions?", "Are you sure you want to factory reset?",
                            "Are you sure you want to uninstall?"};
  // Tags 0 to 4 are the five option buttons, and each tag gets its own confirmation text.
  for (int tag = 0; tag < 5; ++tag) {
    // The checkbox is offered only while the second application's bundle exists, so tags 3 and 4
    // get it once the folder is made.
    if (tag == 3) tree.folder("root/Applications/Typomend.app");  // from here on the checkbox shows
    p.onRemoveUserPrefs(&view.buttons[tag]);
    ASSERT_TRUE(alerts.hasPending());
    const platform::Alert& a = alerts.front().alert;
    EXPECT_EQ(a.messageText, messages[tag]);
    EXPECT_EQ(a.informativeText, "There is no way to reverse this action");
    EXPECT_EQ(a.buttons, (std::vector<std::string>{tag == 4 ? "Uninstall" : "Reset", "Cancel"}));
    EXPECT_TRUE(a.firstButtonHasDestructiveAction);
    EXPECT_EQ(a.style, platform::AlertStyle::Warning);
    // The alert's icon is read from the pane's resource folder.
    EXPECT_EQ(a.icon->path, std::string(PANE_RESOURCES) + "/AppIconPref.icns");
    EXPECT_EQ(alerts.front().window, &view.window);
    if (tag < 3) {
      EXPECT_EQ(a.accessoryView, nullptr);
    } else {
      ASSERT_NE(a.accessoryView, nullptr);
      EXPECT_EQ(a.accessoryView->title, "Include Typomend");
      EXPECT_EQ(a.accessoryView->type, platform::ButtonType::Switch);
      EXPECT_EQ(a.accessoryView->frame, (platform::Rect{0, 0, 200, 24}));
      EXPECT_EQ(a.accessoryView->fontSize, 11);
      EXPECT_FALSE(a.accessoryView->state);
    }
    // Cancel: the option is kept, nothing else happens.
    ASSERT_TRUE(alerts.answer(1, true));
    EXPECT_EQ(p.restoreOption(), tag);
    EXPECT_FALSE(alerts.hasPending());
    EXPECT_TRUE(p.deletionList().empty());
  }
  EXPECT_TRUE(sh(tasks).empty());
  EXPECT_TRUE(workspace.events.empty());
}

// Each check below has the lock closed at a different point: before the press, during the
// confirmation, and during the close alert.
TEST_F(FlowTest, TheLockGatesTheActions) {
  QL6MacPrefPane& p = pane();
  p.mainViewDidLoad();
  workspace.running = {mainApp};
  // Locked: a press (even of a button someone enabled) does nothing.
  view.buttons[3].enabled = true;
  p.onRemoveUserPrefs(&view.buttons[3]);
  EXPECT_FALSE(alerts.hasPending());
  EXPECT_EQ(p.restoreOption(), 0);
  p.removeAppData(false);
  EXPECT_FALSE(alerts.hasPending());

  // Locked again while each alert is shown: accepting it does nothing.
  auth.grant = true;
  ASSERT_TRUE(view.lock.authorize());
  p.onRemoveUserPrefs(&view.buttons[1]);
  // The lock closes while the confirmation is up, so accepting it shows no further alert.
  view.lock.deauthorize(&view.lock);
  ASSERT_TRUE(alerts.answer(0));
  EXPECT_FALSE(alerts.hasPending());

  ASSERT_TRUE(view.lock.authorize());
  p.onRemoveUserPrefs(&view.buttons[1]);
  ASSERT_TRUE(alerts.answer(0));
  ASSERT_TRUE(alerts.hasPending());  // the close alert
  // The lock closes while the close alert is up, so accepting it neither terminates the
  // application nor deletes anything.
  view.lock.deauthorize(&view.lock);
  ASSERT_TRUE(alerts.answer(0));
  EXPECT_FALSE(alerts.hasPending());
  EXPECT_TRUE(workspace.events.empty());
  EXPECT_TRUE(p.deletionList().empty());

  // Something that is not a button sends nothing.
  ASSERT_TRUE(view.lock.authorize());
  // The sender is not one of the option buttons, so no confirmation is shown.
  p.onRemoveUserPrefs(&view.labels[2]);
  EXPECT_FALSE(alerts.hasPending());
}

// With no instance running, the close alert is skipped, no termination observer is registered and
// nothing is reopened.
TEST_F(FlowTest, MainApplicationNotRunningGoesStraightToTheAction) {
  QL6MacPrefPane& p = unlocked();
  tree.file("home/Library/Preferences/Quillora/UserPrefsStore.sqlite");
  p.onRemoveUserPrefs(&view.buttons[0]);
  ASSERT_TRUE(alerts.answer(0));
  ASSERT_TRUE(alerts.hasPending());
  EXPECT_EQ(alerts.front().alert.messageText, "Success!");
  EXPECT_FALSE(tree.exists("home/Library/Preferences/Quillora/UserPrefsStore.sqlite"));
  EXPECT_TRUE(workspace.events.empty());
  EXPECT_FALSE(workspace.isObserving(&p));
  EXPECT_TRUE(relaunches().empty());
}

TEST_F(FlowTest, CancelledCloseNeitherQuitsNorReopens) {
  QL6MacPrefPane& p = unlocked();
  workspace.running = {mainApp};
  p.onRemoveUserPrefs(&view.buttons[2]);
  ASSERT_TRUE(alerts.answer(0));
  ASSERT_TRUE(alerts.hasPending());
  const platform::Alert& close = alerts.front().alert;
  EXPECT_EQ(close.messageText, "Quillora is currently running. Do you want to close the application?");
  EXPECT_EQ(close.informativeText, "The application will restart after the settings have been reset");
  EXPECT_EQ(close.buttons, (std::vector<std::string>{"Close & Continue", "Cancel"}));
  EXPECT_FALSE(close.firstButtonHasDestructiveAction);
  EXPECT_EQ(close.style, platform::AlertStyle::Warning);
  // The running instance and its bundle are remembered before the user answers the close alert.
  EXPECT_EQ(p.currentApplication(), mainApp);
  EXPECT_EQ(p.currentApplicationURL(), mainApp.bundlePath);
  ASSERT_TRUE(alerts.answer(1));

  EXPECT_FALSE(alerts.hasPending());
  EXPECT_TRUE(workspace.events.empty());
  EXPECT_FALSE(workspace.isObserving(&p));
  EXPECT_TRUE(sh(tasks).empty());
  // The user quits it later: nothing reopens it.
  workspace.notifyTerminated(mainApp);
  EXPECT_TRUE(relaunches().empty());
}

// There are two instances of the same bundle. Only the first one found is terminated and waited
// for, and the deletion happens after the wait.
TEST_F(FlowTest, CloseQuitsWaitsActsThenReopensAfterTheQuit) {
  QL6MacPrefPane& p = unlocked();
  platform::RunningApplication second = mainApp;
  second.pid = 5000;
  workspace.running = {mainApp, second};
  tree.file("home/Library/Caches/com.pennlark.Quillora/c");
  p.onRemoveUserPrefs(&view.buttons[1]);
  ASSERT_TRUE(alerts.answer(0));
  ASSERT_TRUE(alerts.answer(0));  // Close & Continue

  // Only the first instance was asked to quit, and waited for, before removal.
  EXPECT_EQ(workspace.events, (std::vector<std::string>{"terminate 4242", "wait 4242 3000"}));
  EXPECT_FALSE(tree.exists("home/Library/Caches/com.pennlark.Quillora"));
  EXPECT_EQ(alerts.front().alert.messageText, "Success!");
  // The pane keeps observing terminations after the action so that it can reopen the application
  // once the application really ends.
  EXPECT_TRUE(workspace.isObserving(&p));

  // Termination of a different bundle identifier is ignored and the observer stays registered.
  workspace.notifyTerminated(typomend);  // another application: nothing
  EXPECT_TRUE(workspace.isObserving(&p));
  EXPECT_TRUE(relaunches().empty());

  workspace.notifyTerminated(mainApp);
  EXPECT_FALSE(workspace.isObserving(&p));
  // The reopen finishes on the main queue and clears the remembered URL, which the check waits on
  // for up to five seconds.
  ASSERT_TRUE(mainQueue.runUntil([&] { return !p.currentApplicationURL().has_value(); }, std::chrono::seconds(5)));
  EXPECT_EQ(relaunches(), std::vector<std::string>{relaunchCommand(mainApp.bundlePath)});
  EXPECT_FALSE(p.currentApplication().has_value());
}

TEST_F(FlowTest, UninstallNeverReopensAndQuitsTheHostOnlyAfterSuccess) {
  // Runs once with an accepted administrator prompt and once with a refused one. The pane and the
  // script log are reset each time.
  for (bool succeed : {true, false}) {
    SCOPED_TRACE(succeed ? "success" : "refused prompt");
    pane_.reset();
    script.sources.clear();
    script.result = succeed ? std::nullopt : std::optional<std::string>("User canceled.");
    tree.file("root/Applications/Quillora.app/x");
    workspace.running = {mainApp};
    QL6MacPrefPane& p = unlocked();
    p.onRemoveUserPrefs(&view.buttons[4]);
    ASSERT_TRUE(alerts.answer(0));
    // An uninstall's close alert promises no restart, so its informative text is empty.
    EXPECT_EQ(alerts.front().alert.informativeText, "");
    ASSERT_TRUE(alerts.answer(0));
    // No observer is registered, so an uninstall never reopens the application.
    EXPECT_FALSE(workspace.isObserving(&p));
    ASSERT_EQ(script.sources.size(), 1u);  // the one administrator deletion
    EXPECT_TRUE(platform::parseAdminShellScript(script.sources[0]).has_value());

    const platform::Alert& done = alerts.front().alert;
    EXPECT_EQ(done.messageText, succeed ? "Success!" : "Something went wrong");
    EXPECT_EQ(done.informativeText,
              succeed ? "Uninstall complete" : "Not everything could be removed. The system log has the details.");
    EXPECT_EQ(done.buttons, std::vector<std::string>{"OK"});
    ASSERT_TRUE(alerts.answer(0));
    // Only after success, and only once its alert is dismissed, does a second script quit the host
    // settings application. A failure logs the script's error instead.
    if (succeed) {
      EXPECT_EQ(script.sources.back(), "tell application \"System Settings\" to quit");
      EXPECT_TRUE(log.lines().empty());
    } else {
      EXPECT_EQ(script.sources.size(), 1u);
      EXPECT_EQ(log.lines().back(), "QL6PrefPane: Error deleting files: User canceled.");
    }
    workspace.notifyTerminated(mainApp);
    EXPECT_TRUE(relaunches().empty());
  }
}

TEST_F(FlowTest, FailedUserDeletionSaysSoAndOtherActionsNeverQuit) {
  platform::FailingFileManager failing;
  tree.file("home/Library/Caches/com.pennlark.Quillora/c");
  // Deleting the cache folder fails, so the data reset reports failure. Neither that failure nor
  // the later successful reset quits the host.
  failing.failing.insert(tree.path("home/Library/Caches/com.pennlark.Quillora"));
  QL6MacPrefPane& p = unlocked({.files = &failing});
  p.onRemoveUserPrefs(&view.buttons[1]);
  ASSERT_TRUE(alerts.answer(0));
  EXPECT_EQ(alerts.front().alert.messageText, "Something went wrong");
  ASSERT_TRUE(alerts.answer(0));
  EXPECT_TRUE(script.sources.empty());

  // A successful reset of settings does not quit either.
  p.onRemoveUserPrefs(&view.buttons[0]);
  ASSERT_TRUE(alerts.answer(0));
  EXPECT_EQ(alerts.front().alert.messageText, "Success!");
  ASSERT_TRUE(alerts.answer(0));
  EXPECT_TRUE(script.sources.empty());
}

TEST_F(FlowTest, TypomendIsQuitWaitedForAndReopenedOnlyWhileItsBundleExists) {
  tree.file("root/Applications/Typomend.app/Contents/MacOS/Typomend");
  // This runner's quit callback is null, and the test never reaches a quit with it.
  platform::LinuxAppleScriptRunner admin(tasks, {"/bin/sh", tree.file("elevate.sh", "exec \"$@\"\n")}, nullptr);
  struct Case {
    int tag;
    bool reopened;
  } cases[] = {{0, true}, {2, true}, {4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    pane_.reset();
    workspace.running = {typomend};
    workspace.events.clear();
    QL6MacPrefPane& p = unlocked({.runner = &admin});
    const size_t before = relaunches().size();
    p.onRemoveUserPrefs(&view.buttons[c.tag]);
    // The second argument ticks the checkbox, so the running second application is terminated and
    // waited for before the action.
    ASSERT_TRUE(alerts.answer(0, true));  // with Typomend
    EXPECT_EQ(workspace.events, (std::vector<std::string>{"terminate 4343", "wait 4343 3000"}));
    EXPECT_TRUE(p.typomendWasClosed());
    EXPECT_EQ(p.currentTMApplicationURL(), typomend.bundlePath);
    EXPECT_EQ(tree.exists("root/Applications/Typomend.app"), c.reopened);
    EXPECT_EQ(alerts.front().alert.messageText, "Success!");
    ASSERT_TRUE(alerts.answer(0));
    // The reopen is queued to the background and then finishes on the main queue, so both are
    // drained before the commands are read.
    dispatch.waitForBackground();
    mainQueue.runPending();
    const std::vector<std::string> all = relaunches();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
              c.reopened ? std::vector<std::string>{relaunchCommand(typomend.bundlePath)} : std::vector<std::string>{});
    if (c.reopened) {
      // Once the reopen has run, the remembered bundle URL is cleared.
      EXPECT_FALSE(p.currentTMApplicationURL().has_value());
    }
  }
}

// With the checkbox off, the second application is not terminated, its bundle stays off the list
// and no command names it, while the main bundle is still listed once.
TEST_F(FlowTest, CheckboxLeftOffKeepsTypomendOutOfIt) {
  tree.file("root/Applications/Typomend.app/Contents/MacOS/Typomend");
  workspace.running = {typomend};
  QL6MacPrefPane& p = unlocked();
  p.onRemoveUserPrefs(&view.buttons[4]);
  ASSERT_NE(alerts.front().alert.accessoryView, nullptr);
  ASSERT_TRUE(alerts.answer(0, false));
  EXPECT_TRUE(workspace.events.empty());
  EXPECT_FALSE(p.typomendWasClosed());
  EXPECT_EQ(std::count(p.deletionList().begin(), p.deletionList().end(), tree.path("root/Applications/Typomend.app")), 0);
  EXPECT_EQ(std::count(p.deletionList().begin(), p.deletionList().end(), tree.path("root/Applications/Quillora.app")), 1);
  for (const std::string& c : sh(tasks)) EXPECT_EQ(c.find("Typomend"), std::string::npos) << c;
}

TEST_F(FlowTest, ReopeningClearsOnlyTheValuesItUsed) {
  QL6MacPrefPane& p = unlocked();
  p.setCurrentApplication(mainApp);
  p.setCurrentApplicationURL("/first/Quillora.app");
  // Starts a reopen of the main application, which captures the current URL before the background
  // work runs.
  p.relaunchApplication(true);
  // A new action sets its own values before the reopening is done.
  platform::RunningApplication next = mainApp;
  next.pid = 99;
  // A newer action overwrites the values while the reopen is pending. The reopen clears only
  // values equal to the ones it captured, so these survive.
  p.setCurrentApplication(next);
  p.setCurrentApplicationURL("/second/Quillora.app");
  dispatch.waitForBackground();
  mainQueue.runPending();
  EXPECT_EQ(p.currentApplication(), next);
  EXPECT_EQ(p.currentApplicationURL(), "/second/Quillora.app");
  EXPECT_EQ(relaunches(), std::vector<std::string>{relaunchCommand("/first/Quillora.app")});

  // Without a URL nothing is run.
  p.setCurrentTMApplicationURL(std::nullopt);
  // The second application's URL is empty, so this reopen runs no command and the count stays at
  // one.
  p.relaunchApplication(false);
  dispatch.waitForBackground();
  EXPECT_EQ(relaunches().size(), 1u);
}

// ---- a real application process

// Copies the stand-in application into "<root>/Applications/<Name>.app".
std::string installFakeApp(const TempTree& tree, const std::string& name) {
  const std::string bundle = tree.path("root/Applications/" + name + ".app");
  fs::create_directories(bundle + "/Contents/MacOS");
  fs::copy_file(FAKE_APP, bundle + "/Contents/MacOS/" + name);
  return bundle;
}

// Returns -1 and fails the test if the spawn fails. The child inherits this process's environment.
pid_t start(const std::string& program) {
  pid_t pid = -1;
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
  return pid;
}

// Returns one line per recorded start, or nothing if the log does not exist yet. `name` is not
// used.
std::vector<std::string> launches(const std::string& bundle, const std::string& name) {
  std::ifstream in(bundle + "/Contents/MacOS/launches.log");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  (void)name;
  return lines;
}

TEST_F(FlowTest, RealApplicationIsQuitAndReopenedByTheLauncher) {
  const std::string bundle = installFakeApp(tree, "Quillora");
  const pid_t first = start(bundle + "/Contents/MacOS/Quillora");
  // Finds real processes whose programs lie inside bundles under the given Applications folder.
  platform::ProcWorkspace procs(tree.path("root/Applications"), dispatch, std::chrono::milliseconds(20));
  ASSERT_TRUE(mainQueue.runUntil([&] { return launches(bundle, "Quillora").size() == 1; }, std::chrono::seconds(5)));
  const std::vector<platform::RunningApplication> found = procs.runningApplications(kMainBundleIdentifier);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].pid, first);
  EXPECT_EQ(found[0].bundlePath, bundle);
  EXPECT_TRUE(procs.runningApplications(kTypomendBundleIdentifier).empty());

  QL6MacPrefPane& p = unlocked({.workspace = &procs});
  // The relaunch runs for real here.
  tasks.answer = [](const platform::RecordingTaskRunner::Call& c, platform::TaskOutcome& o) {
    if (c.args.size() == 2 && (c.args[1].starts_with("tccutil ") || c.args[1].starts_with("killall "))) {
      o = platform::TaskOutcome{0, "", ""};
      return true;
    }
    return false;
  };
  p.onRemoveUserPrefs(&view.buttons[0]);
  ASSERT_TRUE(alerts.answer(0));
  ASSERT_TRUE(alerts.answer(0));  // Close & Continue: SIGTERM, then the wait
  EXPECT_FALSE(platform::ProcWorkspace::isRunning(found[0]));
  int status = 0;
  // The test spawned the process, so it reaps it here and checks that SIGTERM is what ended it.
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

  // The watcher reports the end; the launcher starts it again, detached.
  ASSERT_TRUE(mainQueue.runUntil([&] { return launches(bundle, "Quillora").size() == 2; }, std::chrono::seconds(5)));
  dispatch.waitForBackground();
  mainQueue.runPending();
  const std::vector<platform::RunningApplication> again = procs.runningApplications(kMainBundleIdentifier);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NE(again[0].pid, first);
  EXPECT_EQ(std::to_string(again[0].pid), launches(bundle, "Quillora")[1]);
  EXPECT_FALSE(p.currentApplicationURL().has_value());
  EXPECT_TRUE(log.lines().empty());
  kill(again[0].pid, SIGTERM);
  EXPECT_TRUE(procs.waitUntilTerminated(again[0], std::chrono::seconds(5)));
  // The pane holds a pointer to `procs`, so it is destroyed first.
  pane_.reset();  // before the workspace it uses
}

TEST(Launcher, StartsTheBundleDetachedAndReportsAMissingOne) {
  TempTree tree;
  const std::string bundle = installFakeApp(tree, "It's Mine");
  platform::SpawnTaskRunner tasks;
  platform::RecordingLog log;
  // Returns at once although the application keeps running.
  EXPECT_EQ(runShellCommand(tasks, log, shellQuoted(OPEN_PROGRAM) + " " + shellQuoted(bundle + "/")), "");
  EXPECT_TRUE(log.lines().empty());
  platform::MainQueue q;
  ASSERT_TRUE(q.runUntil([&] { return launches(bundle, "").size() == 1; }, std::chrono::seconds(5)));
  const pid_t pid = std::stoi(launches(bundle, "")[0]);
  // A different session and process group show that the launched application is detached from the
  // test.
  EXPECT_NE(getsid(pid), getsid(0));  // not in our session
  EXPECT_NE(getpgid(pid), getpgid(0));
  kill(pid, SIGTERM);

  // A missing bundle still returns an empty string. The launcher's message arrives as one logged
  // line that ends in a newline.
  EXPECT_EQ(runShellCommand(tasks, log, shellQuoted(OPEN_PROGRAM) + " " + shellQuoted(tree.path("none.app"))), "");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"QL6PrefPane: shell error quillora-open: no application at " +
                                                  tree.path("none.app") + "\n"});
}

// Whether a process on this machine runs as `uid` (real or effective).
bool someProcessRunsAs(uid_t uid) {
  // Entries without a readable status file, such as non-process folders, yield no lines and are
  // passed over.
  for (const fs::directory_entry& e : fs::directory_iterator("/proc", fs::directory_options::skip_permission_denied)) {
    std::ifstream status(e.path() / "status");
    for (std::string line; std::getline(status, line);) {
      std::istringstream fields(line);
      std::string key;
      uid_t real = 0, effective = 0;
      // Only the "Uid:" line is used. Its first two numbers are the real and effective ids, and
      // the scan stops at that line.
      if (fields >> key >> real >> effective && key == "Uid:") {
        if (real == uid || effective == uid) return true;
        break;
      }
    }
  }
  return false;
}

// A user id of this run's own for the launcher test below: no account has
// it and no process runs as it. The process limit counts every process of an
// id on the machine, so a fixed id would be shared with any other run of the
// suite at the same moment; drawn from a billion, two runs do not meet.
uid_t unusedUserId() {
  std::random_device random;
  // Draws until an id has no password entry and no process, so this loops only as long as ids keep
  // colliding.
  std::uniform_int_distribution<uid_t> pick(1'000'000'000, 1'999'999'999);
  for (;;) {
    const uid_t uid = pick(random);
    if (getpwuid(uid) == nullptr && !someProcessRunsAs(uid)) return uid;
  }
}

// Lets every user read and enter everything under `root`, whatever the umask
// that made it, keeping the execute bits of files.
void openToOthers(const fs::path& root) {
  const fs::perms read = fs::perms::group_read | fs::perms::others_read;
  const fs::perms enter = fs::perms::group_exec | fs::perms::others_exec;
  // Permissions are only added, never removed. Folders, and files the owner can execute, also get
  // group and other execute so they can be entered or run.
  fs::permissions(root, read | enter, fs::perm_options::add);
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    const bool program = e.is_directory() || (e.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
    fs::permissions(e.path(), program ? read | enter : read, fs::perm_options::add);
  }
}

TEST(Launcher, ReportsAProgramThatCouldNotBeStarted) {
  // Running the launcher as another user requires root, and this test needs setpriv and prlimit.
  if (geteuid() != 0) GTEST_SKIP() << "needs root: setpriv runs the launcher as another user with a process limit";
  if (!fs::exists("/usr/bin/setpriv") || !fs::exists("/usr/bin/prlimit"))
    GTEST_SKIP() << "needs setpriv and prlimit (util-linux)";
  // Allowed two processes, the launcher and the one it forks, the user cannot
  // make the application's own process.
  const std::string id = std::to_string(unusedUserId());
  const std::string as_user = "/usr/bin/setpriv --reuid=" + id + " --regid=" + id + " --clear-groups ";
  TempTree tree;
  const std::string bundle = installFakeApp(tree, "Quillora");
  // The launcher is run from the tree, which that user can reach wherever
  // the build tree lies (a private home folder, for one).
  const std::string launcher = tree.path("quillora-open");
  fs::copy_file(OPEN_PROGRAM, launcher);
  openToOthers(tree.root());
  platform::SpawnTaskRunner tasks;
  platform::RecordingLog log;
  // Skips rather than fails when the other user cannot reach the copied launcher through the
  // temporary folder's parents.
  if (tasks.run("/bin/sh", {"-c", as_user + "/usr/bin/test -x " + shellQuoted(launcher)}).status != 0)
    GTEST_SKIP() << "another user cannot reach the temporary folder " << tree.root().parent_path();
  EXPECT_EQ(runShellCommand(tasks, log,
                            as_user + "/usr/bin/prlimit --nproc=2 " + shellQuoted(launcher) + " " + shellQuoted(bundle)),
            "");
  // Exactly one line is logged, naming the program that could not start, and the application never
  // writes its launch log.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].starts_with("QL6PrefPane: shell error quillora-open: could not start " + bundle +
                                         "/Contents/MacOS/Quillora: "))
      << log.lines()[0];
  EXPECT_TRUE(launches(bundle, "").empty());
}

}  // namespace
}  // namespace prefpane
