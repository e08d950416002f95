// A private folder for targets that write files, on /dev/shm when there is
// one (the files are rewritten for every input), removed when the process
// ends normally.
#ifndef FUZZ_FUZZ_FOLDER_H_
#define FUZZ_FUZZ_FOLDER_H_

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzing {

inline const std::string& fuzz_folder() {
  static const std::string folder = [] {
    std::string dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/quillora-fuzz-XXXXXX"
                                                       : "/tmp/quillora-fuzz-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) std::abort();
    return dir;
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return true;
  }();
  (void)cleanup;
  return folder;
}

}  // namespace fuzzing

#endif  // FUZZ_FUZZ_FOLDER_H_
