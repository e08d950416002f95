/*
 * Spawns a program with standard input on /dev/null and its output and error on separate
 * close-on-exec pipes. Both pipes are drained together with poll, then the child is reaped and its
 * wait status becomes TaskOutcome.status. A failure before or at spawn leaves status at -1 and
 * puts the reason in err.
 */
#include "platform/shell_task.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform {

namespace {

// Closes a descriptor once.
struct Fd {
  int fd = -1;
  ~Fd() { reset(); }
  // Closes at most once and marks the descriptor gone, so early returns and the explicit resets
  // each release every pipe end exactly once.
  void reset() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

}  // namespace

TaskOutcome SpawnTaskRunner::run(const std::string& program, const std::vector<std::string>& args) {
  TaskOutcome outcome;
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    outcome.err = std::string("pipe: ") + std::strerror(errno);
    return outcome;
  }
  Fd outRead{outPipe[0]}, outWrite{outPipe[1]};
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    outcome.err = std::string("pipe: ") + std::strerror(errno);
    return outcome;
  }
  Fd errRead{errPipe[0]}, errWrite{errPipe[1]};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 clears close-on-exec on the child's descriptors 1 and 2, while the original O_CLOEXEC
  // pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, errWrite.fd, 2);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends must close here, or the reads below would never see end of file once
  // the child exits.
  outWrite.reset();
  errWrite.reset();
  if (rc != 0) {
    outcome.err = "Could not start " + program + ": " + std::strerror(rc);
    return outcome;
  }

  // Read both pipes until each reports the end, whichever fills first.
  pollfd fds[2] = {{outRead.fd, POLLIN, 0}, {errRead.fd, POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open = 2;
  char buf[8192];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        fds[i].fd = -1;  // poll ignores negative descriptors
        --open;
      }
    }
  }

  outRead.reset();
  errRead.reset();
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) {
    outcome.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    // Example: a child killed by SIGKILL (9) reports 137.
    outcome.status = 128 + WTERMSIG(wstatus);
  }
  return outcome;
}

}  // namespace platform
