// The main thread's queue of tasks and a global background queue.
#ifndef PLATFORM_DISPATCH_H_
#define PLATFORM_DISPATCH_H_

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// Tasks posted from any thread, run by the host's main loop on the main
// thread in the order they were posted. Thread-safe.
class MainQueue {
 public:
  void post(std::function<void()> task);
  // Runs the tasks queued now (not those they post); returns how many ran.
  size_t runPending();
  // Runs tasks as they come until `done()` holds (checked after each batch
  // and every few milliseconds), or `timeout` has passed; returns `done()`.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
};

class Dispatch {
 public:
  virtual ~Dispatch() = default;
  // Runs `task` on the main thread, later.
  virtual void asyncMain(std::function<void()> task) = 0;
  // Runs `task` on a background thread; the caller does not wait.
  virtual void asyncGlobal(std::function<void()> task) = 0;
};

// A thread per background task; the destructor waits for all of them, so
// whatever the tasks use must outlive this object.
class ThreadDispatch final : public Dispatch {
 public:
  explicit ThreadDispatch(MainQueue& main) : main_(main) {}
  ~ThreadDispatch() override;
  ThreadDispatch(const ThreadDispatch&) = delete;
  ThreadDispatch& operator=(const ThreadDispatch&) = delete;

  void asyncMain(std::function<void()> task) override { main_.post(std::move(task)); }
  void asyncGlobal(std::function<void()> task) override;
  // Waits for the background tasks begun so far.
  void waitForBackground();

 private:
  MainQueue& main_;
  std::mutex mu_;
  std::vector<std::thread> threads_;
};

}  // namespace platform

#endif  // PLATFORM_DISPATCH_H_
