// A data-parallel filter-map over a slice on the process-wide worker pool.
//
// The pool is one oneTBB task arena shared by every engine; its threads are
// the library's only threads. Results come back in input order whatever
// order the workers finish in: each chunk of `grain` items collects into a
// vector of its own, and the chunks are joined in order. The items are only
// read; `fn` must be safe to call from several threads at once.
//
// A child of fork() has no pool: the workers are threads of the parent, and
// the scheduler's state that the child inherits would have it wait for them.
// There the chunks run one after another, in order, on the calling thread,
// with the same results; nothing else changes in the parent.
#ifndef WORDLOOM_SRC_PARALLEL_H_
#define WORDLOOM_SRC_PARALLEL_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace wordloom {

// Runs body(0) .. body(chunks - 1) on the shared pool and returns when all
// have finished; in a forked child, in order on the calling thread. A body
// must not wait for another one, as they may all run on one thread.
// Exceptions from a body are rethrown on the calling thread.
void run_chunks_on_pool(std::size_t chunks, const std::function<void(std::size_t)>& body);

// For each item, fn(item) -> std::optional<Out>; returns the present values in
// item order. Slices of at most `grain` items run on the calling thread, so
// short lists never pay for the pool.
template <typename Item, typename Fn>
auto parallel_filter_map(std::span<const Item> items, std::size_t grain, Fn&& fn)
    -> std::vector<typename std::invoke_result_t<Fn&, const Item&>::value_type> {
  using Out = typename std::invoke_result_t<Fn&, const Item&>::value_type;
  const auto run = [&fn](std::span<const Item> part, std::vector<Out>& out) {
    for (const Item& item : part) {
      if (auto v = fn(item)) out.push_back(std::move(*v));
    }
  };
  std::vector<Out> result;
  if (grain == 0) grain = 1;
  if (items.size() <= grain) {
    run(items, result);
    return result;
  }
  const std::size_t chunks = (items.size() + grain - 1) / grain;
  std::vector<std::vector<Out>> parts(chunks);
  run_chunks_on_pool(chunks, [&](std::size_t c) {
    const std::size_t begin = c * grain;
    run(items.subspan(begin, std::min(grain, items.size() - begin)), parts[c]);
  });
  std::size_t total = 0;
  for (const auto& p : parts) total += p.size();
  result.reserve(total);
  for (auto& p : parts) {
    for (auto& v : p) result.push_back(std::move(v));
  }
  return result;
}

}  // namespace wordloom

#endif  // WORDLOOM_SRC_PARALLEL_H_
