// AppleScript, as far as the pane needs it. The pane writes exactly two
// scripts, and the Linux runner accepts exactly these two:
//
//   do shell script "<command>" with administrator privileges
//       <command> is an AppleScript string literal: every backslash and every
//       double quote of the command is preceded by a backslash. The runner
//       undoes this escaping and runs the command with "/bin/sh" "-c" as
//       root: through the elevator program (pkexec, which asks for an
//       administrator's credentials), or directly when already root.
//   tell application "System Settings" to quit
//       asks the host program to quit.
//
// Any other source, or a literal with another escape or a bare double quote,
// is an error and runs nothing.
#ifndef PLATFORM_APPLE_SCRIPT_H_
#define PLATFORM_APPLE_SCRIPT_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell_task.h"

namespace platform {

// `text` as an AppleScript string literal, quotes included.
std::string appleScriptStringLiteral(std::string_view text);
// The source that runs `command` with administrator privileges.
std::string adminShellScriptSource(std::string_view command);
inline constexpr std::string_view kQuitSystemSettingsSource = "tell application \"System Settings\" to quit";

// The command of an administrator shell script, or nothing when `source` is
// not exactly of that form.
std::optional<std::string> parseAdminShellScript(std::string_view source);

class AppleScriptRunner {
 public:
  virtual ~AppleScriptRunner() = default;
  // Runs the script; nothing on success, else the error description.
  virtual std::optional<std::string> execute(const std::string& source) = 0;
};

// The error description when the user dismissed the administrator prompt
// (pkexec's status 126). When no authorization could be had at all (127:
// not authorized, no polkit authority) the description is pkexec's own
// message instead.
inline constexpr std::string_view kUserCanceled = "User canceled.";

class LinuxAppleScriptRunner final : public AppleScriptRunner {
 public:
  // `elevator`: the program and arguments put before "/bin/sh" "-c" command to
  // run it as root; empty runs the shell directly. `quitHost` is called for the
  // quit script; without it that script is an error. The runner is used on
  // the thread that owns `quitHost`.
  LinuxAppleScriptRunner(TaskRunner& tasks, std::vector<std::string> elevator, std::function<void()> quitHost);

  // Directly when this process is root, else through /usr/bin/pkexec.
  static std::vector<std::string> defaultElevator();

  std::optional<std::string> execute(const std::string& source) override;

 private:
  TaskRunner& tasks_;
  std::vector<std::string> elevator_;
  std::function<void()> quitHost_;
};

// Test double: records the sources and answers with `result` (nothing: success).
class RecordingAppleScriptRunner final : public AppleScriptRunner {
 public:
  std::vector<std::string> sources;
  std::optional<std::string> result;
  std::optional<std::string> execute(const std::string& source) override {
    sources.push_back(source);
    return result;
  }
};

}  // namespace platform

#endif  // PLATFORM_APPLE_SCRIPT_H_
