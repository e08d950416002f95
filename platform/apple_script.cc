#include "platform/apple_script.h"

#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view kAdminPrefix = "do shell script \"";
constexpr std::string_view kAdminSuffix = "\" with administrator privileges";

// pkexec's statuses: the user dismissed the prompt; no authorization could
// be obtained (not authorized, no polkit authority, or another error).
constexpr int kElevatorDismissed = 126;
constexpr int kElevatorNotAuthorized = 127;

// `text` on one line: its lines trimmed, the empty ones dropped, the rest
// joined with one space (pkexec's messages run over several lines).
std::string oneLine(std::string_view text) {
  constexpr std::string_view ws = " \t\r\n\v\f";
  std::string out;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    const size_t b = line.find_first_not_of(ws);
    if (b == std::string_view::npos) continue;
    line = line.substr(b, line.find_last_not_of(ws) - b + 1);
    if (!out.empty()) out.push_back(' ');
    out.append(line);
  }
  return out;
}

}  // namespace

std::string appleScriptStringLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string adminShellScriptSource(std::string_view command) {
  return "do shell script " + appleScriptStringLiteral(command) + " with administrator privileges";
}

std::optional<std::string> parseAdminShellScript(std::string_view source) {
  if (source.size() < kAdminPrefix.size() + kAdminSuffix.size() || !source.starts_with(kAdminPrefix) ||
      !source.ends_with(kAdminSuffix)) {
    return std::nullopt;
  }
  const std::string_view body =
      source.substr(kAdminPrefix.size(), source.size() - kAdminPrefix.size() - kAdminSuffix.size());
  std::string command;
  command.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '"') return std::nullopt;  // would end the literal early
    if (c == '\\') {
      if (i + 1 == body.size()) return std::nullopt;  // would escape the closing quote
      const char next = body[++i];
      if (next != '\\' && next != '"') return std::nullopt;
      command.push_back(next);
    } else {
      command.push_back(c);
    }
  }
  return command;
}

LinuxAppleScriptRunner::LinuxAppleScriptRunner(TaskRunner& tasks, std::vector<std::string> elevator,
                                               std::function<void()> quitHost)
    : tasks_(tasks), elevator_(std::move(elevator)), quitHost_(std::move(quitHost)) {}

std::vector<std::string> LinuxAppleScriptRunner::defaultElevator() {
  if (geteuid() == 0) return {};
  return {"/usr/bin/pkexec"};
}

std::optional<std::string> LinuxAppleScriptRunner::execute(const std::string& source) {
  if (source == kQuitSystemSettingsSource) {
    if (!quitHost_) return std::string("System Settings is not running.");
    quitHost_();
    return std::nullopt;
  }
  const std::optional<std::string> command = parseAdminShellScript(source);
  if (!command) return std::string("Unsupported script: only an administrator shell command or quitting System Settings can be run.");

  std::vector<std::string> argv = elevator_;
  argv.insert(argv.end(), {"/bin/sh", "-c", *command});
  const std::string program = argv.front();
  argv.erase(argv.begin());
  const TaskOutcome outcome = tasks_.run(program, argv);
  if (outcome.status == 0) return std::nullopt;
  if (!elevator_.empty() && outcome.status == kElevatorDismissed) return std::string(kUserCanceled);
  std::string description = oneLine(outcome.err);
  // Nobody was asked (not authorized, or no polkit authority at all): the
  // elevator's own message says which, and nothing may read as a cancel.
  if (!elevator_.empty() && outcome.status == kElevatorNotAuthorized && description.empty()) {
    return "pkexec could not obtain administrator rights (exit status 127).";
  }
  if (description.empty()) description = "The command exited with status " + std::to_string(outcome.status) + ".";
  return description;
}

}  // namespace platform
