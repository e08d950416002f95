// User defaults on Linux: named domains of key/value settings, each stored as
// one JSON object file.
//
// Layout: the domain (suite) named N is the file N.json in the user-defaults
// folder, $XDG_CONFIG_HOME/user-defaults, or ~/.config/user-defaults when
// XDG_CONFIG_HOME is unset, empty or not absolute. The home folder is $HOME;
// only when HOME is unset or empty is it the password database's entry, and a
// relative HOME gives no folder at all (nothing opens) rather than another
// home. Programs that are told which home to act on pass the folder outright
// (open, standard and removePersistentDomain with a folder). The file holds
// one JSON object whose members are the domain's keys. Other programs of the
// same user (the main application, the preference pane) share a domain by
// opening the same name.
//
// Writes are atomic: every change rewrites the whole file through a temporary
// file in the same folder that is flushed to disk (fsync) and renamed over the
// old one, so a reader sees either the old file or the new one, never a torn
// one. Writers serialise on an advisory lock of the folder (flock), and a write
// merges only the keys its writer changed into the file as it is on disk, so
// two writers of different keys do not lose each other's values; for the same
// key the last write wins.
//
// Values are JSON values (text, numbers, booleans, arrays, dictionaries).
// Text that is not valid UTF-8 is stored with U+FFFD in place of the bad bytes.
#ifndef PLATFORM_USER_DEFAULTS_H_
#define PLATFORM_USER_DEFAULTS_H_

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

// One stored value, and a whole domain (always a JSON object).
using DefaultsValue = nlohmann::json;
using DefaultsDictionary = nlohmann::json;

// The user-defaults folder for the current environment, or nothing when no
// home folder can be found. The folder need not exist yet.
std::optional<std::filesystem::path> userDefaultsFolder();

// True when `name` can name a domain file: not empty, at most 200 bytes, no
// "/" or NUL, and not starting with "." (so never "." or "..").
bool isValidDomainName(std::string_view name);

// An open domain with a cache of its values. Reads come from the cache, which
// is loaded when the domain is opened and reloaded by synchronize(); set() and
// remove() change the cache and write through to the file at once. A change
// that could not be written stays pending and is retried by the next write or
// synchronize().
//
// Thread-safe: one object may be used from several threads.
class UserDefaults {
 public:
  // The suite `name` (an application group or any other domain) in the
  // user-defaults folder, which is created (mode 0700) when missing. Null when
  // the name cannot be a domain, no home folder is known or the folder cannot
  // be created.
  static std::unique_ptr<UserDefaults> suite(std::string_view name);
  // The same, in an explicit folder, which must be absolute.
  static std::unique_ptr<UserDefaults> open(std::string_view name,
                                            const std::filesystem::path& folder);

  // The standard user defaults: the domain of this application (see
  // setApplicationDomain).
  static std::unique_ptr<UserDefaults> standard();
  // The same, in an explicit (absolute) user-defaults folder.
  static std::unique_ptr<UserDefaults> standard(const std::filesystem::path& folder);
  // Sets the domain of the standard user defaults for this process, for
  // example "com.tolvane.Quillora". Until set, it is the program's name.
  static void setApplicationDomain(std::string name);
  static std::string applicationDomain();

  // Persistent domains by name, in the user-defaults folder. The domain read
  // as a dictionary: nothing when it has no file; an unreadable or damaged
  // file reads as an empty dictionary.
  static std::optional<DefaultsDictionary> persistentDomain(std::string_view name);
  // Replaces the whole domain with `values` (a JSON object). False on failure.
  static bool setPersistentDomain(const DefaultsDictionary& values, std::string_view name);
  // Removes the whole domain: deletes its file. True when the domain is gone
  // afterwards (also when it never existed).
  static bool removePersistentDomain(std::string_view name);
  // The same, in an explicit user-defaults folder; false when it is not
  // absolute.
  static bool removePersistentDomain(std::string_view name, const std::filesystem::path& folder);

  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;
  ~UserDefaults();

  const std::string& domain() const { return name_; }
  std::filesystem::path file() const;

  // The value stored under `key`, or nothing.
  std::optional<DefaultsValue> object(std::string_view key) const;
  // The value under `key` when it is text, or nothing.
  std::optional<std::string> string(std::string_view key) const;
  // Every key and value of the domain.
  DefaultsDictionary dictionaryRepresentation() const;

  // Stores `value` under `key` and writes the file.
  void set(std::string_view key, DefaultsValue value);
  // Removes `key` and writes the file.
  void remove(std::string_view key);

  // Writes pending changes and reloads the cache from the file, so that
  // changes made by other writers become visible. True when nothing is left
  // pending.
  bool synchronize();

 private:
  UserDefaults(std::string name, std::filesystem::path folder);
  bool flushLocked();     // requires mutex_
  void reloadLocked();    // requires mutex_

  const std::string name_;
  const std::filesystem::path folder_;
  mutable std::mutex mutex_;
  DefaultsDictionary cache_;
  // Changes not yet on disk: a value to set, or nothing for a removal.
  std::map<std::string, std::optional<DefaultsValue>, std::less<>> pending_;
};

}  // namespace platform

#endif  // PLATFORM_USER_DEFAULTS_H_
