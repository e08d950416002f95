// A stand-in for an application of a bundle: notes its start, with its
// process id, in "launches.log" beside its executable, then waits until a
// signal ends it; after a minute it ends by itself, so that a failed test
// leaves nothing running.
#include <unistd.h>

#include <filesystem>
#include <fstream>

int main(int /*argc*/, char** /*argv*/) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) std::ofstream(exe.parent_path() / "launches.log", std::ios::app) << getpid() << "\n";
  alarm(60);
  for (;;) pause();
}
