// Waiting for a forked child with a time limit, for tests in which a child
// that never ends is the fault being looked for.
#ifndef TESTSUPPORT_CHILD_PROCESS_H_
#define TESTSUPPORT_CHILD_PROCESS_H_

#include <dlfcn.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "testsupport/sanitizer.h"

#ifdef TESTSUPPORT_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace testsupport {

// Whether the child `pid` waits for a lock of AddressSanitizer's runtime.
// Runtimes older than LLVM 18 (those of GCC 12 and clang 14 among them) take
// none of their locks around fork(): a child forked while another thread
// held one (while refilling an allocator cache, say) waits for it for ever,
// whatever the code under test does. It is seen in the runtime's own system
// call: a futex wait, or the sched_yield with which a spin lock waits. The
// child has a single thread, so no such wait can end. Always false in a
// build without the sanitizer.
inline bool waits_on_sanitizer_lock([[maybe_unused]] pid_t pid) {
#ifdef TESTSUPPORT_ADDRESS_SANITIZER
  // "nr arg1 .. arg6 sp pc" while the task sleeps in a system call. The
  // child's code lies where the parent's does, so this process's loader can
  // say whose code the address is in: the runtime's shared library (GCC)
  // or the executable that it is linked into (clang).
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string line;
  if (!std::getline(in, line)) return false;
  std::istringstream fields(line);
  long nr = -1;
  fields >> nr;
  if (nr != SYS_futex && nr != SYS_sched_yield) return false;
  std::string field;
  std::string last;
  while (fields >> field) last = field;
  const std::uintptr_t pc = std::stoull(last, nullptr, 16);
  Dl_info at{};
  Dl_info runtime{};
  if (::dladdr(reinterpret_cast<void*>(pc), &at) == 0) return false;
  if (::dladdr(reinterpret_cast<void*>(&__asan_address_is_poisoned), &runtime) == 0) return false;
  return at.dli_fbase == runtime.dli_fbase;
#else
  return false;
#endif
}

// How a child came to its end.
struct ChildEnd {
  // The wait status (read it with WIFEXITED and the other macros of
  // <sys/wait.h>) when it ended by itself.
  std::optional<int> status;
  // Killed because it slept on a lock of the sanitizer's runtime.
  bool sanitizer_lock = false;

  bool exited_with(int code) const {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
  }
  std::string what() const {
    if (sanitizer_lock) return "asleep on a lock of AddressSanitizer's runtime";
    if (!status) return "still running at the time limit";
    if (WIFEXITED(*status)) return "exit status " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) return "signal " + std::to_string(WTERMSIG(*status));
    return "wait status " + std::to_string(*status);
  }
};

// Waits for the child `pid` to end. When it is still running after `limit`,
// or sleeps on a lock of the sanitizer's runtime, it is killed with SIGKILL
// and reaped; status is then empty.
inline ChildEnd wait_child(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  ChildEnd end;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      end.status = status;
      return end;
    }
    if (r < 0) return end;
    end.sanitizer_lock = waits_on_sanitizer_lock(pid);
    if (end.sanitizer_lock || std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// What fork_children did.
struct ForkedRun {
  int checked = 0;      // children that ran and exited with status 0
  std::string failure;  // why the run stopped at a child; empty when none did
};

// Forks until `wanted` children have run `child` (which ends the child with
// _exit) and exited with status 0, waiting for each up to `limit`. The first
// child that ends otherwise, or is still running at the limit, stops the run
// with `failure` set. A child asleep on a lock of the sanitizer's runtime, or
// one that exits with `skip_status` (its own child was held up so), proves
// nothing and is not counted; at most three times `wanted` forks are made.
template <typename Child>
ForkedRun fork_children(int wanted, Child&& child, std::chrono::milliseconds limit, int skip_status = -1) {
  ForkedRun run;
  for (int n = 0; run.checked < wanted && n < 3 * wanted; ++n) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      child();
      ::_exit(127);  // `child` was to end the process itself
    }
    if (pid < 0) {
      run.failure = "fork failed";
      break;
    }
    const ChildEnd end = wait_child(pid, limit);
    if (end.sanitizer_lock || end.exited_with(skip_status)) continue;
    if (!end.exited_with(0)) {
      run.failure = "child " + std::to_string(n) + ": " + end.what();
      break;
    }
    ++run.checked;
  }
  return run;
}

}  // namespace testsupport

#endif  // TESTSUPPORT_CHILD_PROCESS_H_
