// QL6MacPrefPane: the Quillora preference pane. It shows five maintenance
// actions behind a lock, follows the light or dark appearance, and carries out
// the actions by deleting files and folders and running shell commands.
//
// Everything the pane takes from the system goes through the layers in
// platform/, handed to it in a PaneEnvironment; the host owns them.
//
// Not thread-safe: the pane lives on the host's main thread. Only
// shellScript may also run on a background thread (it keeps no state).
#ifndef PREFPANE_PREF_PANE_H_
#define PREFPANE_PREF_PANE_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/alerts.h"
#include "platform/apple_script.h"
#include "platform/dispatch.h"
#include "platform/bundle_resources.h"
#include "platform/file_manager.h"
#include "platform/pane_view.h"
#include "platform/search_paths.h"
#include "platform/shell_task.h"
#include "platform/system_log.h"
#include "platform/workspace.h"
#include "prefpane/main_view.h"
#include "prefpane/preference_domains.h"

namespace prefpane {

// The five actions; also the tags of the five action buttons.
enum class RestoreOption : int32_t {
  RestoreUserPrefs = 0,  // reset user settings
  RestoreData = 1,       // reset user data
  ResetPermissions = 2,  // reset permissions
  RestoreFactory = 3,    // factory reset
  UninstallQL = 4,       // uninstall
};

inline constexpr std::string_view kAuthorizationRight = "com.pennlark.QLMac-PrefPane.Authorize";

// A path as one single-quoted shell word: each ' inside written as '\''.
std::string shellQuoted(std::string_view path);

// Runs `command` with "/bin/sh" "-c": its standard output trimmed, or the
// empty text (and a log line) when it ended with a status other than 0.
std::string runShellCommand(platform::TaskRunner& tasks, platform::SystemLog& log, const std::string& command);

inline constexpr std::string_view kMainBundleIdentifier = "com.pennlark.Quillora";
inline constexpr std::string_view kTypomendBundleIdentifier = "com.pennlark.Typomend";

// The layers the pane works through; each reference must outlive the pane.
struct PaneEnvironment {
  const platform::Bundle& bundle;
  platform::SearchPaths paths;
  platform::FileManager& files;
  platform::TaskRunner& tasks;
  platform::AppleScriptRunner& appleScript;
  platform::SystemLog& log;
  platform::AlertPresenter& alerts;
  platform::Workspace& workspace;
  PreferenceDomains& defaults;
  platform::Dispatch& dispatch;
  // The program that opens an application bundle given as its one argument.
  std::string openCommand;
  // How long the reopening waits before it opens the application.
  int relaunchDelaySeconds = 5;
  // How long an action waits for an application it asked to quit.
  std::chrono::milliseconds terminationTimeout{10000};
};

class QL6MacPrefPane final : public platform::AuthorizationViewDelegate, public platform::KeyValueObserver {
 public:
  // Connects the outlets to the widgets of `mainView` (which must outlive
  // the pane), as loading the interface file does.
  QL6MacPrefPane(PaneEnvironment env, MainView& mainView);
  ~QL6MacPrefPane() override;  // stops observing the appearance
  QL6MacPrefPane(const QL6MacPrefPane&) = delete;
  QL6MacPrefPane& operator=(const QL6MacPrefPane&) = delete;

  // Called once by the host after the main view is loaded: sets up the lock
  // (locked), the button titles and the appearance.
  void mainViewDidLoad();

  // The action of the five buttons: asks for confirmation (and whether to
  // include Typomend), asks to close the running main application, then runs
  // removeAppData. Does nothing while the lock is closed.
  void onRemoveUserPrefs(platform::Control* sender);

  // The pane's icon for its alerts, or nothing when the resource is missing.
  std::optional<platform::Image> getAppIconImage() const;

  // Performs the action of restoreOption, then shows how it went.
  void removeAppData(bool includeTypomend);

  // Removes what exists of `paths`. Without administrator rights each path
  // with the file manager; with them, paths inside the user's home folder
  // that way too and the remaining ones by one "rm -rf" run as root. Failures
  // are logged; the result is false when anything could not be removed.
  bool deleteFilesAndFolders(const std::vector<std::string>& paths, bool withAdminRights);

  // The workspace's notification that an application ended: reopens the
  // main application after it quit.
  void appTerminated(const platform::WorkspaceNotification& notification);
  // Reopens the main application (true) or Typomend (false) after the
  // reopening delay, on a background thread.
  void relaunchApplication(bool mainApplication);

  // The lock's delegate.
  void authorizationViewDidAuthorize(platform::AuthorizationView& view) override;
  void authorizationViewDidDeauthorize(platform::AuthorizationView& view) override;

  void observeValueForKeyPath(std::string_view keyPath, const void* object,
                              const std::map<std::string, std::string>& change, void* context) override;
  // Picks the data button's image and the lock's appearance for the main
  // view's appearance.
  void updateAppearance();

  // Runs `command` with "/bin/sh" "-c"; its standard output trimmed, or the
  // empty text when it failed. Safe on any thread.
  std::string shellScript(const std::string& command) const;

  // The paths the last action listed for deletion, in order.
  const std::vector<std::string>& deletionList() const { return deletionList_; }

  // Properties.
  const std::optional<platform::RunningApplication>& currentApplication() const { return currentApplication_; }
  void setCurrentApplication(std::optional<platform::RunningApplication> v) { currentApplication_ = std::move(v); }
  const std::optional<std::string>& currentApplicationURL() const { return currentApplicationURL_; }
  void setCurrentApplicationURL(std::optional<std::string> v) { currentApplicationURL_ = std::move(v); }
  const std::optional<platform::RunningApplication>& currentTMApplication() const { return currentTMApplication_; }
  void setCurrentTMApplication(std::optional<platform::RunningApplication> v) { currentTMApplication_ = std::move(v); }
  const std::optional<std::string>& currentTMApplicationURL() const { return currentTMApplicationURL_; }
  void setCurrentTMApplicationURL(std::optional<std::string> v) { currentTMApplicationURL_ = std::move(v); }
  bool typomendWasClosed() const { return typomendWasClosed_; }
  void setTypomendWasClosed(bool v) { typomendWasClosed_ = v; }
  platform::AuthorizationView* preferencesAuthView() const { return preferencesAuthView_; }
  void setPreferencesAuthView(platform::AuthorizationView* v) { preferencesAuthView_ = v; }
  int32_t restoreOption() const { return restoreOption_; }
  void setRestoreOption(int32_t v) { restoreOption_ = v; }
  platform::Button* restoreUserPrefsButton() const { return restoreUserPrefsButton_; }
  platform::Button* restoreDataButton() const { return restoreDataButton_; }
  platform::Button* restoreFactoryButton() const { return restoreFactoryButton_; }
  platform::Button* resetPermissionsButton() const { return resetPermissionsButton_; }
  platform::Button* uninstallQLButton() const { return uninstallQLButton_; }
  platform::TextField* restoreUserPrefsLabel() const { return restoreUserPrefsLabel_; }
  platform::TextField* restoreDataLabel() const { return restoreDataLabel_; }
  platform::TextField* restoreFactoryLabel() const { return restoreFactoryLabel_; }
  platform::TextField* resetPermissionsLabel() const { return resetPermissionsLabel_; }
  platform::TextField* uninstallQLLabel() const { return uninstallQLLabel_; }

 private:
  std::string localized(std::string_view key) const { return env_.bundle.localizedString(key); }
  std::vector<platform::Button*> actionButtons() const;
  std::vector<platform::TextField*> actionLabels() const;
  bool unlocked() const { return preferencesAuthView_ != nullptr && preferencesAuthView_->isAuthorized(); }
  bool insideHome(const std::string& path) const;
  void confirmationEnded(int returnCode, bool includeTypomend);
  void closeAlertEnded(int returnCode, bool includeTypomend);
  void clearRelaunched(bool mainApplication, const std::optional<platform::RunningApplication>& app,
                       const std::string& url);

  PaneEnvironment env_;
  platform::View& mainView_;
  bool observingAppearance_ = false;
  std::vector<std::string> deletionList_;
  // Expires with the pane; tasks posted back to the main thread check it.
  std::shared_ptr<QL6MacPrefPane*> alive_;

  std::optional<platform::RunningApplication> currentApplication_;
  std::optional<std::string> currentApplicationURL_;
  std::optional<platform::RunningApplication> currentTMApplication_;
  std::optional<std::string> currentTMApplicationURL_;
  bool typomendWasClosed_ = false;
  platform::AuthorizationView* preferencesAuthView_ = nullptr;
  int32_t restoreOption_ = 0;
  platform::Button* restoreUserPrefsButton_ = nullptr;
  platform::Button* restoreDataButton_ = nullptr;
  platform::Button* restoreFactoryButton_ = nullptr;
  platform::Button* resetPermissionsButton_ = nullptr;
  platform::Button* uninstallQLButton_ = nullptr;
  platform::TextField* restoreUserPrefsLabel_ = nullptr;
  platform::TextField* restoreDataLabel_ = nullptr;
  platform::TextField* restoreFactoryLabel_ = nullptr;
  platform::TextField* resetPermissionsLabel_ = nullptr;
  platform::TextField* uninstallQLLabel_ = nullptr;
};

}  // namespace prefpane

#endif  // PREFPANE_PREF_PANE_H_
