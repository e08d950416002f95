#include "zeph/src/lib.h"

#include "zeph/src/build_info.h"

namespace zeph {

std::string format_version(std::string_view build_stamp, std::string_view revision) {
  std::string text = "Built: ";
  text.append(build_stamp);
  text.append(", Git: (");
  text.append(revision);
  text.append(")");
  // The version is handed out as a C string; one with an inner NUL would be
  // cut short, so it becomes empty instead.
  if (text.find('\0') != std::string::npos) return {};
  return text;
}

Zeph::Zeph() : version_(format_version(build_info::kBuildStamp, build_info::kRevision)) {}

const std::string* Zeph::usermagnet(std::string_view typed) const {
  const auto it = usermagnets_.find(std::string(typed));
  return it == usermagnets_.end() ? nullptr : &it->second;
}

}  // namespace zeph
