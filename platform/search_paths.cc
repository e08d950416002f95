/*
 * Resolves the user's home folder and joins path text with one slash between the parts.
 */
#include "platform/search_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

SearchPaths SearchPaths::system() {
  std::filesystem::path home;
  // An empty HOME counts as unset; when there is no password entry either, home falls back to "/".
  if (const char* env = std::getenv("HOME"); env != nullptr && env[0] != '\0') {
    home = env;
  } else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    home = pw->pw_dir;
  } else {
    home = "/";
  }
  return SearchPaths{"/", home};
}

std::string appendPath(std::string_view folder, std::string_view component) {
  std::string out(folder);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  while (!component.empty() && component.front() == '/') component.remove_prefix(1);
  // Example: ("/a//", "/b") gives "/a/b", and ("/", "x") gives "/x".
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(component);
  return out;
}

}  // namespace platform
