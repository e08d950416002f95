/*
 * Implements the filesystem operations with error codes, so no failure throws. enumerate recurses
 * through walk, which appends each entry before descending into it.
 */
#include "platform/file_manager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

bool LocalFileManager::fileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::path(path), ec);
}

wordloom::Status LocalFileManager::removeItem(const std::string& path) {
  std::error_code ec;
  // remove_all treats a missing path as success, so removing something absent returns Ok.
  fs::remove_all(fs::path(path), ec);
  if (ec) return wordloom::Error{"Could not remove \"" + path + "\": " + ec.message()};
  return wordloom::Ok{};
}

namespace {

void walk(const fs::path& folder, const std::string& prefix, std::vector<DirEntry>& out) {
  std::error_code ec;
  std::vector<fs::directory_entry> children;
  // A folder that cannot be opened, or an iteration error, silently ends that folder's listing.
  // Entries read before the error are still sorted and walked.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) children.push_back(*it);
  std::sort(children.begin(), children.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path().filename() < b.path().filename(); });
  for (const fs::directory_entry& child : children) {
    const std::string rel = prefix + child.path().filename().string();
    std::error_code sec;
    // symlink_status does not follow links, so a link to a folder is listed as a non-folder and
    // never entered, which also keeps the walk out of link cycles.
    const bool dir = fs::is_directory(child.symlink_status(sec));
    out.push_back(DirEntry{rel, dir});
    if (dir) walk(child.path(), rel + "/", out);
  }
}

}  // namespace

std::vector<DirEntry> LocalFileManager::enumerate(const std::string& folder) {
  std::vector<DirEntry> out;
  walk(fs::path(folder), "", out);
  return out;
}

}  // namespace platform
