#include "wordloom/src/parallel.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace wordloom
