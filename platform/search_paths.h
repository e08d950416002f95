// The standard folders of the local and the user domain. On Linux the local
// domain lives under a root ("/" in production) and the user domain under the
// home folder, with the same folder names as on the Mac, so that installers and
// the pane agree on where things are:
//   local applications          <root>/Applications
//   local library               <root>/Library
//   local application support   <root>/Library/Application Support
//   user library                <home>/Library
//   user application support    <home>/Library/Application Support
#ifndef PLATFORM_SEARCH_PATHS_H_
#define PLATFORM_SEARCH_PATHS_H_

#include <filesystem>
#include <string>

namespace platform {

// A value; copy freely.
struct SearchPaths {
  std::filesystem::path root;
  std::filesystem::path home;

  // "/" and the home folder of the user ($HOME, else the password database).
  static SearchPaths system();

  std::string localApplications() const { return (root / "Applications").string(); }
  std::string localLibrary() const { return (root / "Library").string(); }
  std::string localApplicationSupport() const { return (root / "Library/Application Support").string(); }
  std::string userLibrary() const { return (home / "Library").string(); }
  std::string userApplicationSupport() const { return (home / "Library/Application Support").string(); }
};

// `folder` + "/" + `component`, the way a path component is appended: exactly
// one slash between the two.
std::string appendPath(std::string_view folder, std::string_view component);

}  // namespace platform

#endif  // PLATFORM_SEARCH_PATHS_H_
