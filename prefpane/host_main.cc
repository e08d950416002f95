// quillora-preferences: a terminal program standing in for System Settings.
// It loads the Quillora preference pane and lets a person (or a test, through
// standard input) open the lock, press the buttons and answer the alerts.
//
// Options: --root and --home put the local and the user domain elsewhere
// (for trying the pane out on a copy); --resources, --open and --pkcheck name
// the resource folder, the open program and pkcheck; --relaunch-delay and
// --quit-wait-ms change the 5-second delay of the reopening and the 10-second
// wait for a quitting application.
//
// Commands, one a line: help, show, unlock, lock, press <0-4> (or just the
// number), dark, light, quit. While an alert is shown: the number of a
// button, or "x" to toggle its checkbox. The program also quits when the pane
// asks (after an uninstall) and at the end of its input.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/alerts.h"
#include "platform/apple_script.h"
#include "platform/authorization.h"
#include "platform/bundle_resources.h"
#include "platform/dispatch.h"
#include "platform/file_manager.h"
#include "platform/search_paths.h"
#include "platform/shell_task.h"
#include "platform/system_log.h"
#include "platform/workspace.h"
#include "prefpane/main_view.h"
#include "prefpane/pref_pane.h"
#include "prefpane/preference_domains.h"

namespace {

struct Options {
  std::string root = "/";
  std::string home;
  std::string resources;
  std::string open;
  std::string pkcheck = "/usr/bin/pkcheck";
  int relaunchDelaySeconds = 5;
  int quitWaitMs = 10000;
};

constexpr const char* kUsage =
    "usage: quillora-preferences [--root DIR] [--home DIR] [--resources DIR] [--open PROGRAM]\n"
    "                            [--pkcheck PROGRAM] [--relaunch-delay SECONDS] [--quit-wait-ms MS]\n";

// The system log, echoed to standard error so that a person sees it too.
class TerminalLog final : public platform::SystemLog {
 public:
  void log(std::string_view line) override {
    syslog_.log(line);
    std::cerr << "[log] " << line << (line.ends_with('\n') ? "" : "\n") << std::flush;
  }

 private:
  platform::Syslog syslog_{"QL6PrefPane"};
};

// Lines from standard input without blocking the main loop.
class LineReader {
 public:
  // Waits up to `ms` for input; true when a line (or the end) is ready.
  bool poll(int ms) {
    if (hasLine() || eof_) return true;
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(0, buf, sizeof buf);
    if (n <= 0) {
      eof_ = true;
    } else {
      pending_.append(buf, static_cast<size_t>(n));
    }
    return hasLine() || eof_;
  }
  bool hasLine() const { return pending_.find('\n') != std::string::npos; }
  bool next(std::string& line) {
    const size_t nl = pending_.find('\n');
    if (nl == std::string::npos) {
      if (!eof_ || pending_.empty()) return false;
      line.swap(pending_);
      pending_.clear();
      return true;
    }
    line = pending_.substr(0, nl);
    pending_.erase(0, nl + 1);
    return true;
  }
  bool atEnd() const { return eof_ && pending_.empty(); }

 private:
  std::string pending_;
  bool eof_ = false;
};

std::string trim(std::string s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

void showPane(const prefpane::MainView& v) {
  std::cout << "\nQuillora Preferences   lock: " << (v.lock.isAuthorized() ? "open" : "closed")
            << "   appearance: " << v.view.effectiveAppearanceName() << "\n";
  for (size_t i = 0; i < v.buttons.size(); ++i) {
    const platform::Button& b = v.buttons[i];
    std::cout << "  " << b.tag << "  [" << b.title << "]" << (b.enabled ? "" : " (disabled)") << "  "
              << v.labels[i].text << "  {" << v.labels[i].textColor << "}\n";
  }
  std::cout << std::flush;
}

void showAlert(const platform::Alert& a) {
  std::cout << "\n== " << a.messageText << " ==\n";
  if (!a.informativeText.empty()) std::cout << a.informativeText << "\n";
  if (a.accessoryView) {
    std::cout << "[" << (a.accessoryView->state ? "x" : " ") << "] " << a.accessoryView->title
              << "   (type x to toggle)\n";
  }
  for (size_t i = 0; i < a.buttons.size(); ++i) {
    std::cout << "  " << i + 1 << ") " << a.buttons[i]
              << (i == 0 && a.firstButtonHasDestructiveAction ? "  (destructive)" : "") << "\n";
  }
  std::cout << "answer> " << std::flush;
}

bool parseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (i + 1 >= argc) return false;
    const std::string v = argv[++i];
    if (a == "--root") o.root = v;
    else if (a == "--home") o.home = v;
    else if (a == "--resources") o.resources = v;
    else if (a == "--open") o.open = v;
    else if (a == "--pkcheck") o.pkcheck = v;
    else if (a == "--relaunch-delay") o.relaunchDelaySeconds = std::atoi(v.c_str());
    else if (a == "--quit-wait-ms") o.quitWaitMs = std::atoi(v.c_str());
    else return false;
  }
  return true;
}

int run(const Options& o) {
  platform::SpawnTaskRunner tasks;
  TerminalLog log;
  platform::MainQueue mainQueue;
  platform::ThreadDispatch dispatch(mainQueue);
  const platform::SearchPaths paths{o.root, o.home};
  platform::ResourceFolder bundle(o.resources);
  platform::LocalFileManager files;
  bool quitRequested = false;
  platform::LinuxAppleScriptRunner appleScript(tasks, platform::LinuxAppleScriptRunner::defaultElevator(),
                                               [&] { quitRequested = true; });
  platform::PolkitAuthorizer authorizer(tasks, o.pkcheck);
  platform::SheetQueue alerts;
  platform::ProcWorkspace workspace(paths.localApplications(), dispatch);
  prefpane::StandardUserDefaults domains;
  prefpane::MainView view(authorizer);

  prefpane::QL6MacPrefPane pane(
      prefpane::PaneEnvironment{bundle, paths, files, tasks, appleScript, log, alerts, workspace, domains, dispatch,
                                o.open, o.relaunchDelaySeconds, std::chrono::milliseconds(o.quitWaitMs)},
      view);
  pane.mainViewDidLoad();
  std::cout << "Type help for the commands.\n";
  showPane(view);

  LineReader in;
  bool alertOnScreen = false;
  bool prompted = false;
  while (!quitRequested) {
    mainQueue.runPending();
    if (alerts.hasPending() && !alertOnScreen) {
      showAlert(alerts.front().alert);
      alertOnScreen = true;
      prompted = true;
    }
    if (!prompted) {
      std::cout << "> " << std::flush;
      prompted = true;
    }
    if (!in.poll(50)) continue;
    std::string line;
    if (!in.next(line)) {
      if (in.atEnd()) break;
      continue;
    }
    line = trim(line);
    prompted = false;

    if (alerts.hasPending()) {
      if (line == "x") {
        if (alerts.front().alert.accessoryView) {
          alerts.front().alert.accessoryView->state = !alerts.front().alert.accessoryView->state;
        }
        alertOnScreen = false;
        continue;
      }
      const int choice = std::atoi(line.c_str());
      alertOnScreen = false;
      if (!alerts.answer(static_cast<size_t>(choice - 1))) std::cout << "Answer with a button's number.\n";
      if (!alerts.hasPending()) showPane(view);
      continue;
    }

    std::string command = line;
    if (command.starts_with("press ")) command = trim(command.substr(6));
    if (command == "help") {
      std::cout << "show, unlock, lock, press <0-4> (or the number), dark, light, quit\n";
    } else if (command == "show") {
      showPane(view);
    } else if (command == "unlock") {
      if (!view.lock.authorize()) {
        std::cout << "The lock stays closed. " << authorizer.lastRefusal() << "\n";
      }
      showPane(view);
    } else if (command == "lock") {
      view.lock.deauthorize(&view.lock);
      showPane(view);
    } else if (command == "dark" || command == "light") {
      view.view.setEffectiveAppearance(std::string(command == "dark" ? platform::kAppearanceNameDarkAqua
                                                                     : platform::kAppearanceNameAqua));
      showPane(view);
    } else if (command == "quit") {
      break;
    } else if (command.size() == 1 && command[0] >= '0' && command[0] <= '4') {
      platform::Button& b = view.buttons[static_cast<size_t>(command[0] - '0')];
      if (!b.enabled) {
        std::cout << "That button is disabled: open the lock first (unlock).\n";
      } else {
        pane.onRemoveUserPrefs(&b);
      }
    } else if (!command.empty()) {
      std::cout << "Unknown command; type help.\n";
    }
  }
  if (quitRequested) std::cout << "\nSystem Settings quits.\n";
  std::cout << std::flush;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options o;
    if (!parseArgs(argc, argv, o)) {
      std::cerr << kUsage;
      return 2;
    }
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path dir = ec ? std::filesystem::path(".") : self.parent_path();
    if (o.home.empty()) {
      o.home = platform::SearchPaths::system().home.string();
    } else {
      // Every user-domain location follows the given home, the user defaults too.
      setenv("HOME", o.home.c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
    }
    if (o.resources.empty()) o.resources = (dir / "resources").string();
    if (o.open.empty()) o.open = (dir / "quillora-open").string();
    return run(o);
  } catch (const std::exception& e) {
    std::cerr << "quillora-preferences: " << e.what() << "\n";
    return 1;
  }
}
