// quillora-preferences: a terminal program standing in for System Settings.
// It loads the Quillora preference pane and lets a person (or a test, through
// standard input) open the lock, press the buttons and answer the alerts.
//
// The options (see kHostUsage, printed by --help) put the local and the user
// domain elsewhere (--root, --home: for trying the pane out on a copy), name
// the resource folder, the open program and pkcheck, and change the delay of
// the reopening and the wait for a quitting application. At start the host
// prints the folders it acts on.
//
// Commands, one a line: help, show, unlock, lock, press <0-4> (or just the
// number), dark, light, quit. While an alert is shown: the number of a
// button, exactly ("1", not "1abc" or " 1"), "x" to toggle its checkbox,
// "help" for its answers, or "quit". The program also quits when the pane
// asks (after an uninstall) and at the end of its input.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <exception>
#include <filesystem>
#include <iostream>
#include <limits>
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
#include "platform/user_defaults.h"
#include "platform/workspace.h"
#include "prefpane/host_options.h"
#include "prefpane/main_view.h"
#include "prefpane/pref_pane.h"
#include "prefpane/preference_domains.h"

namespace {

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
  constexpr const char* ws = " \t\r\n";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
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

// The answers of the alert on screen, for "help".
void showAlertAnswers(const platform::Alert& a) {
  std::cout << "Answers:";
  for (size_t i = 0; i < a.buttons.size(); ++i) std::cout << (i == 0 ? " " : ", ") << i + 1 << " = " << a.buttons[i];
  std::cout << "\n";
  if (a.accessoryView) std::cout << "x = tick or clear \"" << a.accessoryView->title << "\"\n";
  std::cout << "quit = leave without answering (nothing is done)\n";
}

constexpr const char* kCommands =
    "Commands:\n"
    "  unlock       open the lock (asks polkit; the buttons work only while it is open)\n"
    "  lock         close the lock\n"
    "  press N, N   press button N (0 reset user settings, 1 reset user data,\n"
    "               2 reset permissions, 3 factory reset, 4 uninstall)\n"
    "  dark, light  switch the appearance\n"
    "  show         show the pane again\n"
    "  help         this list (while an alert is open: its answers)\n"
    "  quit         leave\n";

int run(const prefpane::HostOptions& o, const std::filesystem::path& defaultsFolder) {
  platform::SpawnTaskRunner tasks;
  TerminalLog log;
  platform::MainQueue mainQueue;
  platform::ThreadDispatch dispatch(mainQueue);
  const platform::SearchPaths paths{o.root, o.home};
  platform::ResourceFolder bundle(o.resources.string());
  platform::LocalFileManager files;
  bool quitRequested = false;
  platform::LinuxAppleScriptRunner appleScript(tasks, platform::LinuxAppleScriptRunner::defaultElevator(),
                                               [&] { quitRequested = true; });
  platform::PolkitAuthorizer authorizer(tasks, o.pkcheck.string());
  platform::SheetQueue alerts;
  platform::ProcWorkspace workspace(paths.localApplications(), dispatch);
  prefpane::StandardUserDefaults domains(defaultsFolder);
  prefpane::MainView view(authorizer);

  prefpane::QL6MacPrefPane pane(
      prefpane::PaneEnvironment{bundle, paths, files, tasks, appleScript, log, alerts, workspace, domains, dispatch,
                                o.open.string(), o.relaunchDelaySeconds, std::chrono::milliseconds(o.quitWaitMs)},
      view);
  pane.mainViewDidLoad();
  std::cout << "Quillora Preferences acts on these folders; its actions remove files there.\n"
            << "  root (local domain):  " << o.root.string() << "\n"
            << "  home (user domain):   " << o.home.string() << "\n"
            << "  user defaults:        " << defaultsFolder.string() << "\n"
            << "Type help for the commands.\n";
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
    // A line end of CR LF input is not part of the answer.
    if (line.ends_with('\r')) line.pop_back();
    prompted = false;

    if (alerts.hasPending()) {
      const platform::Alert& alert = alerts.front().alert;
      // Words may carry spaces around them; a button's number may not.
      const std::string word = trim(line);
      alertOnScreen = false;
      if (word == "x") {
        if (alert.accessoryView) {
          alert.accessoryView->state = !alert.accessoryView->state;
        } else {
          std::cout << "This alert has no checkbox.\n";
        }
        continue;
      }
      if (word == "help") {
        showAlertAnswers(alert);
        continue;
      }
      if (word == "quit") break;
      const std::optional<size_t> choice = prefpane::parseButtonAnswer(line, alert.buttons.size());
      if (!choice || !alerts.answer(*choice)) {
        std::cout << "Answer with a button's number.\n";
        continue;
      }
      if (!alerts.hasPending()) showPane(view);
      continue;
    }

    line = trim(line);
    std::string command = line;
    const bool press = command.starts_with("press ");
    if (press) command = trim(command.substr(6));
    if (command == "help") {
      std::cout << kCommands;
    } else if (command == "show") {
      showPane(view);
    } else if (command == "unlock") {
      if (!view.lock.authorize()) {
        std::cout << prefpane::lockRefusalSentence(authorizer.lastRefusalKind(), authorizer.program(), getpid())
                  << "\n";
        const std::string said = trim(authorizer.lastRefusal());
        if (!said.empty()) std::cout << "(pkcheck said: " << said << ")\n";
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
    } else if (press || prefpane::parseWholeNumber(command, std::numeric_limits<long long>::max())) {
      std::cout << "There is no such button: press one from 0 to 4.\n";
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
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) {
      std::cerr << "quillora-preferences: the working directory cannot be read: " << ec.message() << "\n";
      return 2;
    }
    wordloom::Result<prefpane::HostOptions> parsed =
        prefpane::parseHostOptions(std::vector<std::string>(argv + 1, argv + argc), cwd);
    if (!parsed.ok()) {
      // The fault and where the options are told; the whole usage would push
      // the reason out of sight.
      std::cerr << "quillora-preferences: " << parsed.error() << "\n"
                << "Try 'quillora-preferences --help' for the options.\n";
      return 2;
    }
    prefpane::HostOptions& o = *parsed;
    if (o.help) {
      std::cout << prefpane::kHostUsage;
      return 0;
    }

    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path dir = ec ? cwd : self.parent_path();
    std::filesystem::path defaultsFolder;
    if (o.home.empty()) {
      wordloom::Result<std::filesystem::path> home = prefpane::homeFromEnvironment(std::getenv("HOME"));
      if (!home.ok()) {
        std::cerr << "quillora-preferences: " << home.error() << "\n";
        return 2;
      }
      o.home = *home;
      // The user defaults of the user's own environment (XDG_CONFIG_HOME, HOME).
      const std::optional<std::filesystem::path> folder = platform::userDefaultsFolder();
      if (!folder) {
        std::cerr << "quillora-preferences: no user-defaults folder can be found; give the home with --home\n";
        return 2;
      }
      defaultsFolder = *folder;
    } else {
      // Every user-domain location follows the given home, the user defaults
      // too, also for the programs the pane starts.
      defaultsFolder = o.home / ".config" / "user-defaults";
      setenv("HOME", o.home.c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
    }
    if (o.resources.empty()) o.resources = dir / "resources";
    if (o.open.empty()) o.open = dir / "quillora-open";
    return run(o, defaultsFolder);
  } catch (const std::exception& e) {
    std::cerr << "quillora-preferences: " << e.what() << "\n";
    return 1;
  }
}
