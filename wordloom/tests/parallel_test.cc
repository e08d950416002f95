#include "wordloom/src/parallel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "testsupport/child_process.h"

namespace wordloom {
namespace {

TEST(ParallelFilterMap, KeepsInputOrderForEveryGrain) {
  std::vector<int> items(10007);
  std::iota(items.begin(), items.end(), 0);
  std::vector<int> expected;
  for (int i : items) {
    if (i % 3 == 0) expected.push_back(i * 2);
  }
  for (std::size_t grain : {0u, 1u, 7u, 64u, 1000u, 20000u}) {
    const auto out = parallel_filter_map(std::span<const int>(items), grain,
                                         [](const int& i) -> std::optional<int> {
                                           if (i % 3 != 0) return std::nullopt;
                                           return i * 2;
                                         });
    EXPECT_EQ(out, expected) << "grain " << grain;
  }
}

TEST(ParallelFilterMap, EmptyInputAndConcurrentCallers) {
  EXPECT_TRUE(parallel_filter_map(std::span<const int>(), 8, [](const int& i) {
                return std::optional<int>(i);
              }).empty());

  // Separate engines search from separate threads at once on the one pool.
  std::vector<int> items(5000, 1);
  std::vector<std::size_t> sizes(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < sizes.size(); ++t) {
    threads.emplace_back([&, t] {
      sizes[t] = parallel_filter_map(std::span<const int>(items), 16, [](const int& i) {
                   return std::optional<int>(i);
                 }).size();
    });
  }
  for (auto& th : threads) th.join();
  for (std::size_t s : sizes) EXPECT_EQ(s, items.size());
}

TEST(ParallelFilterMap, ExceptionReachesTheCaller) {
  std::vector<int> items(1000, 0);
  EXPECT_THROW(parallel_filter_map(std::span<const int>(items), 10,
                                   [](const int&) -> std::optional<int> {
                                     throw std::runtime_error("boom");
                                   }),
               std::runtime_error);
}

// The filter-map of the first test, done in a forked child: the same items in
// the same order for several grains, every item seen on the calling thread,
// and an exception from a chunk reaching the caller.
bool same_results_on_this_thread() {
  std::vector<int> items(3001);
  std::iota(items.begin(), items.end(), 0);
  std::vector<int> expected;
  for (int i : items) {
    if (i % 3 == 0) expected.push_back(i * 2);
  }
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> elsewhere{false};
  for (std::size_t grain : {1u, 7u, 1000u}) {
    const auto out = parallel_filter_map(std::span<const int>(items), grain,
                                         [&](const int& i) -> std::optional<int> {
                                           if (std::this_thread::get_id() != caller) elsewhere = true;
                                           if (i % 3 != 0) return std::nullopt;
                                           return i * 2;
                                         });
    if (out != expected) return false;
  }
  try {
    (void)parallel_filter_map(std::span<const int>(items), 10, [](const int& i) -> std::optional<int> {
      if (i == 2000) throw std::runtime_error("boom");
      return i;
    });
    return false;
  } catch (const std::runtime_error&) {
  }
  return !elsewhere;
}

// What a child reports in its exit status.
enum ChildExit : int { kSame = 0, kDifferent = 1, kGrandchildFailed = 2, kGrandchildLocked = 3 };

// The check in the child, then in the child's own child.
[[noreturn]] void check_in_child_and_grandchild() {
  if (!same_results_on_this_thread()) ::_exit(kDifferent);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(same_results_on_this_thread() ? kSame : kDifferent);
  if (pid < 0) ::_exit(kGrandchildFailed);
  const testsupport::ChildEnd end = testsupport::wait_child(pid, std::chrono::seconds(5));
  if (end.sanitizer_lock) ::_exit(kGrandchildLocked);
  ::_exit(end.exited_with(kSame) ? kSame : kGrandchildFailed);
}

TEST(ParallelFilterMap, ForkedChildRunsTheChunksOnItsCallingThread) {
  // Another thread keeps the pool busy, so that forks happen in the middle
  // of its work. Its chunks compute a hash for a while and keep nothing (the
  // hash is not 0): the workers are nearly always inside a chunk and seldom
  // in the allocator (see testsupport::waits_on_sanitizer_lock).
  std::atomic<bool> stop{false};
  std::atomic<bool> started{false};
  std::thread busy([&] {
    std::vector<int> items(100000, 1);
    while (!stop) {
      (void)parallel_filter_map(std::span<const int>(items), 64,
                                [](const int& i) -> std::optional<int> {
                                  auto h = static_cast<std::uint32_t>(i);
                                  for (int k = 0; k < 400; ++k) h = h * 2654435761u + 1;
                                  if (h != 0) return std::nullopt;
                                  return i;
                                });
      started = true;
    }
  });
  while (!started) std::this_thread::yield();
  // Forks until kChecked children have run the check. A child held up by the
  // sanitizer's own allocator proves nothing and is not counted.
  constexpr int kChecked = 20;
  const testsupport::ForkedRun run = testsupport::fork_children(
      kChecked, [] { check_in_child_and_grandchild(); }, std::chrono::seconds(10), kGrandchildLocked);
  stop = true;
  busy.join();
  EXPECT_EQ(run.failure, "");
  EXPECT_EQ(run.checked, kChecked);
}

}  // namespace
}  // namespace wordloom
