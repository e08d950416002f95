#include "prefpane/preference_domains.h"

#include <cstdlib>

namespace prefpane {

std::filesystem::path DomainFiles::userFolder(const std::filesystem::path& home) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "user-defaults";
  return home / ".config/user-defaults";
}

void DomainFiles::removePersistentDomain(std::string_view name) {
  // A name that could leave the folder names no domain.
  if (name.empty() || name.front() == '.' || name.find('/') != std::string_view::npos) return;
  std::error_code ec;
  std::filesystem::remove(folder_ / (std::string(name) + ".json"), ec);
}

}  // namespace prefpane
