// quillora-open: opens an application bundle, the way the system's open
// command does. Usage: quillora-open <path>/<Name>.app
//
// Starts <path>/<Name>.app/Contents/MacOS/<Name> detached from the caller (a
// new session, standard streams on /dev/null, not a child of the caller) and
// returns as soon as it runs, so that a shell command that opens an
// application ends at once. Exit status 0 when the program was started, 1
// otherwise, with the reason on standard error.
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::string executableOf(const std::filesystem::path& bundle) {
  std::string name = bundle.filename().string();
  if (name.empty()) name = bundle.parent_path().filename().string();  // a trailing slash
  if (name.size() > 4 && name.ends_with(".app")) name.resize(name.size() - 4);
  return (bundle / "Contents/MacOS" / name).string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillora-open <application bundle>\n");
    return 1;
  }
  const std::string exe = executableOf(argv[1]);
  if (access(exe.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "quillora-open: no application at %s\n", argv[1]);
    return 1;
  }

  // The program reports a failed exec through this pipe; a successful exec
  // closes it (close-on-exec), so the parent reads the end of the pipe.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return 1;
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    close(report[0]);
    setsid();
    const pid_t program = fork();
    if (program < 0) {
      // Nothing was started: say so, or the caller would take the end of the
      // pipe for a successful start.
      const int err = errno;
      (void)!write(report[1], &err, sizeof err);
      _exit(127);
    }
    if (program != 0) _exit(0);  // the middle process ends; init adopts the program
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      if (devnull > 2) close(devnull);
    }
    // Nothing else of the caller's is inherited (the report pipe closes on exec).
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    char* args[] = {const_cast<char*>(exe.c_str()), nullptr};
    execv(exe.c_str(), args);
    const int err = errno;
    (void)!write(report[1], &err, sizeof err);
    _exit(127);
  }
  close(report[1]);
  int status = 0;
  waitpid(child, &status, 0);
  int err = 0;
  ssize_t n;
  while ((n = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof err)) {
    std::fprintf(stderr, "quillora-open: could not start %s: %s\n", exe.c_str(), std::strerror(err));
    return 1;
  }
  return 0;
}
