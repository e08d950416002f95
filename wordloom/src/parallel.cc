#include "wordloom/src/parallel.h"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace wordloom {
namespace {

// One arena for the whole process, created on first use (thread-safe static
// initialisation) and never destroyed, so that no engine's lifetime decides
// when the workers go away.
tbb::task_arena& shared_arena() {
  static tbb::task_arena* arena = new tbb::task_arena();
  return *arena;
}

}  // namespace

void run_chunks_on_pool(std::size_t chunks, const std::function<void(std::size_t)>& body) {
  shared_arena().execute([&] {
    tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t c) { body(c); });
  });
}

}  // namespace wordloom
