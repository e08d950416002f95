// Running applications and the workspace.
#ifndef PLATFORM_WORKSPACE_H_
#define PLATFORM_WORKSPACE_H_

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace platform {

// A running application as the platform listed it. A value: copies refer
// to the same process.
struct RunningApplication {
  pid_t pid = 0;
  uint64_t startTime = 0;  // tells a process from a later one with its pid
  std::string bundleIdentifier;
  std::string bundlePath;  // the bundle folder, "<...>/<Name>.app"
  bool operator==(const RunningApplication&) const = default;
};

}  // namespace platform

#endif  // PLATFORM_WORKSPACE_H_
