// The pane's actions: confirmation, quitting and reopening the applications,
// and the reset and uninstall steps.
#include <array>
#include <string>

#include "platform/search_paths.h"
#include "prefpane/pref_pane.h"

namespace prefpane {

namespace {

using platform::appendPath;

// Checked in onRemoveUserPrefs to decide whether the confirmation offers the checkbox, and on
// uninstall with the checkbox on the bundle itself is added to the deletion list.
constexpr std::string_view kTypomendBundleName = "Typomend.app";

// One confirmation's text: the question, and the title of the first button, which is the one that
// goes ahead.
struct ConfirmationText {
  std::string_view message;
  std::string_view button;
};
// Indexed by the restore option, which is the button's tag, so entry N must match the button
// tagged N. onRemoveUserPrefs accepts only tags 0 to 4 before indexing.
constexpr ConfirmationText kConfirmations[5] = {
    {"Are you sure you want to reset user settings?", "Reset"},
    {"Are you sure you want to reset user data?", "Reset"},
    {"Are you sure you want to reset permissions?", "Reset"},
    {"Are you sure you want to factory reset?", "Reset"},
    {"Are you sure you want to uninstall?", "Uninstall"},
};

// Indexed like kConfirmations. For example, option 4, the uninstall, shows "Uninstall complete"
// after a successful removal.
constexpr std::string_view kSuccessTexts[5] = {
    "Settings have been reset",
    "Data has been reset",
    "Permissions have been reset",
    "Settings and data have been factory reset",
    "Uninstall complete",
};

// In step 4 these match by their last path component at any depth of the preferences folder. Each
// database is listed with its -wal and -shm companions so that none of the three is left behind.
constexpr std::array<std::string_view, 3> kSettingsFileNames = {
    "UserPrefsStore.sqlite", "UserPrefsStore.sqlite-wal", "UserPrefsStore.sqlite-shm"};

// Used in step 4 instead of the settings names when the option is the data reset, with the same
// last-component matching.
constexpr std::array<std::string_view, 13> kDataFileNames = {
    "HomophonesDataStore.sqlite", "HomophonesDataStore.sqlite-wal", "HomophonesDataStore.sqlite-shm",
    "VerbDataStore.sqlite",       "VerbDataStore.sqlite-wal",       "VerbDataStore.sqlite-shm",
    "FactFolderDataStore.sqlite", "FactFolderDataStore.sqlite-wal", "FactFolderDataStore.sqlite-shm",
    "UserPred.txt",               "spellingUserPhon.dat",           "plUserDictionary.txt",
    "userSpellings.txt"};

// In step 8 each domain has its persistent defaults removed, and its "Preferences/<domain>.plist"
// is added to the deletion list.
constexpr std::array<std::string_view, 6> kPreferenceDomains = {
    "com.pennlark.Quillora", "com.pennlark.pagewick",       "com.pennlark.pagewick.helper",
    "com.tolvane.pagewick",  "com.tolvane.pagewick.helper", "com.tolvane.marrowfen"};

// Passed to sqlite3 on the companion's Users.db in step 5 for the data reset. The tables are
// emptied and the database file stays.
constexpr std::string_view kTypomendDataSql =
    "DELETE FROM AutoCorrections; DELETE FROM CorrectionCount; DELETE FROM CorrectionHistory; DELETE FROM IAC_banned;";
// The statement used instead when the option is the user-settings reset.
constexpr std::string_view kTypomendSettingsSql = "DELETE FROM UserData";

// "<host>.json" is the manifest name removed from every host folder on uninstall.
constexpr std::string_view kNativeMessagingHost = "com.tolvane.nativemessaging";
// Removed from the external-extension folders on uninstall.
constexpr std::string_view kChromeExtensionFile = "hbmcjpaenldkgfoibhmpcjekanfldgoc.json";

// Where Chrome and Chromium on Linux find a native-messaging host's manifest:
// per user under the home folder, system-wide under the root.
constexpr std::array<std::string_view, 2> kUserHostManifestFolders = {".config/google-chrome/NativeMessagingHosts",
                                                                      ".config/chromium/NativeMessagingHosts"};
// Relative, so step 9 joins them below paths.root like the other local-domain paths. A root of
// "/tmp/r" puts the manifest under "/tmp/r/etc/...".
constexpr std::array<std::string_view, 2> kSystemHostManifestFolders = {"etc/opt/chrome/native-messaging-hosts",
                                                                        "etc/chromium/native-messaging-hosts"};

// Compares against the raw int32_t because restoreOption_ holds a button tag rather than a
// RestoreOption. An empty list gives false.
bool isOption(int32_t option, std::initializer_list<RestoreOption> options) {
  for (RestoreOption o : options) {
    if (option == static_cast<int32_t>(o)) return true;
  }
  return false;
}

}  // namespace

// Shared by all five buttons. The tag picks the action, a sheet asks for confirmation, and
// confirmationEnded continues. A sender that is not a Button does nothing.
void QL6MacPrefPane::onRemoveUserPrefs(platform::Control* sender) {
  auto* button = dynamic_cast<platform::Button*>(sender);
  if (button == nullptr) return;
  // The lock guards the actions themselves, not only the buttons' state.
  if (!unlocked()) return;
  // Stored before the range check, so a rejected tag still stays in restoreOption_. This is why
  // removeAppData checks the range again before indexing kSuccessTexts.
  restoreOption_ = button->tag;
  if (restoreOption_ < 0 || restoreOption_ > 4) return;  // no button carries such a tag

  // Tested when the alert is built, so the checkbox appears only if the companion bundle is
  // installed at that moment.
  const bool typomendExists =
      env_.files.fileExists(appendPath(env_.paths.localApplications(), kTypomendBundleName));
  platform::Window* window = mainView_.window;

  platform::Alert alert;
  // The range check above keeps this index within the five entries.
  alert.messageText = localized(kConfirmations[restoreOption_].message);
  alert.buttons.push_back(localized(kConfirmations[restoreOption_].button));
  // Button 0 is the action and button 1 is Cancel. confirmationEnded proceeds only on
  // kAlertFirstButtonReturn.
  alert.firstButtonHasDestructiveAction = true;
  alert.informativeText = localized("There is no way to reverse this action");
  alert.buttons.push_back(localized("Cancel"));
  alert.style = platform::AlertStyle::Warning;
  alert.icon = getAppIconImage();

  // The alert's accessory view and this pointer share one checkbox.
  std::shared_ptr<platform::Button> checkbox;
  if (typomendExists) {
    checkbox = std::make_shared<platform::Button>();
    checkbox->frame = platform::Rect{0, 0, 200, 24};
    checkbox->type = platform::ButtonType::Switch;
    checkbox->title = localized("Include Typomend");
    checkbox->fontSize = 11;
    checkbox->state = false;
    alert.accessoryView = checkbox;
  }
  // When no checkbox was shown, the callback ignores checkboxOn, so the companion is never
  // included.
  const bool hasCheckbox = checkbox != nullptr;
  env_.alerts.beginSheetModal(std::move(alert), window, [this, hasCheckbox](int returnCode, bool checkboxOn) {
    confirmationEnded(returnCode, hasCheckbox && checkboxOn);
  });
}

void QL6MacPrefPane::confirmationEnded(int returnCode, bool includeTypomend) {
  // The lock is tested again because it can be closed while the sheet is open.
  if (returnCode != platform::kAlertFirstButtonReturn || !unlocked()) return;

  const std::vector<platform::RunningApplication> running =
      env_.workspace.runningApplications(kMainBundleIdentifier);
  // With the main application not running, nothing needs quitting or reopening, so the removal
  // starts at once.
  if (running.empty()) {
    removeAppData(includeTypomend);
    return;
  }
  // Only the first listed process is remembered, and it is the one closeAlertEnded terminates and
  // appTerminated later reopens.
  currentApplication_ = running.front();
  currentApplicationURL_ = running.front().bundlePath;

  platform::Alert alert;
  alert.buttons = {localized("Close & Continue"), localized("Cancel")};
  alert.messageText = localized("Quillora is currently running. Do you want to close the application?");
  // An uninstall removes the application, so it promises no restart. This matches closeAlertEnded,
  // which observes termination only for the other options.
  if (restoreOption_ != static_cast<int32_t>(RestoreOption::UninstallQL)) {
    alert.informativeText = localized("The application will restart after the settings have been reset");
  }
  alert.style = platform::AlertStyle::Warning;
  alert.icon = getAppIconImage();
  env_.alerts.beginSheetModal(std::move(alert), mainView_.window, [this, includeTypomend](int returnCode, bool /*checkboxOn*/) {
    closeAlertEnded(returnCode, includeTypomend);
  });
}

void QL6MacPrefPane::closeAlertEnded(int returnCode, bool includeTypomend) {
  if (returnCode != platform::kAlertFirstButtonReturn || !unlocked()) return;
  // Observed only now that the user chose to close: a cancelled close must
  // not reopen the application when it quits later.
  if (restoreOption_ != static_cast<int32_t>(RestoreOption::UninstallQL)) {
    // Termination notifications are posted to the main queue, and the wait and removeAppData below
    // block the main thread. So appTerminated runs only after the removal has finished, and the
    // application reopens on the reset files.
    env_.workspace.addTerminationObserver(
        this, [this](const platform::WorkspaceNotification& note) { appTerminated(note); });
  }
  // Tested because clearRelaunched can have reset this property after an earlier reopening.
  if (currentApplication_) {
    // The result of terminate and of the wait are not checked, so the removal below runs even if
    // the request failed or the timeout passed.
    env_.workspace.terminate(*currentApplication_);
    // An application still running when its files go would write its
    // settings back over the reset.
    env_.workspace.waitUntilTerminated(*currentApplication_, env_.terminationTimeout);
  }
  removeAppData(includeTypomend);
}

// Receives every application's termination while observing, and only the main bundle's counts. The
// observer is removed first, so a later quit of the reopened application does not reopen it again.
void QL6MacPrefPane::appTerminated(const platform::WorkspaceNotification& notification) {
  const auto it = notification.userInfo.find(std::string(platform::kWorkspaceApplicationKey));
  if (it == notification.userInfo.end()) return;
  if (it->second.bundleIdentifier != kMainBundleIdentifier) return;
  env_.workspace.removeObserver(this);
  relaunchApplication(true);
}

// Builds "sleep <delay>; <quoted open program> <quoted bundle path>" and runs it off the main
// thread. For example, a delay of 2 waits two seconds before the bundle is opened.
void QL6MacPrefPane::relaunchApplication(bool mainApplication) {
  // The values are taken here, on the main thread; the background task only
  // clears the properties (back on the main thread) when they still hold
  // them, so an action started meanwhile keeps its own.
  const std::optional<std::string> url = mainApplication ? currentApplicationURL_ : currentTMApplicationURL_;
  const std::optional<platform::RunningApplication> app =
      mainApplication ? currentApplication_ : currentTMApplication_;
  // No URL means nothing to reopen, for example after clearRelaunched has already cleared it.
  if (!url) return;
  const std::string command = "sleep " + std::to_string(env_.relaunchDelaySeconds) + "; " +
                              shellQuoted(env_.openCommand) + " " + shellQuoted(*url);
  platform::TaskRunner& tasks = env_.tasks;
  platform::SystemLog& log = env_.log;
  platform::Dispatch& dispatch = env_.dispatch;
  std::weak_ptr<QL6MacPrefPane*> alive = alive_;
  // tasks, log and dispatch are captured by reference, so they must outlive the background task.
  // The pane is reached only through `alive`, and only if it still locks.
  env_.dispatch.asyncGlobal([=, &tasks, &log, &dispatch] {
    (void)runShellCommand(tasks, log, command);
    dispatch.asyncMain([=] {
      if (auto pane = alive.lock()) (*pane)->clearRelaunched(mainApplication, app, *url);
    });
  });
}

// Clears a property only if it still equals the value taken at relaunch. If another action has
// stored a new bundle path in the meantime, the comparison fails and the new path is kept.
void QL6MacPrefPane::clearRelaunched(bool mainApplication, const std::optional<platform::RunningApplication>& app,
                                     const std::string& url) {
  auto& appProperty = mainApplication ? currentApplication_ : currentTMApplication_;
  auto& urlProperty = mainApplication ? currentApplicationURL_ : currentTMApplicationURL_;
  if (appProperty == app) appProperty.reset();
  if (urlProperty == url) urlProperty.reset();
}

void QL6MacPrefPane::removeAppData(bool includeTypomend) {
  if (!unlocked()) return;
  // Read once, so that every step below acts on the same option.
  const int32_t option = restoreOption_;
  const platform::SearchPaths& paths = env_.paths;
  const std::string userLibrary = paths.userLibrary();
  const std::string userSupport = paths.userApplicationSupport();
  const std::string preferences = appendPath(userLibrary, "Preferences/Quillora");
  std::vector<std::string>& list = deletionList_;

  // 0.
  list.clear();
  const std::optional<platform::Image> icon = getAppIconImage();
  // Reset on each run, so that step 11 reopens only what this run closed.
  typomendWasClosed_ = false;

  // 1. Quit Typomend, and wait for it, before anything of its is touched.
  if (includeTypomend) {
    const std::vector<platform::RunningApplication> running =
        env_.workspace.runningApplications(kTypomendBundleIdentifier);
    if (!running.empty()) {
      // Remembered for relaunchApplication(false). Step 11 reopens the companion only if its
      // bundle still exists after the deletion.
      currentTMApplication_ = running.front();
      currentTMApplicationURL_ = running.front().bundlePath;
      env_.workspace.terminate(running.front());
      env_.workspace.waitUntilTerminated(running.front(), env_.terminationTimeout);
      typomendWasClosed_ = true;
    }
  }

  // 2. Product folders.
  if (isOption(option, {RestoreOption::RestoreFactory, RestoreOption::UninstallQL})) {
    list.push_back(preferences);
    // Joined under paths.root, so a host given another root acts on its copy.
    list.push_back((paths.root / "Users/Shared/Quillora").string());
    list.push_back(appendPath(userLibrary, "Group Containers/group." + std::string(kMainBundleIdentifier)));
    list.push_back(appendPath(userSupport, "Tolvane/llm-wrapper"));
    if (includeTypomend) list.push_back(appendPath(userSupport, "Pennlark/Typomend"));
  }

  // 3. The preferences sub-folders and the main domain.
  if (option == static_cast<int32_t>(RestoreOption::RestoreData)) {
    // Every directory the enumeration yields is listed, while files lying directly in the
    // preferences folder stay.
    for (const platform::DirEntry& e : env_.files.enumerate(preferences)) {
      if (e.isDirectory) list.push_back(appendPath(preferences, e.relativePath));
    }
    // Removed and synchronized before the plist is listed, so the domain's values are gone from
    // the defaults as well as from disk.
    env_.defaults.removePersistentDomain(kMainBundleIdentifier);
    env_.defaults.synchronize();
    list.push_back(appendPath(userLibrary, "Preferences/" + std::string(kMainBundleIdentifier) + ".plist"));
  }

  // 4. Named files anywhere in the preferences folder, one walk per name.
  if (isOption(option, {RestoreOption::RestoreUserPrefs, RestoreOption::RestoreData})) {
    // Only options 0 and 1 reach this point, so false means the data reset. Option 1 therefore
    // searches for the 13 data names.
    const bool settings = option == static_cast<int32_t>(RestoreOption::RestoreUserPrefs);
    std::vector<std::string_view> names(settings ? kSettingsFileNames.begin() : kDataFileNames.begin(),
                                        settings ? kSettingsFileNames.end() : kDataFileNames.end());
    for (std::string_view name : names) {
      // Walks the folder once per name, so three names mean three walks.
      // "a/VerbDataStore.sqlite-wal" matches its name, but "VerbDataStore.sqlite.bak" matches
      // nothing.
      for (const platform::DirEntry& e : env_.files.enumerate(preferences)) {
        const size_t slash = e.relativePath.rfind('/');
        const std::string_view last =
            slash == std::string::npos ? std::string_view(e.relativePath) : std::string_view(e.relativePath).substr(slash + 1);
        if (last == name) list.push_back(appendPath(preferences, e.relativePath));
      }
    }

    // 5. Typomend's database.
    const std::string database = appendPath(userSupport, "Pennlark/Typomend/Users.db");
    // The script runs only if the database exists, and its result is ignored.
    if (includeTypomend && env_.files.fileExists(database)) {
      const std::string_view sql = settings ? kTypomendSettingsSql : kTypomendDataSql;
      (void)shellScript("sqlite3 " + shellQuoted(database) + " \"" + std::string(sql) + "\"");
      if (!settings) {
        const std::string office = appendPath(userSupport, "Group Containers/UBF8T346G9.Office");
        list.push_back(appendPath(office, "PennlarkUsersDictionary.dic"));
        list.push_back(appendPath(office, "PennlarkUsersDictionary.txt"));
      }
    }
  }

  // 6. Privacy permissions.
  if (isOption(option, {RestoreOption::ResetPermissions, RestoreOption::RestoreFactory, RestoreOption::UninstallQL})) {
    // Each service is reset separately for the main bundle, ending with "All".
    for (std::string_view service : {"Accessibility", "AppleEvents", "ScreenCapture", "ListenEvent", "All"}) {
      (void)shellScript("tccutil reset " + std::string(service) + " " + std::string(kMainBundleIdentifier));
    }
    if (includeTypomend) {
      for (std::string_view service : {"Accessibility", "All"}) {
        (void)shellScript("tccutil reset " + std::string(service) + " " + std::string(kTypomendBundleIdentifier));
      }
    }
  }

  // 7. Caches.
  if (isOption(option, {RestoreOption::RestoreData, RestoreOption::RestoreFactory, RestoreOption::UninstallQL})) {
    list.push_back(appendPath(userLibrary, "Caches/" + std::string(kMainBundleIdentifier)));
  }

  // 8. Preference domains and the support folders.
  if (isOption(option, {RestoreOption::RestoreUserPrefs, RestoreOption::RestoreFactory, RestoreOption::UninstallQL})) {
    (void)shellScript("killall cfprefsd");
    std::vector<std::string_view> domains(kPreferenceDomains.begin(), kPreferenceDomains.end());
    if (includeTypomend) domains.push_back(kTypomendBundleIdentifier);
    for (std::string_view domain : domains) {
      env_.defaults.removePersistentDomain(domain);
      env_.defaults.synchronize();
      if (domain != kTypomendBundleIdentifier) {
        list.push_back(appendPath(userLibrary, "Preferences/" + std::string(domain) + ".plist"));
      }
    }
    // These three folders are removed under the user's Application Support.
    for (std::string_view folder : {"Quillora", "Pagewick", "Marrowfen"}) list.push_back(appendPath(userSupport, folder));
  }

  // 9. The applications and the browser files.
  if (option == static_cast<int32_t>(RestoreOption::UninstallQL)) {
    const std::string localSupport = paths.localApplicationSupport();
    const std::string manifest = std::string(kNativeMessagingHost) + ".json";
    const std::string hostFile = "Google/Chrome/NativeMessagingHosts/" + manifest;
    const std::string extensionFile = "Google/Chrome/External Extensions/" + std::string(kChromeExtensionFile);
    list.push_back(appendPath(paths.localApplications(), "Quillora.app"));
    list.push_back(appendPath(localSupport, "Quillora"));
    list.push_back(appendPath(userLibrary, "PreferencePanes/Quillora Preferences.prefPane"));
    list.push_back(appendPath(paths.localLibrary(), hostFile));
    list.push_back(appendPath(localSupport, extensionFile));
    list.push_back(appendPath(userSupport, hostFile));
    list.push_back(appendPath(userSupport, extensionFile));
    // The host's manifest where the browsers on Linux find it. The deletion
    // takes the ones in the home folder with the user's own rights.
    for (std::string_view folder : kUserHostManifestFolders) {
      // Joined under paths.home, so --home also moves these manifest files.
      list.push_back((paths.home / folder / manifest).string());
    }
    for (std::string_view folder : kSystemHostManifestFolders) {
      list.push_back((paths.root / folder / manifest).string());
    }
    // With this bundle deleted, step 11 finds no bundle and does not reopen the companion.
    if (includeTypomend) list.push_back(appendPath(paths.localApplications(), kTypomendBundleName));
  }

  // 10.
  const bool removed = deleteFilesAndFolders(
      list, isOption(option, {RestoreOption::RestoreFactory, RestoreOption::UninstallQL}));

  // 11. Typomend comes back, unless the action removed it.
  if (typomendWasClosed_ && currentTMApplicationURL_ && env_.files.fileExists(*currentTMApplicationURL_)) {
    // The companion was closed in step 1 and its bundle survived, so it is reopened after the
    // delay.
    relaunchApplication(false);
  }

  // 12 and 13.
  platform::Alert alert;
  alert.buttons = {localized("OK")};
  if (removed) {
    alert.messageText = localized("Success!");
    // Checked again because restoreOption_ keeps any tag. An out-of-range option shows no detail
    // text.
    alert.informativeText = option >= 0 && option <= 4 ? localized(kSuccessTexts[option]) : std::string();
  } else {
    alert.messageText = localized("Something went wrong");
    alert.informativeText = localized("Not everything could be removed. The system log has the details.");
  }
  alert.style = platform::AlertStyle::Informational;
  alert.icon = icon;
  // The quit happens only after a successful uninstall, and only once the user dismisses this
  // alert.
  const bool quitAfter = removed && option == static_cast<int32_t>(RestoreOption::UninstallQL);
  env_.alerts.beginSheetModal(std::move(alert), mainView_.window, [this, quitAfter](int /*returnCode*/, bool /*checkboxOn*/) {
    if (quitAfter) (void)env_.appleScript.execute(std::string(platform::kQuitSystemSettingsSource));
  });
}

}  // namespace prefpane
