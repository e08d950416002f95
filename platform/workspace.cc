/*
 * Finds running processes of the known applications through /proc and reports when they end.
 * scanKnown matches each process's /proc/<pid>/exe against the canonical bundle folders under
 * localApplications_ and identifies each match by pid and start time. isRunning, terminate and
 * waitUntilTerminated build on that pair. The first termination observer starts a watcher thread
 * that rescans every pollInterval_ and posts each vanished application to the main queue, where
 * deliver hands it to the observers. The last observer removed, or destruction, stops and joins
 * the thread.
 */
#include "platform/workspace.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/search_paths.h"

namespace platform {

namespace {

struct ProcStat {
  char state = 0;
  uint64_t startTime = 0;
};

// State and start time from /proc/<pid>/stat; the command name in
// parentheses may hold anything, so fields are counted after its last ')'.
bool readStat(pid_t pid, ProcStat& out) {
  // A process that ended before this read has no stat file, so getline fails and the result is
  // false.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  // With "7 (a) b) S 1 …" the last ')' is the one after "b", so a ')' inside the name does not
  // shift the fields.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  // Field 3 is the state, field 22 the start time.
  for (int n = 3; n <= 22 && rest >> field; ++n) {
    if (n == 3) out.state = field.empty() ? 0 : field[0];
    if (n == 22) {
      out.startTime = std::strtoull(field.c_str(), nullptr, 10);
      return true;
    }
  }
  return false;
}

std::vector<pid_t> allPids() {
  std::vector<pid_t> pids;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      char* end = nullptr;
      const long pid = std::strtol(e->d_name, &end, 10);
      // Only names made entirely of digits and above zero are pids; "self" or "42x" are skipped.
      if (end != e->d_name && *end == '\0' && pid > 0) pids.push_back(static_cast<pid_t>(pid));
    }
    closedir(d);
  }
  // Sorted so that the results come in ascending pid order.
  std::sort(pids.begin(), pids.end());
  return pids;
}

std::string canonical(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  // When resolving fails, the path is compared as written.
  return ec ? path : p.string();
}

}  // namespace

ProcWorkspace::ProcWorkspace(std::string localApplications, Dispatch& dispatch, std::chrono::milliseconds pollInterval)
    : localApplications_(std::move(localApplications)),
      dispatch_(dispatch),
      pollInterval_(pollInterval),
      self_(std::make_shared<ProcWorkspace*>(this)) {}

ProcWorkspace::~ProcWorkspace() { stopWatcher(); }

std::vector<RunningApplication> ProcWorkspace::scanKnown() const {
  struct Bundle {
    std::string_view id;
    std::string path;       // as the caller names it
    std::string canonical;  // as /proc/<pid>/exe names it
  };
  std::vector<Bundle> bundles;
  for (const KnownApplication& k : kKnownApplications) {
    const std::string path = appendPath(localApplications_, k.bundleName);
    // The trailing "/" keeps the folder "/apps/Foo" from matching an executable in "/apps/Foo2".
    bundles.push_back(Bundle{k.bundleIdentifier, path, canonical(path) + "/"});
  }
  std::vector<RunningApplication> found;
  for (pid_t pid : allPids()) {
    std::error_code ec;
    const std::string exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
    if (ec) continue;
    for (const Bundle& b : bundles) {
      if (!exe.starts_with(b.canonical)) continue;
      ProcStat stat;
      // A process whose stat cannot be read, or that is a zombie, is left out; no other bundle is
      // tried for it.
      if (!readStat(pid, stat) || stat.state == 'Z') break;
      found.push_back(RunningApplication{pid, stat.startTime, std::string(b.id), b.path});
      break;
    }
  }
  return found;
}

std::vector<RunningApplication> ProcWorkspace::runningApplications(std::string_view bundleIdentifier) {
  std::vector<RunningApplication> all = scanKnown();
  std::erase_if(all, [&](const RunningApplication& a) { return a.bundleIdentifier != bundleIdentifier; });
  return all;
}

bool ProcWorkspace::isRunning(const RunningApplication& app) {
  ProcStat stat;
  // An equal start time tells the same process from a later one that reuses its pid.
  return readStat(app.pid, stat) && stat.state != 'Z' && stat.startTime == app.startTime;
}

bool ProcWorkspace::terminate(const RunningApplication& app) {
  return isRunning(app) && kill(app.pid, SIGTERM) == 0;
}

bool ProcWorkspace::waitUntilTerminated(const RunningApplication& app, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (isRunning(app)) {
    // The check comes after isRunning, so a zero timeout still reports an application that is
    // already gone.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void ProcWorkspace::addTerminationObserver(const void* owner, WorkspaceObserver observer) {
  // A second call with the same owner replaces its observer.
  observers_[owner] = std::move(observer);
  if (watcher_.joinable()) return;
  stop_ = false;
  // The first look happens now, so an application asked to quit right after
  // this call is seen ending.
  watcher_ = std::thread(&ProcWorkspace::watch, this, scanKnown());
}

void ProcWorkspace::removeObserver(const void* owner) {
  observers_.erase(owner);
  if (observers_.empty()) stopWatcher();
}

bool ProcWorkspace::isObserving(const void* owner) const { return observers_.count(owner) != 0; }

void ProcWorkspace::stopWatcher() {
  if (!watcher_.joinable()) return;
  {
    // stop_ is set under mu_, so the watcher's wait predicate cannot miss it between its check and
    // its sleep.
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  watcher_.join();
}

void ProcWorkspace::watch(std::vector<RunningApplication> seen) {
  // deliver runs later on the main queue. Once the object is destroyed, self_ is gone and the lock
  // yields nothing.
  std::weak_ptr<ProcWorkspace*> self = self_;
  std::unique_lock lock(mu_);
  // wait_for returns true only when stop_ is set. A timeout leads to another scan.
  while (!cv_.wait_for(lock, pollInterval_, [&] { return stop_; })) {
    // The scan runs unlocked, so stopWatcher need not wait for it.
    lock.unlock();
    std::vector<RunningApplication> now = scanKnown();
    for (const RunningApplication& app : seen) {
      // An application seen last round and missing now has ended. Newly started ones join seen for
      // the next round.
      if (std::find(now.begin(), now.end(), app) != now.end()) continue;
      dispatch_.asyncMain([self, app] {
        if (auto alive = self.lock()) (*alive)->deliver(app);
      });
    }
    seen = std::move(now);
    lock.lock();
  }
}

void ProcWorkspace::deliver(const RunningApplication& ended) {
  WorkspaceNotification note{std::string(kWorkspaceDidTerminateApplicationNotification),
                             {{std::string(kWorkspaceApplicationKey), ended}}};
  // Copied: an observer may remove itself (and stop the watcher) while told.
  const auto current = observers_;
  for (const auto& [owner, observer] : current) {
    // This skips an observer removed by an earlier one during this same delivery.
    if (observers_.count(owner) != 0) observer(note);
  }
}

}  // namespace platform
