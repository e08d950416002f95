/*
 * Reads the command line and typed numbers of the terminal host and turns them into checked
 * values. parseHostOptions walks the words, looks each option up in kOptions, and sends folders
 * and programs through existingPath and absolutePath and timings through parseWholeNumber. Any bad
 * word ends the parse with a one-line error. homeFromEnvironment supplies the home when --home is
 * absent, and lockRefusalSentence turns a polkit refusal into advice for the user.
 */
#include "prefpane/host_options.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <system_error>

#include "platform/authorization.h"
#include "prefpane/pref_pane.h"

namespace prefpane {

namespace fs = std::filesystem;

// The defaults and ranges written here are those of HostOptions, kMaxRelaunchDelaySeconds and
// kMaxQuitWaitMs, so a change to one should be made in the other too.
const std::string_view kHostUsage =
    "usage: quillora-preferences [options]\n"
    "\n"
    "Shows the Quillora preference pane in this terminal. Its actions remove files\n"
    "under the root and the home folder, so try it on a scratch copy first, e.g.\n"
    "  quillora-preferences --root /tmp/r --home /tmp/h --pkcheck /bin/true\n"
    "\n"
    "Options (a value follows as the next word or after \"=\"; relative folders and\n"
    "programs are taken from the working directory and must exist):\n"
    "  --root DIR                 the local domain: DIR/Applications, DIR/Library,\n"
    "                             DIR/Users/Shared, and the browsers' system-wide host\n"
    "                             folders in DIR/etc (default /)\n"
    "  --home DIR                 the user's home: DIR/Library, the browsers' host folders\n"
    "                             in DIR/.config and the user defaults in\n"
    "                             DIR/.config/user-defaults (default: $HOME)\n"
    "  --resources DIR            the pane's images and texts (default: resources/ beside\n"
    "                             this program)\n"
    "  --open PROGRAM             opens an application bundle when it is reopened\n"
    "                             (default: quillora-open beside this program)\n"
    "  --pkcheck PROGRAM          asked whether the lock may open; it opens when the program\n"
    "                             exits 0 (default /usr/bin/pkcheck; without polkit use\n"
    "                             /bin/true, which opens the lock for anyone: only on a\n"
    "                             scratch copy, never on a real home)\n"
    "  --relaunch-delay SECONDS   wait before a quit application is reopened, a whole\n"
    "                             number from 0 to 86400 (default 5)\n"
    "  --quit-wait-ms MS          how long an action waits for an application it asked to\n"
    "                             quit, a whole number from 0 to 3600000 (default 10000)\n"
    "  -h, --help                 print this help and exit\n"
    "\n"
    "Type help in the program for its commands.\n";

namespace {

// Folder and Program values go through existingPath; Seconds and Milliseconds values go through
// parseWholeNumber with their own maximum.
enum class Kind { Folder, Program, Seconds, Milliseconds };

struct OptionRow {
  std::string_view name;
  Kind kind;
};

// Only the "--" spellings are listed; -h and --help are matched before this table is searched, so
// they never need a value.
constexpr OptionRow kOptions[] = {
    {"--root", Kind::Folder},        {"--home", Kind::Folder},           {"--resources", Kind::Folder},
    {"--open", Kind::Program},       {"--pkcheck", Kind::Program},       {"--relaunch-delay", Kind::Seconds},
    {"--quit-wait-ms", Kind::Milliseconds},
};

// Wraps a message as the error of a Result so that each refusal below is a single return.
wordloom::Error refused(std::string message) { return wordloom::Error{std::move(message)}; }

// The folder or program an option names, absolute and present.
wordloom::Result<fs::path> existingPath(std::string_view option, std::string_view value, Kind kind,
                                        const fs::path& workingDirectory) {
  // absolutePath fails only for the empty text, which is why the message below speaks of an empty
  // text.
  wordloom::Result<fs::path> path = absolutePath(value, workingDirectory);
  if (!path.ok()) return refused(std::string(option) + " needs a " + (kind == Kind::Folder ? "folder" : "program") +
                                 ", not an empty text");
  // The error_code overloads keep a filesystem failure (such as a permission error on a parent
  // folder) from throwing; such a path then reads as missing or of the wrong kind.
  std::error_code ec;
  const std::string shown = std::string(option) + " " + path->string();
  if (kind == Kind::Folder) {
    if (!fs::is_directory(*path, ec)) {
      return refused(shown + ": " + (fs::exists(*path, ec) ? "not a folder" : "no such folder") +
                     " (create it first, or check the path)");
    }
  } else if (!fs::is_regular_file(*path, ec) || ::access(path->c_str(), X_OK) != 0) {
    return refused(shown + ": " + (fs::exists(*path, ec) ? "not an executable program" : "no such program"));
  }
  return path;
}

}  // namespace

// Example: "a/../b/" against "/w" becomes "/w/a/../b/", normalizes to "/w/b/" and loses its
// trailing slash to give "/w/b". "/" stays "/" because it equals its root path.
wordloom::Result<fs::path> absolutePath(std::string_view path, const fs::path& workingDirectory) {
  if (path.empty()) return refused("an empty path");
  fs::path p(path);
  if (!p.is_absolute()) p = workingDirectory / p;
  p = p.lexically_normal();
  if (!p.has_filename() && p != p.root_path()) p = p.parent_path();  // a trailing slash
  return p;
}

// The digit loop rejects a sign, spaces and "+" before from_chars sees them. A digit string too
// long for long long makes from_chars report result_out_of_range, which is refused like a value
// over max. Leading zeros are allowed, so "007" gives 7, and with max 86400 "86401" gives nothing.
std::optional<long long> parseWholeNumber(std::string_view text, long long max) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

// Example with 3 buttons: "1" gives 0 and "3" gives 2, while "0" and "4" give nothing. With 0
// buttons only "0" parses, and it fails the check against 1.
std::optional<size_t> parseButtonAnswer(std::string_view answer, size_t buttonCount) {
  const std::optional<long long> n = parseWholeNumber(answer, static_cast<long long>(buttonCount));
  if (!n || *n < 1) return std::nullopt;
  return static_cast<size_t>(*n - 1);
}

// Options may repeat, and the last value given wins. --help sets a flag without stopping the loop,
// so a later bad option still makes the whole parse fail.
wordloom::Result<HostOptions> parseHostOptions(const std::vector<std::string>& args, const fs::path& workingDirectory) {
  HostOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view word = args[i];
    if (word == "-h" || word == "--help") {
      o.help = true;
      continue;
    }
    const size_t eq = word.find('=');
    // Only a word starting with "--" is cut at "="; "-h=x" stays whole, matches no row and is
    // refused as an unknown option.
    const std::string_view name = word.starts_with("--") ? word.substr(0, eq) : word;
    const OptionRow* row = nullptr;
    for (const OptionRow& r : kOptions) {
      if (r.name == name) row = &r;
    }
    if (row == nullptr) {
      if (word.starts_with("-")) return refused("unknown option " + std::string(name));
      return refused("unexpected argument \"" + std::string(word) + "\" (every value belongs to an option)");
    }
    std::string_view value;
    if (eq != std::string_view::npos) {
      value = word.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      // The next word is taken as the value even when it looks like an option: "--root --home"
      // gives --root the value "--home", which then fails the existence check.
      value = args[++i];
    } else {
      return refused(std::string(name) + " needs a value");
    }

    switch (row->kind) {
      case Kind::Folder:
      case Kind::Program: {
        wordloom::Result<fs::path> path = existingPath(name, value, row->kind, workingDirectory);
        if (!path.ok()) return refused(path.error());
        // The name picks the field; --pkcheck is the only Program option left after --open, so the
        // final else covers it.
        if (name == "--root") o.root = *path;
        else if (name == "--home") o.home = *path;
        else if (name == "--resources") o.resources = *path;
        else if (name == "--open") o.open = *path;
        else o.pkcheck = *path;
        break;
      }
      case Kind::Seconds:
      case Kind::Milliseconds: {
        const bool seconds = row->kind == Kind::Seconds;
        const long long max = seconds ? kMaxRelaunchDelaySeconds : kMaxQuitWaitMs;
        const std::optional<long long> n = parseWholeNumber(value, max);
        if (!n) {
          return refused(std::string(name) + " needs a whole number of " + (seconds ? "seconds" : "milliseconds") +
                         " from 0 to " + std::to_string(max) + ", not \"" + std::string(value) + "\"");
        }
        (seconds ? o.relaunchDelaySeconds : o.quitWaitMs) = static_cast<int>(*n);
        break;
      }
    }
  }
  return o;
}

// A HOME set to a non-empty text is used or refused, and the password database is not consulted in
// either case. An empty HOME counts as unset.
wordloom::Result<fs::path> homeFromEnvironment(const char* homeVariable) {
  if (homeVariable != nullptr && homeVariable[0] != '\0') {
    if (homeVariable[0] != '/') {
      return refused("HOME is \"" + std::string(homeVariable) +
                     "\", not an absolute folder; give the home folder with --home");
    }
    return absolutePath(homeVariable, "/");
  }
  // If 16384 bytes cannot hold the entry, getpwuid_r fails with ERANGE and the final refusal is
  // returned.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A relative pw_dir is refused like a missing entry, since absolutePath against "/" would
  // otherwise turn it into a path under the root.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return absolutePath(found->pw_dir, "/");
  }
  return refused("no home folder is known (HOME is unset); give one with --home");
}

// Refusal::None gives the empty text. Refusal::Other, and any value not named in the switch, fall
// through to the generic sentence after the switch.
std::string lockRefusalSentence(platform::PolkitAuthorizer::Refusal refusal, const std::string& pkcheck, long pid) {
  using Refusal = platform::PolkitAuthorizer::Refusal;
  const std::string action = platform::polkitActionId(kAuthorizationRight);
  const std::string standIn =
      "or, on a scratch copy, start the host with --pkcheck /bin/true, which opens the lock for anyone.";
  switch (refusal) {
    case Refusal::None:
      return {};
    case Refusal::PkcheckMissing:
      return "The lock stays closed: " + pkcheck + " could not be run, so polkit cannot be asked; install polkit, " +
             standIn;
    case Refusal::NoAuthority:
      return "The lock stays closed: no polkit authority answers on this machine (no system bus or polkit daemon "
             "runs), so nobody can grant the right; start polkit, " + standIn;
    case Refusal::ActionNotInstalled:
      return "The lock stays closed: polkit does not know the action " + action +
             "; install com.pennlark.qlmac-prefpane.policy into /usr/share/polkit-1/actions/ and type unlock again, " +
             standIn;
    case Refusal::NoAgent:
      // pid is placed in the pkttyagent command so that the agent answers for this host process.
      return "The lock stays closed: polkit wants an administrator's password but no authentication agent can ask "
             "for it; run \"pkttyagent --process " + std::to_string(pid) +
             "\" in another terminal (or use a desktop session) and type unlock again.";
    case Refusal::Dismissed:
      return "The lock stays closed: the authentication was dismissed; type unlock to try again.";
    case Refusal::NotAuthorized:
      return "The lock stays closed: polkit refused the right to this user; only an administrator can open it.";
    case Refusal::Other:
      break;
  }
  return "The lock stays closed: " + pkcheck + " refused for a reason of its own, given below.";
}

}  // namespace prefpane
