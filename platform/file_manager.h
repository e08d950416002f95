// Files and folders: the existence test, recursive removal and a recursive
// walk, on std::filesystem.
#ifndef PLATFORM_FILE_MANAGER_H_
#define PLATFORM_FILE_MANAGER_H_

#include <set>
#include <string>
#include <vector>

#include "wordloom/src/result.h"

namespace platform {

struct DirEntry {
  std::string relativePath;  // from the walked folder, "/"-separated
  bool isDirectory = false;  // the entry itself, a link to a folder is not one
};

// Stateless; safe on any thread.
class FileManager {
 public:
  virtual ~FileManager() = default;
  // True when something exists at `path`; links are followed, so a dangling
  // link does not exist.
  virtual bool fileExists(const std::string& path) = 0;
  // Removes `path`, a folder with everything in it; a link is removed, not
  // what it points to. The error names the path and the reason.
  virtual wordloom::Status removeItem(const std::string& path) = 0;
  // Every descendant of `folder`, parents before their children, siblings in
  // byte order. Links to folders are listed but not entered; unreadable
  // folders are skipped. A missing folder gives nothing.
  virtual std::vector<DirEntry> enumerate(const std::string& folder) = 0;
};

class LocalFileManager final : public FileManager {
 public:
  bool fileExists(const std::string& path) override;
  wordloom::Status removeItem(const std::string& path) override;
  std::vector<DirEntry> enumerate(const std::string& folder) override;
};

// Test double around the real one: removal of the paths in `failing` fails
// with "Permission denied"; everything else goes to the disk.
class FailingFileManager final : public FileManager {
 public:
  std::set<std::string> failing;
  bool fileExists(const std::string& path) override { return real_.fileExists(path); }
  wordloom::Status removeItem(const std::string& path) override {
    if (failing.count(path) != 0) return wordloom::Error{"Could not remove \"" + path + "\": Permission denied"};
    return real_.removeItem(path);
  }
  std::vector<DirEntry> enumerate(const std::string& folder) override { return real_.enumerate(folder); }

 private:
  LocalFileManager real_;
};

}  // namespace platform

#endif  // PLATFORM_FILE_MANAGER_H_
