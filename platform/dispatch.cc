/*
 * Runs posted tasks on the main thread and background tasks on threads of their own. Both queues
 * swap their contents out under the mutex and then work without holding it, so a task may post or
 * start new work without deadlocking.
 */
#include "platform/dispatch.h"

#include <algorithm>

namespace platform {

void MainQueue::post(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    tasks_.push_back(std::move(task));
  }
  cv_.notify_all();
}

size_t MainQueue::runPending() {
  std::deque<std::function<void()>> now;
  {
    std::lock_guard lock(mu_);
    // Because of the swap, tasks posted while this batch runs wait for the next call.
    now.swap(tasks_);
  }
  for (auto& task : now) task();
  return now.size();
}

bool MainQueue::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    runPending();
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return done();
    // Woken by a posted task, and at least every few milliseconds, since
    // `done` may also turn true without one.
    std::unique_lock lock(mu_);
    cv_.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(5)), [&] { return !tasks_.empty(); });
  }
}

ThreadDispatch::~ThreadDispatch() { waitForBackground(); }

void ThreadDispatch::asyncGlobal(std::function<void()> task) {
  std::lock_guard lock(mu_);
  threads_.emplace_back(std::move(task));
}

void ThreadDispatch::waitForBackground() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mu_);
    threads.swap(threads_);
  }
  // Joining outside the lock lets running tasks start new threads; a later call joins those.
  for (std::thread& t : threads) t.join();
}

}  // namespace platform
