// Running applications and the workspace's notification that one ended.
//
// On Linux an application is known by a table of bundle identifiers and the
// bundle folder "<local Applications>/<Name>.app": a process runs that
// application when its executable lies inside that folder. Processes are
// listed in the order of their ids (oldest first, as far as ids tell).
#ifndef PLATFORM_WORKSPACE_H_
#define PLATFORM_WORKSPACE_H_

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/dispatch.h"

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

inline constexpr std::string_view kWorkspaceDidTerminateApplicationNotification =
    "NSWorkspaceDidTerminateApplicationNotification";
inline constexpr std::string_view kWorkspaceApplicationKey = "NSWorkspaceApplicationKey";

struct WorkspaceNotification {
  std::string name;
  std::map<std::string, RunningApplication> userInfo;
};

using WorkspaceObserver = std::function<void(const WorkspaceNotification&)>;

// Used from the main thread; notifications arrive on the main thread.
class Workspace {
 public:
  virtual ~Workspace() = default;
  virtual std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) = 0;
  // Asks the application to quit; true when the request was delivered.
  virtual bool terminate(const RunningApplication& app) = 0;
  // Blocks until the application has ended or `timeout` passed; true when it ended.
  virtual bool waitUntilTerminated(const RunningApplication& app, std::chrono::milliseconds timeout) = 0;
  // Registers `observer` (identified by `owner`) for the termination of
  // applications; a second registration of the same owner replaces the first.
  virtual void addTerminationObserver(const void* owner, WorkspaceObserver observer) = 0;
  // Removes every registration of `owner`.
  virtual void removeObserver(const void* owner) = 0;
  virtual bool isObserving(const void* owner) const = 0;
};

// The bundle identifiers this platform knows, with their bundle names.
struct KnownApplication {
  std::string_view bundleIdentifier;
  std::string_view bundleName;
};
inline constexpr KnownApplication kKnownApplications[] = {
    {"com.pennlark.Quillora", "Quillora.app"},
    {"com.pennlark.Typomend", "Typomend.app"},
};

// From /proc. Terminating sends SIGTERM. While anyone observes, a watcher
// thread looks at the known applications every `pollInterval` and posts a
// notification to the main queue for each process of theirs that ended.
class ProcWorkspace final : public Workspace {
 public:
  ProcWorkspace(std::string localApplications, Dispatch& dispatch,
                std::chrono::milliseconds pollInterval = std::chrono::milliseconds(100));
  ~ProcWorkspace() override;
  ProcWorkspace(const ProcWorkspace&) = delete;
  ProcWorkspace& operator=(const ProcWorkspace&) = delete;

  std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) override;
  bool terminate(const RunningApplication& app) override;
  bool waitUntilTerminated(const RunningApplication& app, std::chrono::milliseconds timeout) override;
  void addTerminationObserver(const void* owner, WorkspaceObserver observer) override;
  void removeObserver(const void* owner) override;
  bool isObserving(const void* owner) const override;

  // True while the process still runs (a zombie has ended).
  static bool isRunning(const RunningApplication& app);

 private:
  std::vector<RunningApplication> scanKnown() const;
  void watch(std::vector<RunningApplication> seen);
  void deliver(const RunningApplication& ended);
  void stopWatcher();

  std::string localApplications_;
  Dispatch& dispatch_;
  std::chrono::milliseconds pollInterval_;
  std::map<const void*, WorkspaceObserver> observers_;  // main thread only

  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread watcher_;
  std::shared_ptr<ProcWorkspace*> self_;  // expires with the object, for posted deliveries
};

// Test double: the running applications are a list the test fills; a
// terminated application leaves it when `quitOnRequest`; notifications are
// sent by the test with notifyTerminated.
class FakeWorkspace final : public Workspace {
 public:
  std::vector<RunningApplication> running;
  bool quitOnRequest = true;
  std::vector<std::string> events;  // "terminate <pid>", "wait <pid> <ms>"

  std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) override {
    std::vector<RunningApplication> out;
    for (const RunningApplication& a : running) {
      if (a.bundleIdentifier == bundleIdentifier) out.push_back(a);
    }
    return out;
  }
  bool terminate(const RunningApplication& app) override {
    events.push_back("terminate " + std::to_string(app.pid));
    if (quitOnRequest) std::erase(running, app);
    return true;
  }
  bool waitUntilTerminated(const RunningApplication& app, std::chrono::milliseconds timeout) override {
    events.push_back("wait " + std::to_string(app.pid) + " " + std::to_string(timeout.count()));
    return std::find(running.begin(), running.end(), app) == running.end();
  }
  void addTerminationObserver(const void* owner, WorkspaceObserver observer) override {
    observers_[owner] = std::move(observer);
  }
  void removeObserver(const void* owner) override { observers_.erase(owner); }
  bool isObserving(const void* owner) const override { return observers_.count(owner) != 0; }

  void notifyTerminated(const RunningApplication& app) {
    const WorkspaceNotification note{std::string(kWorkspaceDidTerminateApplicationNotification),
                                     {{std::string(kWorkspaceApplicationKey), app}}};
    const auto current = observers_;
    for (const auto& [owner, observer] : current) {
      if (observers_.count(owner) != 0) observer(note);
    }
  }

 private:
  std::map<const void*, WorkspaceObserver> observers_;
};

}  // namespace platform

#endif  // PLATFORM_WORKSPACE_H_
