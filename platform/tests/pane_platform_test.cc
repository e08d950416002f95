/*
 * Tests the pane's platform pieces on Linux. Child processes are run with separate output streams
 * and exit statuses. The admin script runner accepts only two exact script shapes and refuses all
 * others. Elevation goes through pkexec and authorization goes through pkcheck, each with its
 * failure texts. Also covered: directory walks and removal that do not follow links, resource and
 * strings-table lookup, search-path joining, and the authorization lock and key-value observing.
 * Programs whose behaviour a test must control are small shell scripts written into a TempTree by
 * executable().
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/apple_script.h"
#include "platform/authorization.h"
#include "platform/bundle_resources.h"
#include "platform/file_manager.h"
#include "platform/pane_view.h"
#include "platform/search_paths.h"
#include "platform/shell_task.h"
#include "platform/tests/temp_tree.h"

namespace platform {
namespace {

using testing::kHostileNames;
using testing::TempTree;

// Writes a /bin/sh script under the tree and makes it executable with mode 0755, so it can be
// passed wherever a program path is expected.
std::string executable(const TempTree& t, const std::string& rel, const std::string& script) {
  const std::string p = t.file(rel, "#!/bin/sh\n" + script + "\n");
  chmod(p.c_str(), 0755);
  return p;
}

// ---- tasks

TEST(SpawnTaskRunner, SeparatesStreamsAndReportsStatus) {
  SpawnTaskRunner runner;
  struct Case {
    std::string script;
    int status;
    std::string out, err;
  } cases[] = {
      {"echo out; echo err >&2", 0, "out\n", "err\n"},
      {"printf partial; exit 3", 3, "partial", ""},
      {"kill -TERM $$", 128 + SIGTERM, "", ""},
      {"read line; echo \"[$line]\"", 0, "[]\n", ""},  // standard input is empty
  };
  for (const Case& c : cases) {
    const TaskOutcome o = runner.run("/bin/sh", {"-c", c.script});
    EXPECT_EQ(o.status, c.status) << c.script;
    EXPECT_EQ(o.out, c.out) << c.script;
    EXPECT_EQ(o.err, c.err) << c.script;
  }
}

TEST(SpawnTaskRunner, FullPipesNeverBlock) {
  // Far more than a pipe holds on both streams, the error stream first: a
  // reader that waited for standard output alone would deadlock here.
  SpawnTaskRunner runner;
  const TaskOutcome o =
      runner.run("/bin/sh", {"-c", "head -c 1000000 /dev/zero | tr '\\0' e >&2; head -c 700000 /dev/zero | tr '\\0' o"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err.size(), 1000000u);
  EXPECT_EQ(o.out.size(), 700000u);
}

TEST(SpawnTaskRunner, MissingProgramIsAnOutcomeNotACrash) {
  SpawnTaskRunner runner;
  const TaskOutcome o = runner.run("/nonexistent/program", {});
  // Only a nonzero status is required; a failed start must not throw or abort.
  EXPECT_NE(o.status, 0);
}

// ---- AppleScript

TEST(AppleScript, StringLiteralEscapesBackslashAndDoubleQuote) {
  // For rm -rf 'a"b\c' the double quote becomes \" and the backslash becomes \\, and the whole
  // text is wrapped in double quotes.
  EXPECT_EQ(appleScriptStringLiteral("rm -rf 'a\"b\\c'"), "\"rm -rf 'a\\\"b\\\\c'\"");
  EXPECT_EQ(adminShellScriptSource("rm -rf '/x'"), "do shell script \"rm -rf '/x'\" with administrator privileges");
}

TEST(AppleScript, EscapingRoundTripsHostileCommands) {
  for (const char* name : kHostileNames) {
    // Appends a double backslash, two bare double quotes and an escaped quote to each name, so
    // every character that needs escaping occurs at least once.
    const std::string command = std::string("rm -rf '") + name + "' \\\\ \"\" \\\"";
    const std::optional<std::string> back = parseAdminShellScript(adminShellScriptSource(command));
    ASSERT_TRUE(back.has_value()) << name;
    EXPECT_EQ(*back, command);
  }
}

TEST(AppleScript, RunnerRefusesEverythingElseAndRunsNothing) {
  SpawnTaskRunner real;
  RecordingTaskRunner tasks(real);
  int quits = 0;
  // The third argument is the quit callback; a counter shows whether the runner called it.
  LinuxAppleScriptRunner runner(tasks, {}, [&] { ++quits; });
  const std::string refused[] = {
      "",
      "do shell script \"true\"",                                              // no privileges
      "do shell script \"a\" & \"b\" with administrator privileges",           // bare quote ends the literal
      "do shell script \"a\\nb\" with administrator privileges",               // escape the pane never writes
      "do shell script \"a\\\" with administrator privileges",                 // escaped closing quote
      "do shell script \"true\" with administrator privileges\n",              // trailing text
      " do shell script \"true\" with administrator privileges",
      "tell application \"Finder\" to quit",
      "tell application \"System Settings\" to quit\n",
      "display dialog \"hi\"",
  };
  for (const std::string& source : refused) {
    // execute returns error text on refusal and nothing on success, so each refused source must
    // yield a message.
    EXPECT_TRUE(runner.execute(source).has_value()) << source;
  }
  // Nothing reached the task runner, so no refused source started a process.
  EXPECT_TRUE(tasks.calls().empty());
  EXPECT_EQ(quits, 0);

  EXPECT_EQ(runner.execute("tell application \"System Settings\" to quit"), std::nullopt);
  EXPECT_EQ(quits, 1);
  // With a null quit callback, even the accepted quit script is refused.
  LinuxAppleScriptRunner hostless(tasks, {}, nullptr);
  EXPECT_TRUE(hostless.execute("tell application \"System Settings\" to quit").has_value());
}

TEST(AppleScript, AdminCommandRunsThroughTheElevatorUnescaped) {
  TempTree t;
  SpawnTaskRunner real;
  RecordingTaskRunner tasks(real);
  // A stand-in elevator that runs its arguments as given, as pkexec does once
  // the user authenticated.
  const std::string elevator = executable(t, "elevate", "exec \"$@\"");
  // The elevator is a program prefix: here /bin/sh runs the script, which runs its remaining
  // arguments.
  LinuxAppleScriptRunner runner(tasks, {"/bin/sh", elevator}, nullptr);
  const std::string target = t.file("say \"hi\" \\ O'Brien");
  // Puts the target inside single quotes and replaces its one apostrophe with '\'' (close, escaped
  // quote, reopen); the double quotes and backslash need nothing inside single quotes.
  const std::string command = "rm -rf '" + target.substr(0, target.find('\'')) + "'\\''" +
                              target.substr(target.find('\'') + 1) + "'";
  EXPECT_EQ(runner.execute(adminShellScriptSource(command)), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(target));
  ASSERT_EQ(tasks.calls().size(), 1u);
  EXPECT_EQ(tasks.calls()[0].program, "/bin/sh");
  // The command reaches the elevator as the literal originally passed to adminShellScriptSource,
  // so the string-literal escaping was undone before spawning.
  EXPECT_EQ(tasks.calls()[0].args, (std::vector<std::string>{elevator, "/bin/sh", "-c", command}));

  // A failing command reports its error text.
  EXPECT_EQ(runner.execute(adminShellScriptSource("echo 'no such thing' >&2; exit 1")), "no such thing");
  // With no error output, the message is built from the exit status instead.
  EXPECT_EQ(runner.execute(adminShellScriptSource("exit 4")), "The command exited with status 4.");
}

// pkexec ends with 126 when the user dismissed its prompt, and with 127 when
// no authorization could be had at all (not authorized, no polkit authority):
// then its own words say why.
TEST(AppleScript, RefusedElevationRunsNothingAndSaysWhy) {
  TempTree t;
  SpawnTaskRunner tasks;
  const std::string keep = t.file("keep");
  struct Case {
    const char* elevator;
    const char* description;
  } cases[] = {
      {"exit 126", "User canceled."},
      {"echo 'Error getting authority: Error initializing authority: Could not connect: No such file or directory' "
       ">&2; exit 127",
       "Error getting authority: Error initializing authority: Could not connect: No such file or directory"},
      {"printf 'Error executing command as another user: Not authorized\\n\\nThis incident has been reported.\\n' >&2; "
       "exit 127",
       "Error executing command as another user: Not authorized This incident has been reported."},
      {"exit 127", "pkexec could not obtain administrator rights (exit status 127)."},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own elevator script, numbered so the files do not collide.
    const std::string elevator = executable(t, "refuse" + std::to_string(n++), c.elevator);
    LinuxAppleScriptRunner runner(tasks, {"/bin/sh", elevator}, nullptr);
    EXPECT_EQ(runner.execute(adminShellScriptSource("rm -rf '" + keep + "'")), std::string(c.description))
        << c.elevator;
    // The file survives every refusal, so the rm command never ran.
    EXPECT_TRUE(std::filesystem::exists(keep));
  }
}

TEST(AppleScript, RealElevation) {
  TempTree t;
  SpawnTaskRunner tasks;
  const std::vector<std::string> elevator = LinuxAppleScriptRunner::defaultElevator();
  // Runs only when defaultElevator returns an empty list; a non-empty one would mean a password
  // prompt.
  if (!elevator.empty()) GTEST_SKIP() << "needs root: pkexec would ask for an administrator's password";
  LinuxAppleScriptRunner runner(tasks, elevator, nullptr);
  const std::string target = t.folder("O'Brien \"x\"");
  t.file("O'Brien \"x\"/inner");
  // Inside the single quotes, '\'' makes the shell see the apostrophe, so the path given to rm is
  // the folder named O'Brien "x".
  EXPECT_EQ(runner.execute(adminShellScriptSource("rm -rf '" + t.path("O'\\''Brien \"x\"") + "'")), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(target));
}

// ---- authorization

TEST(PolkitAuthorizer, AsksPkcheckAboutThisProcessWithTheLowerCaseActionId) {
  EXPECT_EQ(polkitActionId("com.pennlark.QLMac-PrefPane.Authorize"), "com.pennlark.qlmac-prefpane.authorize");
  // With flags 3 the arguments include --allow-user-interaction; with flags 2 (next line) they do
  // not.
  EXPECT_EQ(PolkitAuthorizer::pkcheckArguments("com.pennlark.QLMac-PrefPane.Authorize", 3, 42),
            (std::vector<std::string>{"--action-id", "com.pennlark.qlmac-prefpane.authorize", "--process", "42",
                                      "--allow-user-interaction"}));
  EXPECT_EQ(PolkitAuthorizer::pkcheckArguments("R", 2, 7), (std::vector<std::string>{"--action-id", "r", "--process", "7"}));

  TempTree t;
  SpawnTaskRunner real;
  RecordingTaskRunner tasks(real);
  PolkitAuthorizer yes(tasks, executable(t, "yes", "exit 0"));
  EXPECT_TRUE(yes.obtain("com.pennlark.QLMac-PrefPane.Authorize", 3));
  // args[3] follows "--process", so obtain reports the calling process's own pid.
  EXPECT_EQ(tasks.calls().back().args[3], std::to_string(getpid()));
  PolkitAuthorizer no(tasks, executable(t, "no", "echo 'Not authorized.' >&2; exit 1"));
  EXPECT_FALSE(no.obtain("com.pennlark.QLMac-PrefPane.Authorize", 3));
  // The refusal text is the program's error output as written, trailing newline included.
  EXPECT_EQ(no.lastRefusal(), "Not authorized.\n");
  // A path with no program behind it is refused instead of failing the test process.
  PolkitAuthorizer missing(tasks, t.path("no-pkcheck"));
  EXPECT_FALSE(missing.obtain("com.pennlark.QLMac-PrefPane.Authorize", 3));
}

TEST(PolkitAuthorizer, TellsWhyTheRightWasRefused) {
  using Refusal = PolkitAuthorizer::Refusal;
  struct Case {
    const char* pkcheck;  // nullptr: no such program
    Refusal kind;
  } cases[] = {
      {nullptr, Refusal::PkcheckMissing},
      {"echo 'Error getting authority: Error initializing authority: Could not connect: No such file' >&2; exit 126",
       Refusal::NoAuthority},
      {"echo 'Error checking for authorization com.pennlark.qlmac-prefpane.authorize: GDBus.Error:"
       "org.freedesktop.PolicyKit1.Error.Failed: Action com.pennlark.qlmac-prefpane.authorize is not registered' >&2; "
       "exit 127",
       Refusal::ActionNotInstalled},
      {"echo 'Not authorized.' >&2; exit 1", Refusal::NotAuthorized},
      {"echo 'Authorization requires authentication but no agent is available.' >&2; exit 2", Refusal::NoAgent},
      {"echo 'Authentication request was dismissed.' >&2; exit 3", Refusal::Dismissed},
      {"exit 9", Refusal::Other},
  };
  TempTree t;
  SpawnTaskRunner tasks;
  int n = 0;
  // Each case pairs an exit status with a message, and the kind must follow from them; a null
  // script means the path names nothing.
  for (const Case& c : cases) {
    const std::string program = c.pkcheck ? executable(t, "pkcheck" + std::to_string(n++), c.pkcheck) : t.path("none");
    PolkitAuthorizer polkit(tasks, program);
    EXPECT_FALSE(polkit.obtain("com.pennlark.QLMac-PrefPane.Authorize", 3)) << program;
    EXPECT_EQ(polkit.lastRefusalKind(), c.kind) << (c.pkcheck ? c.pkcheck : "missing");
    // Every kind, including Other with no output and a missing program, leaves some refusal text.
    EXPECT_FALSE(polkit.lastRefusal().empty());
  }
  PolkitAuthorizer yes(tasks, executable(t, "yes", "exit 0"));
  EXPECT_TRUE(yes.obtain("R", 3));
  // A later success resets the kind to None.
  EXPECT_EQ(yes.lastRefusalKind(), Refusal::None);
}

TEST(PolkitAuthorizer, WithoutPolkitTheRightIsRefused) {
  if (!std::filesystem::exists("/usr/bin/pkcheck")) GTEST_SKIP() << "pkcheck is not installed";
  // Without a system bus, pkcheck has no authority to ask, so obtain must return false; with one,
  // the outcome depends on the machine.
  if (std::filesystem::exists("/run/dbus/system_bus_socket"))
    GTEST_SKIP() << "a system bus runs: polkit may answer, and would need an agent to authenticate";
  SpawnTaskRunner tasks;
  PolkitAuthorizer polkit(tasks);
  EXPECT_FALSE(polkit.obtain("com.pennlark.QLMac-PrefPane.Authorize", 3));
}

// ---- files

TEST(LocalFileManager, WalksParentsFirstAndDoesNotEnterLinks) {
  TempTree t;
  t.file("top/b/deep/f");
  t.file("top/a");
  t.folder("outside/inner");
  std::filesystem::create_directory_symlink(t.path("outside"), t.path("top/link"));
  LocalFileManager fm;
  std::vector<std::pair<std::string, bool>> seen;
  // Entries come back sorted, each folder before what it holds. The link is reported as a plain
  // entry and is never descended into.
  for (const DirEntry& e : fm.enumerate(t.path("top"))) seen.emplace_back(e.relativePath, e.isDirectory);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                      {"a", false}, {"b", true}, {"b/deep", true}, {"b/deep/f", false}, {"link", false}}));
  // A missing folder yields an empty list, not an error.
  EXPECT_TRUE(fm.enumerate(t.path("missing")).empty());

  // Removing the link leaves what it points to.
  ASSERT_TRUE(fm.removeItem(t.path("top")).ok());
  EXPECT_FALSE(t.exists("top"));
  EXPECT_TRUE(t.exists("outside/inner"));
  std::filesystem::create_symlink(t.path("gone"), t.path("dangling"));
  // fileExists follows links, so a link whose target is gone counts as absent.
  EXPECT_FALSE(fm.fileExists(t.path("dangling")));
  EXPECT_TRUE(fm.fileExists(t.path("outside")));
}

// ---- resources

TEST(ResourceFolder, FindsResourcesAndLooksUpTexts) {
  TempTree t;
  t.file("Icon.icns");
  // The table mixes a block comment, a line comment, escaped quote and newline, an empty value,
  // and a malformed entry followed by one more.
  t.file("en.lproj/Localizable.strings",
         "/* comment */\n\"Reset\" = \"Zur\\\"uck\";\n// line comment\n\"OK\"=\"Fine\\nthen\";\n\"Empty\" = \"\";\n"
         "\"Broken\" = unquoted;\n\"After\" = \"never read\";\n");
  ResourceFolder bundle(t.root().string());
  EXPECT_EQ(bundle.pathForResource("Icon", "icns"), t.path("Icon.icns"));
  EXPECT_EQ(bundle.pathForResource("Icon", "tiff"), std::nullopt);
  EXPECT_EQ(bundle.localizedString("Reset"), "Zur\"uck");
  EXPECT_EQ(bundle.localizedString("OK"), "Fine\nthen");
  // An empty translation falls back to the key itself.
  EXPECT_EQ(bundle.localizedString("Empty"), "Empty");
  // Reading stops at the malformed "Broken" entry, so "After" is never loaded and its key comes
  // back unchanged.
  EXPECT_EQ(bundle.localizedString("After"), "After");
  EXPECT_EQ(bundle.localizedString("Not in the table"), "Not in the table");
  // loadImage returns an Image naming the path when the file exists, and nothing when it does not.
  EXPECT_EQ(loadImage(t.path("Icon.icns")), (Image{t.path("Icon.icns")}));
  EXPECT_EQ(loadImage(t.path("none.icns")), std::nullopt);
}

TEST(SearchPaths, FoldersOfBothDomains) {
  // The first member is the root of the local domain and the second is the user's home.
  const SearchPaths p{"/r", "/home/u"};
  EXPECT_EQ(p.localApplications(), "/r/Applications");
  EXPECT_EQ(p.localLibrary(), "/r/Library");
  EXPECT_EQ(p.localApplicationSupport(), "/r/Library/Application Support");
  EXPECT_EQ(p.userLibrary(), "/home/u/Library");
  EXPECT_EQ(p.userApplicationSupport(), "/home/u/Library/Application Support");
  // A root of "/" gives "/Applications", not a doubled slash.
  EXPECT_EQ((SearchPaths{"/", "/h"}.localApplications()), "/Applications");
  // appendPath keeps a single slash whether the separator comes from both sides or from one.
  EXPECT_EQ(appendPath("/a/", "/b"), "/a/b");
  EXPECT_EQ(appendPath("/", "b"), "/b");
}

// ---- view model

struct Recorder : AuthorizationViewDelegate, KeyValueObserver {
  std::vector<std::string> events;
  void authorizationViewDidAuthorize(AuthorizationView&) override { events.push_back("authorized"); }
  void authorizationViewDidDeauthorize(AuthorizationView&) override { events.push_back("deauthorized"); }
  void observeValueForKeyPath(std::string_view keyPath, const void*, const std::map<std::string, std::string>& change,
                              void*) override {
    events.push_back(std::string(keyPath) + "=" + (change.count("new") ? change.at("new") : "?"));
  }
};

TEST(AuthorizationView, OpensOnlyWithTheRight) {
  FakeAuthorizer auth;
  AuthorizationView lock(auth);
  Recorder r;
  lock.setDelegate(&r);
  lock.setString("right");
  lock.setFlags(3);
  // FakeAuthorizer refuses until grant is set, and a failed attempt adds no delegate event.
  EXPECT_FALSE(lock.authorize());
  EXPECT_FALSE(lock.isAuthorized());
  auth.grant = true;
  EXPECT_TRUE(lock.authorize());
  EXPECT_TRUE(lock.isAuthorized());
  lock.deauthorize(&lock);
  EXPECT_FALSE(lock.isAuthorized());
  EXPECT_EQ(r.events, (std::vector<std::string>{"authorized", "deauthorized"}));
  // Both attempts pass the right's name and flags as set on the view.
  EXPECT_EQ(auth.requests, (std::vector<std::pair<std::string, uint32_t>>{{"right", 3}, {"right", 3}}));
}

TEST(View, TellsObserversOfTheAppearance) {
  View v;
  Recorder r;
  v.addObserver(&r, "effectiveAppearance", kKeyValueObservingOptionNew, nullptr);
  v.setEffectiveAppearance("NSAppearanceNameDarkAqua");
  // After removal the second change is not recorded, so only the dark appearance appears in
  // events.
  v.removeObserver(&r, "effectiveAppearance");
  v.setEffectiveAppearance("NSAppearanceNameAqua");
  EXPECT_EQ(r.events, (std::vector<std::string>{"effectiveAppearance=NSAppearanceNameDarkAqua"}));
}

}  // namespace
}  // namespace platform
