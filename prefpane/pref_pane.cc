/*
 * Implements the pane's lock, appearance, deletion and shell helpers over the layers held in
 * PaneEnvironment. The constructor binds the outlets to MainView's widgets, and mainViewDidLoad
 * must run once afterwards to lock the pane and begin observing the appearance. The lock's
 * delegate callbacks enable or disable all five actions together. deleteFilesAndFolders removes
 * paths with the file manager, or in one root shell command for administrator paths outside the
 * home.
 */
#include "prefpane/pref_pane.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace prefpane {

namespace {

constexpr std::string_view kEffectiveAppearance = "effectiveAppearance";
// The lock may show an authentication prompt and may extend rights once granted.
constexpr uint32_t kLockFlags =
    platform::kAuthorizationFlagInteractionAllowed | platform::kAuthorizationFlagExtendRights;

// Leaves the inner whitespace as it is. A text of only whitespace gives the empty text.
std::string trimmed(std::string_view s) {
  constexpr std::string_view ws = " \t\n\r\v\f";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

// Example: it's becomes 'it'\''s'. The quote closes, an escaped quote follows and the quote
// reopens, so the shell sees one word whatever the path contains.
std::string shellQuoted(std::string_view path) {
  std::string out = "'";
  for (char c : path) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  out.push_back('\'');
  return out;
}

QL6MacPrefPane::QL6MacPrefPane(PaneEnvironment env, MainView& mainView)
    : env_(std::move(env)), mainView_(mainView.view), alive_(std::make_shared<QL6MacPrefPane*>(this)) {
  preferencesAuthView_ = &mainView.lock;
  restoreUserPrefsButton_ = &mainView.buttons[0];
  restoreDataButton_ = &mainView.buttons[1];
  resetPermissionsButton_ = &mainView.buttons[2];
  restoreFactoryButton_ = &mainView.buttons[3];
  uninstallQLButton_ = &mainView.buttons[4];
  restoreUserPrefsLabel_ = &mainView.labels[0];
  restoreDataLabel_ = &mainView.labels[1];
  resetPermissionsLabel_ = &mainView.labels[2];
  restoreFactoryLabel_ = &mainView.labels[3];
  uninstallQLLabel_ = &mainView.labels[4];
}

QL6MacPrefPane::~QL6MacPrefPane() {
  // The observer is removed only if mainViewDidLoad added it, which is what observingAppearance_
  // records.
  if (observingAppearance_) mainView_.removeObserver(this, kEffectiveAppearance);
  env_.workspace.removeObserver(this);
}

// This order differs from the tag order, but both callers treat all five the same.
std::vector<platform::Button*> QL6MacPrefPane::actionButtons() const {
  return {restoreUserPrefsButton_, restoreDataButton_, restoreFactoryButton_, resetPermissionsButton_,
          uninstallQLButton_};
}

std::vector<platform::TextField*> QL6MacPrefPane::actionLabels() const {
  return {restoreUserPrefsLabel_, restoreDataLabel_, restoreFactoryLabel_, resetPermissionsLabel_, uninstallQLLabel_};
}

void QL6MacPrefPane::mainViewDidLoad() {
  platform::AuthorizationView& lock = *preferencesAuthView_;
  lock.setString(std::string(kAuthorizationRight));
  lock.setFlags(kLockFlags);
  lock.setDelegate(this);
  // The pane starts locked, whatever state the lock had before.
  lock.deauthorize(&lock);
  // Each call adds another three leading spaces, so this must run only once.
  for (platform::Button* button : actionButtons()) button->title = "   " + button->title;
  mainView_.addObserver(this, kEffectiveAppearance, platform::kKeyValueObservingOptionNew, nullptr);
  observingAppearance_ = true;
  updateAppearance();
}

std::optional<platform::Image> QL6MacPrefPane::getAppIconImage() const {
  const std::optional<std::string> path = env_.bundle.pathForResource("AppIconPref", "icns");
  if (!path) return std::nullopt;
  return platform::loadImage(*path);
}

// The check is lexical and does not resolve links. Example with home /Users/a: /Users/a/Library is
// inside, while /Users/ab is not, because component "ab" differs from "a". A home of "/Users/a/"
// keeps an empty last component after normalizing, and the trailing-slash test still matches
// "/Users/a".
bool QL6MacPrefPane::insideHome(const std::string& path) const {
  const std::filesystem::path home = env_.paths.home.lexically_normal();
  // A home of "/" (or none) would take in every path and so elevate none.
  if (home.relative_path().empty() || home.relative_path() == ".") return false;
  const std::filesystem::path p = std::filesystem::path(path).lexically_normal();
  const auto homeEnd = std::mismatch(home.begin(), home.end(), p.begin(), p.end()).first;
  // Every component of the home folder matched (an empty last component
  // comes from a trailing slash).
  return homeEnd == home.end() || (std::next(homeEnd) == home.end() && homeEnd->empty());
}

bool QL6MacPrefPane::deleteFilesAndFolders(const std::vector<std::string>& paths, bool withAdminRights) {
  bool allRemoved = true;
  std::string quoted;
  for (const std::string& path : paths) {
    // A path that does not exist is skipped and does not count as a failure.
    if (!env_.files.fileExists(path)) continue;
    // Inside the home folder the user's own rights suffice, and root must not
    // follow folders there that the user could swap for links.
    if (!withAdminRights || insideHome(path)) {
      if (const wordloom::Status removed = env_.files.removeItem(path); !removed.ok()) {
        env_.log.log("QL6PrefPane: file error: " + removed.error());
        allRemoved = false;
      }
      continue;
    }
    // All administrator paths are gathered into one command so that one authorization covers them.
    if (!quoted.empty()) quoted += " ";
    quoted += shellQuoted(path);
  }
  // With no paths left for the root shell, the result is decided by the file manager removals
  // alone.
  if (quoted.empty()) return allRemoved;

  const std::string command = "rm -rf " + quoted;
  // execute returns an error text only on failure; nothing returned means the command ran.
  if (const std::optional<std::string> error = env_.appleScript.execute(platform::adminShellScriptSource(command))) {
    env_.log.log("QL6PrefPane: Error deleting files: " + *error);
    allRemoved = false;
  }
  return allRemoved;
}

void QL6MacPrefPane::authorizationViewDidAuthorize(platform::AuthorizationView& /*view*/) {
  for (platform::Button* button : actionButtons()) button->enabled = true;
  for (platform::TextField* label : actionLabels()) label->textColor = platform::kControlTextColor;
}

void QL6MacPrefPane::authorizationViewDidDeauthorize(platform::AuthorizationView& /*view*/) {
  for (platform::Button* button : actionButtons()) button->enabled = false;
  for (platform::TextField* label : actionLabels()) label->textColor = platform::kDisabledControlTextColor;
}

void QL6MacPrefPane::observeValueForKeyPath(std::string_view keyPath, const void* /*object*/,
                                            const std::map<std::string, std::string>& /*change*/, void* /*context*/) {
  if (keyPath == kEffectiveAppearance) updateAppearance();
}

void QL6MacPrefPane::updateAppearance() {
  // Any appearance name containing "Dark" selects the dark image and dark lock appearance.
  const bool dark = mainView_.effectiveAppearanceName().find("Dark") != std::string::npos;
  const std::optional<std::string> imagePath =
      env_.bundle.pathForResource(dark ? "Restore-Data-dm" : "Restore-Data", "tiff");
  const std::string_view appearance = dark ? platform::kAppearanceNameDarkAqua : platform::kAppearanceNameAqua;
  // The button keeps its current image when the resource is missing or fails to load, but the
  // lock's appearance is set regardless.
  if (imagePath && env_.files.fileExists(*imagePath)) {
    if (std::optional<platform::Image> image = platform::loadImage(*imagePath)) restoreDataButton_->image = *image;
  }
  preferencesAuthView_->setAppearance(std::string(appearance));
}

std::string runShellCommand(platform::TaskRunner& tasks, platform::SystemLog& log, const std::string& command) {
  const platform::TaskOutcome outcome = tasks.run("/bin/sh", {"-c", command});
  // Because a failure returns the empty text, a caller cannot tell a failed command from one that
  // printed only whitespace, except through the log line.
  if (outcome.status != 0) {
    log.log("QL6PrefPane: shell error " + outcome.err);
    return {};
  }
  return trimmed(outcome.out);
}

// Only the references in env_ are used, and no member of the pane is written.
std::string QL6MacPrefPane::shellScript(const std::string& command) const {
  return runShellCommand(env_.tasks, env_.log, command);
}

}  // namespace prefpane
