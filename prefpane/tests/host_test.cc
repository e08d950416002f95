// The terminal host quillora-preferences, run as a person would run it: its
// options, its typed answers and what it removes, on temporary folders.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shell_task.h"
#include "platform/tests/temp_tree.h"
#include "prefpane/host_options.h"
#include "prefpane/pref_pane.h"

namespace prefpane {
namespace {

using platform::testing::TempTree;
namespace fs = std::filesystem;

// Counts matches that may overlap, because each search restarts one character after the last hit:
// "aa" occurs twice in "aaa". An empty needle matches at every position, so "abc" gives 4.
size_t count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// Writes `body` under a "#!/bin/sh" line and sets mode 0755. The host checks --pkcheck and --open
// strictly, and without the execute bits it would refuse the file as not an executable program.
std::string executable(const TempTree& tree, const std::string& name, const std::string& body) {
  const std::string path = tree.file(name, "#!/bin/sh\n" + body + "\n");
  chmod(path.c_str(), 0755);
  return path;
}

// Runs quillora-preferences in the folder `cwd` with the words `args` (already
// quoted for the shell), standard input read from the file `input`; `env`
// (NAME=value words) is put in front of the program.
platform::TaskOutcome runHost(const std::string& cwd, const std::string& args, const std::string& input,
                              const std::string& env = "") {
  // The whole line runs through /bin/sh -c, so the cd, the NAME=value words and the redirection
  // all apply to the host alone. Only `cwd`, the program and `input` are quoted here, so callers
  // must quote anything in `args` or `env` themselves. An empty `env` leaves only a harmless extra
  // blank.
  platform::SpawnTaskRunner tasks;
  return tasks.run("/bin/sh", {"-c", "cd " + shellQuoted(cwd) + " && " + env + " " + shellQuoted(HOST_PROGRAM) +
                                         " " + args + " < " + shellQuoted(input)});
}

// Runs the host on the tree's root and home with a lock that always opens.
platform::TaskOutcome runTerminalHost(TempTree& tree, const std::string& input) {
  // The stub pkcheck exits 0, so "unlock" always succeeds, and a relaunch delay of 0 keeps the run
  // from waiting. Because the options are checked strictly, the caller must create the tree's
  // "root" and "home" folders, or the host refuses to start.
  const std::string pkcheck = executable(tree, "pkcheck", "exit 0");
  return runHost(tree.root().string(),
                 "--root " + shellQuoted(tree.path("root")) + " --home " + shellQuoted(tree.path("home")) +
                     " --pkcheck " + shellQuoted(pkcheck) + " --resources " + shellQuoted(PANE_RESOURCES) +
                     " --relaunch-delay 0",
                 input);
}

// ---- options and answers

TEST(HostInput, WholeNumbersAndButtonAnswers) {
  // `number` is what parseWholeNumber should return with an upper bound of 99. Leading zeros are
  // accepted ("007" gives 7). A sign, a blank at either end, a letter, a point, hex, a value over
  // the bound or one too long for the type all give nothing.
  struct Case {
    const char* text;
    std::optional<long long> number;  // up to 99
  } cases[] = {
      {"0", 0},         {"1", 1},          {"99", 99},        {"007", 7},       {"", std::nullopt},
      {"100", std::nullopt},              {"-1", std::nullopt}, {"+1", std::nullopt}, {" 1", std::nullopt},
      {"1 ", std::nullopt}, {"1abc", std::nullopt},          {"1.0", std::nullopt}, {"0x1", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  // The text is streamed in quotes so that a failure shows any blanks in it.
  for (const Case& c : cases) EXPECT_EQ(parseWholeNumber(c.text, 99), c.number) << '"' << c.text << '"';

  // Answers count from 1 while the result counts from 0: with two buttons, "1" gives 0 and "2"
  // gives 1, and "0" or "3" fall outside.
  EXPECT_EQ(parseButtonAnswer("1", 2), 0u);
  EXPECT_EQ(parseButtonAnswer("2", 2), 1u);
  for (const char* bad : {"0", "3", "1abc", "", "-1", "99", " 1", "x"}) {
    EXPECT_EQ(parseButtonAnswer(bad, 2), std::nullopt) << '"' << bad << '"';
  }
  // With no buttons there is no valid number, so even "1" is refused.
  EXPECT_EQ(parseButtonAnswer("1", 0), std::nullopt);  // no buttons shown
}

TEST(HostInput, PathsAreMadeAbsoluteAgainstTheWorkingDirectory) {
  struct Case {
    const char* path;
    const char* absolute;
  } cases[] = {
      {"h", "/work/dir/h"},          {"./h/", "/work/dir/h"},  {"../h", "/work/h"},
      {"/abs/h", "/abs/h"},          {"/abs//h/.", "/abs/h"},  {"/", "/"},
      {"a b/O'Brien", "/work/dir/a b/O'Brien"},
  };
  // Relative paths are joined to the working directory and then normalised. "./h/" loses its dot
  // and trailing slash, "../h" climbs to "/work/h", and "/abs//h/." collapses to "/abs/h". Blanks
  // and quotes are kept as they are.
  for (const Case& c : cases) {
    const wordloom::Result<fs::path> p = absolutePath(c.path, "/work/dir");
    ASSERT_TRUE(p.ok()) << c.path;
    EXPECT_EQ(p->string(), c.absolute) << c.path;
  }
  // An empty path is an error, not the working directory.
  EXPECT_FALSE(absolutePath("", "/work/dir").ok());
}

TEST(HostInput, OptionsReadStrictly) {
  // The folders r, h and res and the executable bin/check are valid targets for the options. The
  // ordinary file "plain" is there to be refused as not a folder and not a program.
  TempTree tree;
  tree.folder("r");
  tree.folder("h");
  tree.folder("res");
  const std::string program = executable(tree, "bin/check", "exit 0");
  tree.file("plain");
  const fs::path cwd = tree.root();

  // Both forms, "--name value" and "--name=value", are mixed here, and either must be accepted.
  wordloom::Result<HostOptions> o =
      parseHostOptions({"--root", "r", "--home=h/", "--resources", "./res", "--open", "bin/check", "--pkcheck=" + program,
                        "--relaunch-delay", "0", "--quit-wait-ms=250"},
                       cwd);
  ASSERT_TRUE(o.ok()) << o.error();
  // Each relative folder is resolved against `cwd`, and "h/" ends up without its trailing slash.
  EXPECT_EQ(o->root, cwd / "r");
  EXPECT_EQ(o->home, cwd / "h");
  EXPECT_EQ(o->resources, cwd / "res");
  // "--open bin/check" is relative, yet it must equal the absolute path that the tree returned for
  // the same file.
  EXPECT_EQ(o->open, fs::path(program));
  EXPECT_EQ(o->pkcheck, fs::path(program));
  EXPECT_EQ(o->relaunchDelaySeconds, 0);
  EXPECT_EQ(o->quitWaitMs, 250);
  EXPECT_FALSE(o->help);

  // With no options: root "/", an empty home (filled in later by the host), a 5-second relaunch
  // delay and a 10000 ms quit wait.
  const wordloom::Result<HostOptions> defaults = parseHostOptions({}, cwd);
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(defaults->root, "/");
  EXPECT_TRUE(defaults->home.empty());  // the host takes the user's home
  EXPECT_EQ(defaults->relaunchDelaySeconds, 5);
  EXPECT_EQ(defaults->quitWaitMs, 10000);
  // "-h" sets help even after other options.
  EXPECT_TRUE(parseHostOptions({"--root", "r", "-h"}, cwd)->help);

  // Each argument list must fail with an error containing the phrase. The relaunch delay is
  // bounded by 86400, "1e3" is not a whole number, "--roots" is refused rather than read as
  // "--root", and a bare word is an unexpected argument.
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--home"}, "--home needs a value"},
      {{"--home="}, "--home needs a folder, not an empty text"},
      {{"--home", "nowhere"}, "no such folder"},
      {{"--root", "plain"}, "not a folder"},
      {{"--pkcheck", "res"}, "not an executable program"},
      {{"--open", "plain"}, "not an executable program"},
      {{"--pkcheck", "none"}, "no such program"},
      {{"--relaunch-delay", "86401"}, "from 0 to 86400, not \"86401\""},
      {{"--quit-wait-ms", "1e3"}, "--quit-wait-ms needs a whole number of milliseconds"},
      {{"--root", "r", "-x"}, "unknown option -x"},
      {{"--roots=r"}, "unknown option --roots"},
      {{"r"}, "unexpected argument \"r\""},
  };
  for (const Case& c : cases) {
    const wordloom::Result<HostOptions> bad = parseHostOptions(c.args, cwd);
    ASSERT_FALSE(bad.ok()) << c.args[0];
    EXPECT_NE(bad.error().find(c.says), std::string::npos) << bad.error();
  }
  // A refused folder is named as the absolute path the host would have used.
  EXPECT_NE(parseHostOptions({"--home", "nowhere"}, cwd).error().find((cwd / "nowhere").string()), std::string::npos);
}

TEST(HostInput, HomeFromTheEnvironmentIsNeverReplaced) {
  // A trailing slash is dropped from $HOME.
  EXPECT_EQ(homeFromEnvironment("/home/u")->string(), "/home/u");
  EXPECT_EQ(homeFromEnvironment("/home/u/")->string(), "/home/u");
  // A relative $HOME is refused, and the error points the user at --home.
  const wordloom::Result<fs::path> relative = homeFromEnvironment("h");
  ASSERT_FALSE(relative.ok());
  EXPECT_NE(relative.error().find("--home"), std::string::npos);
  // Unset or empty: the password database's entry, which is absolute.
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    // A null or empty $HOME falls back to the password database. That lookup may fail where the
    // test runs, so only a successful result is checked.
    const wordloom::Result<fs::path> fromPasswd = homeFromEnvironment(unset);
    if (fromPasswd.ok()) {
      EXPECT_TRUE(fromPasswd->is_absolute());
    }
  }
}

TEST(HostInput, EveryLockRefusalSaysWhatToDo) {
  using Refusal = platform::PolkitAuthorizer::Refusal;
  struct Case {
    Refusal refusal;
    const char* advice;
  } cases[] = {
      {Refusal::PkcheckMissing, "--pkcheck /bin/true"},
      {Refusal::NoAuthority, "--pkcheck /bin/true"},
      {Refusal::ActionNotInstalled, "/usr/share/polkit-1/actions/"},
      {Refusal::NoAgent, "pkttyagent --process 42"},
      {Refusal::Dismissed, "type unlock"},
      {Refusal::NotAuthorized, "only an administrator"},
      {Refusal::Other, "/usr/bin/pkcheck"},
  };
  for (const Case& c : cases) {
    // Each sentence is built from the refusal, the pkcheck path and a process id. The test checks
    // that 42 and "/usr/bin/pkcheck" appear in the advice, and that every sentence is a single
    // line with the same opening.
    const std::string sentence = lockRefusalSentence(c.refusal, "/usr/bin/pkcheck", 42);
    EXPECT_TRUE(sentence.starts_with("The lock stays closed: ")) << sentence;
    EXPECT_NE(sentence.find(c.advice), std::string::npos) << sentence;
    EXPECT_EQ(sentence.find('\n'), std::string::npos) << sentence;
  }
  // A missing action names the action's id, so the user knows which policy file to install.
  EXPECT_NE(lockRefusalSentence(Refusal::ActionNotInstalled, "p", 1).find("com.pennlark.qlmac-prefpane.authorize"),
            std::string::npos);
  // A refusal of None produces no sentence at all.
  EXPECT_EQ(lockRefusalSentence(Refusal::None, "p", 1), "");
}

// ---- the host, end to end

TEST(TerminalHost, ResetThroughStandardInput) {
  TempTree tree;
  tree.folder("root/Applications");
  const std::string settings = tree.file("home/Library/Preferences/Quillora/deep/UserPrefsStore.sqlite");
  const std::string other = tree.file("home/Library/Preferences/Quillora/keep.txt");
  const std::string domain = tree.file("home/.config/user-defaults/com.tolvane.marrowfen.json", "{}");
  const std::string typomendDomain = tree.file("home/.config/user-defaults/com.pennlark.Typomend.json", "{}");
  // Trace of the input: "press 0" while locked is refused as disabled, "unlock" opens the lock and
  // "dark" switches the appearance. Then "press 0" opens the Reset alert, "2" cancels it, "0"
  // opens it a second time, "1" resets and "1" dismisses Success. Finally "lock" closes the lock,
  // so "0" is refused as disabled again, and "quit" ends the run.
  const std::string input = tree.file("input", "press 0\nunlock\ndark\npress 0\n2\n0\n1\n1\nlock\n0\nquit\n");
  const platform::TaskOutcome o = runTerminalHost(tree, input);
  EXPECT_EQ(o.status, 0) << o.err;
  const std::string& out = o.out;
  EXPECT_NE(out.find("lock: closed"), std::string::npos);
  // Each listed button shows its number and the pane's space-prefixed title, marked disabled while
  // the lock is closed.
  EXPECT_NE(out.find("0  [   Reset] (disabled)"), std::string::npos);
  EXPECT_EQ(count(out, "That button is disabled"), 2u);  // before unlocking and after locking again
  EXPECT_NE(out.find("lock: open   appearance: NSAppearanceNameDarkAqua"), std::string::npos);
  EXPECT_EQ(count(out, "== Are you sure you want to reset user settings? =="), 2u);  // cancelled once
  EXPECT_NE(out.find("  1) Reset  (destructive)\n  2) Cancel"), std::string::npos);
  EXPECT_EQ(count(out, "== Success! =="), 1u);
  EXPECT_NE(out.find("Settings have been reset"), std::string::npos);
  // Unlike uninstalling, a reset leaves the host running.
  EXPECT_EQ(out.find("System Settings quits."), std::string::npos);
  EXPECT_FALSE(fs::exists(settings));
  // Only the named settings file goes; other files in the Quillora folder stay.
  EXPECT_TRUE(fs::exists(other));
  EXPECT_FALSE(fs::exists(domain));         // the domains of the home given to the host
  EXPECT_TRUE(fs::exists(typomendDomain));  // Typomend was not included
}

TEST(TerminalHost, UninstallQuitsTheHost) {
  // The default elevator is empty only when running as root. Any other user would get a pkexec
  // password prompt that no test can answer.
  if (!platform::LinuxAppleScriptRunner::defaultElevator().empty())
    GTEST_SKIP() << "needs root: as another user the uninstall asks pkexec for an administrator's password";
  TempTree tree;
  const std::string app = tree.file("root/Applications/Quillora.app/Contents/MacOS/Quillora");
  const std::string prefs = tree.file("home/Library/Preferences/Quillora/x");
  // After the quit the remaining lines are never read.
  const std::string input = tree.file("input", "unlock\n4\n1\n1\nshow\n");
  const platform::TaskOutcome o = runTerminalHost(tree, input);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("== Are you sure you want to uninstall? =="), std::string::npos);
  EXPECT_NE(o.out.find("Uninstall complete"), std::string::npos);
  // The quit line must be the very last output, which proves nothing was printed after it.
  EXPECT_TRUE(o.out.ends_with("System Settings quits.\n")) << o.out;
  EXPECT_FALSE(fs::exists(tree.path("root/Applications/Quillora.app")));
  EXPECT_FALSE(fs::exists(tree.path("home/Library/Preferences/Quillora")));
}

// A relative --root and --home name folders of the working directory, for
// the files and for the user defaults alike; the home the host was started
// with keeps everything.
TEST(TerminalHost, RelativeRootAndHomeAreTakenFromTheWorkingDirectory) {
  TempTree tree;
  // Each domain file exists in three places: the home given as "h", $HOME and $XDG_CONFIG_HOME.
  // Only the first copy may be removed.
  const char* domains[] = {"com.pennlark.Quillora", "com.pennlark.pagewick",       "com.pennlark.pagewick.helper",
                           "com.tolvane.pagewick",  "com.tolvane.pagewick.helper", "com.tolvane.marrowfen"};
  std::vector<std::string> given;
  std::vector<std::string> untouched;
  for (const char* d : domains) {
    given.push_back(tree.file(std::string("work/h/.config/user-defaults/") + d + ".json", "{}"));
    untouched.push_back(tree.file(std::string("real-home/.config/user-defaults/") + d + ".json", "{}"));
    untouched.push_back(tree.file(std::string("real-config/user-defaults/") + d + ".json", "{}"));
  }
  const std::string settings = tree.file("work/h/Library/Preferences/Quillora/UserPrefsStore.sqlite");
  untouched.push_back(tree.file("real-home/Library/Preferences/Quillora/UserPrefsStore.sqlite"));
  tree.folder("work/r/Applications");
  const std::string pkcheck = executable(tree, "pkcheck", "exit 0");
  // "unlock", press Reset, confirm with "1", then quit.
  const std::string input = tree.file("input", "unlock\n0\n1\nquit\n");

  // "r" and "h" are relative to the folder "work". HOME and XDG_CONFIG_HOME point elsewhere, so a
  // host that fell back on the environment would delete the wrong copies and fail this test.
  const platform::TaskOutcome o =
      runHost(tree.path("work"),
              "--root r --home h --pkcheck " + shellQuoted(pkcheck) + " --resources " + shellQuoted(PANE_RESOURCES),
              input,
              "HOME=" + shellQuoted(tree.path("real-home")) + " XDG_CONFIG_HOME=" + shellQuoted(tree.path("real-config")));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("Settings have been reset"), std::string::npos) << o.out;
  // The start says where the host acts, as absolute folders.
  EXPECT_NE(o.out.find(tree.path("work/r")), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(tree.path("work/h")), std::string::npos) << o.out;
  for (const std::string& file : given) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_FALSE(fs::exists(settings));
  for (const std::string& file : untouched) EXPECT_TRUE(fs::exists(file)) << file;
}

// A typed answer names a shown button by its whole number, or nothing
// happens.
TEST(TerminalHost, OnlyAWholeButtonNumberAnswersAnAlert) {
  TempTree tree;
  tree.folder("root/Applications");
  const std::string settings = tree.file("home/Library/Preferences/Quillora/UserPrefsStore.sqlite");
  const std::string domain = tree.file("home/.config/user-defaults/com.pennlark.Quillora.json", "{}");
  const std::string input =
      tree.file("input", "press 5\n7\nunlock\n0\n1abc\n\n-1\n99\n 1\n0\n+1\n1.0\n1 \n3\nhelp\n2\nquit\n");
  const platform::TaskOutcome o = runTerminalHost(tree, input);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(count(o.out, "Answer with a button's number."), 10u) << o.out;
  EXPECT_EQ(o.out.find("Success!"), std::string::npos) << o.out;
  EXPECT_EQ(count(o.out, "There is no such button: press one from 0 to 4."), 2u) << o.out;
  // "help" lists the answers of the open alert.
  EXPECT_NE(o.out.find("1 = Reset"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("2 = Cancel"), std::string::npos) << o.out;
  EXPECT_TRUE(fs::exists(settings));
  EXPECT_TRUE(fs::exists(domain));
}

TEST(TerminalHost, HelpListsEveryOptionAndBadOptionsAreRefused) {
  TempTree tree;
  const std::string input = tree.file("input", "");
  // "--help" must exit with status 0 and print the usage on standard output.
  const platform::TaskOutcome help = runHost(tree.root().string(), "--help", input);
  EXPECT_EQ(help.status, 0) << help.err;
  for (const char* option : {"--root", "--home", "--resources", "--open", "--pkcheck", "--relaunch-delay",
                             "--quit-wait-ms", "--help"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  // Every folder the actions remove files from is named under its option.
  for (const char* folder : {"DIR/Applications", "DIR/Library", "DIR/Users/Shared", "DIR/etc", "DIR/.config"}) {
    EXPECT_NE(help.out.find(folder), std::string::npos) << folder;
  }
  // "-h" must give exactly the same text.
  EXPECT_EQ(runHost(tree.root().string(), "-h", input).out, help.out);

  tree.folder("r");
  tree.folder("h");
  struct Case {
    const char* args;
    const char* says;  // in the error line
  } cases[] = {
      {"--bogus", "--bogus"},
      {"--root", "--root"},                        // no value
      {"--root ''", "--root"},                     // an empty folder name
      {"--root missing", "missing"},               // no such folder
      {"--home h --root r --relaunch-delay 5x", "--relaunch-delay"},
      {"--quit-wait-ms -1", "--quit-wait-ms"},
      {"--quit-wait-ms ' 10'", "--quit-wait-ms"},
      {"--relaunch-delay 99999999999999999999", "--relaunch-delay"},
      {"extra", "extra"},
  };
  for (const Case& c : cases) {
    const platform::TaskOutcome o = runHost(tree.root().string(), c.args, input);
    EXPECT_NE(o.status, 0) << c.args;
    EXPECT_EQ(o.status, 2) << c.args;
    // One line naming the fault, then a hint at --help; not the whole usage.
    const std::string firstLine = o.err.substr(0, o.err.find('\n'));
    EXPECT_TRUE(firstLine.starts_with("quillora-preferences: ")) << c.args << ": " << o.err;
    EXPECT_NE(firstLine.find(c.says), std::string::npos) << c.args << ": " << o.err;
    // Everything after the first line must be exactly the hint, so no usage text is printed.
    EXPECT_EQ(o.err.substr(firstLine.size()), "\nTry 'quillora-preferences --help' for the options.\n") << c.args;
    // The banner is missing, which means the host stopped before starting the pane.
    EXPECT_EQ(o.out.find("Quillora Preferences"), std::string::npos) << c.args;  // never started
  }
}

// Without polkit the lock explains why it stays closed and what to do.
TEST(TerminalHost, LockWithoutPolkitSaysWhatToDo) {
  TempTree tree;
  tree.folder("root");
  tree.folder("home");
  // The stub imitates pkcheck with no polkit authority: it prints an error and exits with 126.
  const std::string noAuthority = executable(
      tree, "pkcheck-no-authority",
      "echo 'Error getting authority: Error initializing authority: Could not connect: No such file or directory' >&2; "
      "exit 126");
  const std::string input = tree.file("input", "unlock\n");
  const platform::TaskOutcome o =
      runHost(tree.root().string(), "--root root --home home --pkcheck " + shellQuoted(noAuthority), input);
  // A refused lock is not fatal: the host explains the refusal, quotes pkcheck's own message and
  // keeps going to the end of the input.
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("The lock stays closed: no polkit authority"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("--pkcheck"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Could not connect"), std::string::npos) << o.out;  // polkit's own words too

  // A pkcheck path that does not exist is refused while the options are checked, so the host exits
  // with a failure and names the path.
  const platform::TaskOutcome missing =
      runHost(tree.root().string(), "--root root --home home --pkcheck /nonexistent/pkcheck", input);
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.err.find("/nonexistent/pkcheck"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace prefpane
