#include "platform/user_defaults.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxDomainNameBytes = 200;

// Closes a file descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The home folder: $HOME when it is set, else (only when it is unset or
// empty) the password database's entry. A relative HOME finds nothing: the
// process was told a home, and another one must not stand in for it.
std::optional<fs::path> homeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    if (home[0] == '/') return fs::path(home);
    return std::nullopt;
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

// Creates `folder` and any missing parent with mode 0700. True when it is a
// directory afterwards.
bool ensureFolder(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return fs::is_directory(folder, ec);
}

fs::path domainFile(const fs::path& folder, std::string_view name) {
  return folder / (std::string(name) + ".json");
}

// Holds the folder's advisory write lock for as long as it lives. flock locks
// belong to the open file description, so this also excludes other threads of
// the same process that take the lock through their own descriptor. On a
// file system without flock the writes go ahead unlocked: the rename still
// keeps every file whole, only the merge of concurrent writers is lost.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!fd_.ok()) return;
    int rc;
    do {
      rc = ::flock(fd_.get(), LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    locked_ = rc == 0;
  }
  ~FolderLock() {
    if (locked_) ::flock(fd_.get(), LOCK_UN);
  }
  // True when the folder is open (locked, or on a file system without locks).
  bool ok() const { return fd_.ok(); }
  int fd() const { return fd_.get(); }

 private:
  Fd fd_;
  bool locked_ = false;
};

// Arrays and objects nested deeper than this make a file damaged. The JSON
// writer recurses once per level, so a deeper file (a few hundred kilobytes
// of "[") read into the cache would overflow the stack at the next write.
constexpr std::size_t kMaxNesting = 512;

// Whether the arrays and objects of a JSON text nest at most `limit` deep.
// Brackets inside strings do not count; the text need not be valid JSON.
bool nestingWithin(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

// Reads a domain file. Nothing when it does not exist; an empty object when
// it cannot be read, does not hold a JSON object or nests too deep.
std::optional<DefaultsDictionary> readDomainFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code ec;
    if (!fs::exists(file, ec) && !ec) return std::nullopt;
    return DefaultsDictionary::object();
  }
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!nestingWithin(text, kMaxNesting)) return DefaultsDictionary::object();
  DefaultsDictionary parsed = DefaultsDictionary::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return DefaultsDictionary::object();
  return parsed;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Replaces the domain file atomically: temporary file in the same folder,
// fsync, rename over the old file, fsync of the folder. The caller holds the
// folder lock, whose descriptor is `folderFd`.
bool writeDomainFile(const fs::path& folder, int folderFd, std::string_view name,
                     const DefaultsDictionary& values) {
  std::string text;
  try {
    text = values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    return false;
  }
  text += '\n';

  std::string temp = (folder / (std::string(name) + ".json.tmp-XXXXXX")).string();
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));  // mode 0600
  if (!fd.ok()) return false;
  bool ok = writeAll(fd.get(), text) && ::fsync(fd.get()) == 0;
  ok = ::close(fd.release()) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), domainFile(folder, name).c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  ::fsync(folderFd);  // makes the rename itself durable
  return true;
}

std::mutex applicationDomainMutex;
std::string applicationDomainName;

}  // namespace

std::optional<fs::path> userDefaultsFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return fs::path(config) / "user-defaults";
  std::optional<fs::path> home = homeFolder();
  if (!home) return std::nullopt;
  return *home / ".config" / "user-defaults";
}

bool isValidDomainName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxDomainNameBytes && name.front() != '.' &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

UserDefaults::UserDefaults(std::string name, fs::path folder)
    : name_(std::move(name)), folder_(std::move(folder)), cache_(DefaultsDictionary::object()) {}

UserDefaults::~UserDefaults() = default;

std::unique_ptr<UserDefaults> UserDefaults::suite(std::string_view name) {
  std::optional<fs::path> folder = userDefaultsFolder();
  if (!folder) return nullptr;
  return open(name, *folder);
}

std::unique_ptr<UserDefaults> UserDefaults::open(std::string_view name, const fs::path& folder) {
  if (!isValidDomainName(name) || !folder.is_absolute() || !ensureFolder(folder)) return nullptr;
  std::unique_ptr<UserDefaults> defaults(new UserDefaults(std::string(name), folder));
  std::lock_guard lock(defaults->mutex_);
  defaults->reloadLocked();
  return defaults;
}

std::unique_ptr<UserDefaults> UserDefaults::standard() { return suite(applicationDomain()); }

std::unique_ptr<UserDefaults> UserDefaults::standard(const fs::path& folder) {
  return open(applicationDomain(), folder);
}

void UserDefaults::setApplicationDomain(std::string name) {
  std::lock_guard lock(applicationDomainMutex);
  applicationDomainName = std::move(name);
}

std::string UserDefaults::applicationDomain() {
  std::lock_guard lock(applicationDomainMutex);
  if (!applicationDomainName.empty()) return applicationDomainName;
  return program_invocation_short_name;
}

std::optional<DefaultsDictionary> UserDefaults::persistentDomain(std::string_view name) {
  std::optional<fs::path> folder = userDefaultsFolder();
  if (!folder || !isValidDomainName(name)) return std::nullopt;
  return readDomainFile(domainFile(*folder, name));
}

bool UserDefaults::setPersistentDomain(const DefaultsDictionary& values, std::string_view name) {
  std::optional<fs::path> folder = userDefaultsFolder();
  if (!folder || !isValidDomainName(name) || !values.is_object() || !ensureFolder(*folder)) {
    return false;
  }
  FolderLock lock(*folder);
  return lock.ok() && writeDomainFile(*folder, lock.fd(), name, values);
}

bool UserDefaults::removePersistentDomain(std::string_view name) {
  std::optional<fs::path> folder = userDefaultsFolder();
  return folder && removePersistentDomain(name, *folder);
}

bool UserDefaults::removePersistentDomain(std::string_view name, const fs::path& folder) {
  if (!isValidDomainName(name) || !folder.is_absolute()) return false;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return !fs::exists(folder, ec) && !ec;
  FolderLock lock(folder);
  if (!lock.ok()) return false;
  if (::unlink(domainFile(folder, name).c_str()) != 0 && errno != ENOENT) return false;
  ::fsync(lock.fd());
  return true;
}

fs::path UserDefaults::file() const { return domainFile(folder_, name_); }

std::optional<DefaultsValue> UserDefaults::object(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = cache_.find(key);
  if (it == cache_.end()) return std::nullopt;
  return *it;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = cache_.find(key);
  if (it == cache_.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

DefaultsDictionary UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  return cache_;
}

void UserDefaults::set(std::string_view key, DefaultsValue value) {
  std::lock_guard lock(mutex_);
  cache_[std::string(key)] = value;
  pending_.insert_or_assign(std::string(key), std::move(value));
  flushLocked();
}

void UserDefaults::remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  cache_.erase(std::string(key));
  pending_.insert_or_assign(std::string(key), std::nullopt);
  flushLocked();
}

bool UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  bool flushed = flushLocked();
  reloadLocked();
  return flushed;
}

bool UserDefaults::flushLocked() {
  if (pending_.empty()) return true;
  if (!ensureFolder(folder_)) return false;
  FolderLock lock(folder_);
  if (!lock.ok()) return false;
  // Merge into the file as it is now, so that keys written by others since
  // our last read survive.
  DefaultsDictionary onDisk =
      readDomainFile(file()).value_or(DefaultsDictionary::object());
  for (const auto& [key, value] : pending_) {
    if (value) {
      onDisk[key] = *value;
    } else {
      onDisk.erase(key);
    }
  }
  if (!writeDomainFile(folder_, lock.fd(), name_, onDisk)) return false;
  pending_.clear();
  return true;
}

void UserDefaults::reloadLocked() {
  cache_ = readDomainFile(file()).value_or(DefaultsDictionary::object());
  for (const auto& [key, value] : pending_) {
    if (value) {
      cache_[key] = *value;
    } else {
      cache_.erase(key);
    }
  }
}

}  // namespace platform
