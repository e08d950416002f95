// The command line and the typed answers of quillora-preferences, the
// terminal host of the pane. Both are read strictly, because the pane's
// actions remove files wherever these options point: a folder is made
// absolute against the working directory or refused, a number is a whole
// number in its range or refused, and nothing falls back to another place.
#ifndef PREFPANE_HOST_OPTIONS_H_
#define PREFPANE_HOST_OPTIONS_H_

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/authorization.h"
#include "wordloom/src/result.h"

namespace prefpane {

struct HostOptions {
  std::filesystem::path root = "/";
  std::filesystem::path home;       // empty: not given; the host takes the user's home
  std::filesystem::path resources;  // empty: "resources" beside the program
  std::filesystem::path open;       // empty: "quillora-open" beside the program
  std::filesystem::path pkcheck = "/usr/bin/pkcheck";
  int relaunchDelaySeconds = 5;
  int quitWaitMs = 10000;
  bool help = false;  // --help or -h: print the usage and do nothing else
};

// The usage text: every option, what it means and its default.
extern const std::string_view kHostUsage;

inline constexpr long long kMaxRelaunchDelaySeconds = 86400;
inline constexpr long long kMaxQuitWaitMs = 3600000;

// Reads argv[1..]. Options take their value as the next word or after "="
// (--root DIR, --root=DIR). Every folder and program is made absolute against
// `workingDirectory` and must exist: folders as folders, programs as
// executable files. The error is one line naming the option and the value.
wordloom::Result<HostOptions> parseHostOptions(const std::vector<std::string>& args,
                                               const std::filesystem::path& workingDirectory);

// The home to act on when --home was not given: $HOME (`homeVariable`) when
// it is absolute, the password database's entry only when HOME is unset or
// empty; a relative HOME is refused, never replaced by another home.
wordloom::Result<std::filesystem::path> homeFromEnvironment(const char* homeVariable);

// `path` made absolute against `workingDirectory`, with "." and ".." and a
// trailing slash taken out; an error for the empty text.
wordloom::Result<std::filesystem::path> absolutePath(std::string_view path,
                                                     const std::filesystem::path& workingDirectory);

// `text` as a whole number from 0 to `max`: one or more of the digits 0-9 and
// nothing else (no sign, no spaces). Nothing otherwise.
std::optional<long long> parseWholeNumber(std::string_view text, long long max);

// The button (0 for the first) that a typed answer names, when the alert
// shows `buttonCount` buttons numbered from 1. Nothing for anything else.
std::optional<size_t> parseButtonAnswer(std::string_view answer, size_t buttonCount);

// One sentence saying why the lock stays closed and what the user can do,
// for a refusal by pkcheck (`pkcheck` is the program the host asked, `pid`
// the host's process).
std::string lockRefusalSentence(platform::PolkitAuthorizer::Refusal refusal, const std::string& pkcheck, long pid);

}  // namespace prefpane

#endif  // PREFPANE_HOST_OPTIONS_H_
