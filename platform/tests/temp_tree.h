// A temporary folder for tests, removed with everything in it at the end,
// and small helpers to fill it.
#ifndef PLATFORM_TESTS_TEMP_TREE_H_
#define PLATFORM_TESTS_TEMP_TREE_H_

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace platform::testing {

class TempTree {
 public:
  TempTree() {
    std::string templ = (std::filesystem::temp_directory_path() / "quillora-pane-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    root_ = templ;
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::string path(const std::string& rel) const { return (root_ / rel).string(); }

  // Creates the file (and its folders) with `text`; returns its path.
  std::string file(const std::string& rel, const std::string& text = "x") const {
    const std::filesystem::path p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string folder(const std::string& rel) const {
    const std::filesystem::path p = root_ / rel;
    std::filesystem::create_directories(p);
    return p.string();
  }
  bool exists(const std::string& rel) const {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(root_ / rel, ec));
  }

 private:
  std::filesystem::path root_;
};

// Names that break naive quoting: a single quote, a double quote, a
// backslash, spaces and a line feed.
inline const char* const kHostileNames[] = {"O'Brien", "say \"hi\"", "back\\slash", "with  two spaces",
                                            "line\nfeed", "all' \"of\\ them\n'"};

}  // namespace platform::testing

#endif  // PLATFORM_TESTS_TEMP_TREE_H_
