#include "wordloom/src/parallel.h"

#include <pthread.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>

namespace wordloom {
namespace {

// One arena for the whole process, created on first use (thread-safe static
// initialisation) and never destroyed, so that no engine's lifetime decides
// when the workers go away.
tbb::task_arena& shared_arena() {
  static tbb::task_arena* arena = new tbb::task_arena();
  return *arena;
}

// Set in a child of fork(). The child has only the thread that called fork:
// the pool's workers stay in the parent, but oneTBB's scheduler state comes
// over as it was at the fork, workers counted and tasks in flight included.
// A parallel_for in the child can then wait for ever for a worker that does
// not exist, so once the flag is set the arena is never entered again. A
// grandchild inherits the flag (and sets it again).
std::atomic<bool> forked_child{false};

void note_forked_child() { forked_child.store(true, std::memory_order_relaxed); }

// Registered when the library is loaded, before any thread of it can exist,
// so that every fork after it, whether or not the arena was made by then,
// leaves a child that runs its searches on the calling thread.
[[maybe_unused]] const int atfork_registered = ::pthread_atfork(nullptr, nullptr, &note_forked_child);

}  // namespace

void run_chunks_on_pool(std::size_t chunks, const std::function<void(std::size_t)>& body) {
  if (forked_child.load(std::memory_order_relaxed)) {
    // In order, on this thread; an exception leaves the loop for the caller.
    for (std::size_t c = 0; c < chunks; ++c) body(c);
    return;
  }
  shared_arena().execute([&] {
    tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t c) { body(c); });
  });
}

}  // namespace wordloom
