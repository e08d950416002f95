// Engines side by side, as on a server with one engine per user: each of
// `threads` threads owns an engine on the sample English model and calls
// zeph_predict for every keystroke of a fixed text. Run once with the shared
// worker pool as it is and once with the whole process limited to one
// thread of parallelism, which a host can set with oneTBB's global_control.
//
//   build/bench/engines_bench
//
// Counter: calls per second over all threads; compare each row with the
// row of one thread in the same mode.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/sample_model.h"
#include "testsupport/wordsource.h"
#include "zeph/include/zeph.h"

namespace {

constexpr char kText[] =
    "I recieve letters from friends who ask whether we regret leaving the city. The answer is "
    "definately no. It is a seperate kind of life, slower and quieter, and I beleive it suits us.";

// The sample English model, or nothing when its word list or its fortune
// files are missing.
const testsupport::Bytes& model() {
  static const auto* bytes = [] {
    const std::vector<std::string> texts = testsupport::read_fortunes(testsupport::kFortuneFolder);
    if (texts.empty()) return new testsupport::Bytes();
    return new testsupport::Bytes(testsupport::sample_english_model(
        testsupport::read_word_file(testsupport::kAmericanEnglishWords), texts));
  }();
  return *bytes;
}

Zeph* loaded_engine() {
  Zeph* z = zeph_new();
  const testsupport::Bytes& b = model();
  if (zeph_load_language_from_buf(z, b.data(), b.size()) != 0) std::abort();
  return z;
}

// Every keystroke of kText `rounds` times.
void type_text(Zeph* z, int rounds) {
  ZephPredictOptions options{};
  options.autocorrect = 1;
  options.variant = 2;
  options.max_candidates = 10;
  const std::string text = kText;
  std::string prefix;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t n = 1; n <= text.size(); ++n) {
      prefix.assign(text, 0, n);
      ZephPredictResult* r = zeph_predict(z, &options, prefix.c_str());
      benchmark::DoNotOptimize(r->count);
      zeph_predict_result_free(r);
    }
  }
}

// Arguments: number of threads, and 1 to limit the process to one thread of
// parallelism (0: the pool as it is). The engines are loaded before the
// clock starts; each thread types the text on its own engine.
void BM_EnginesSideBySide(benchmark::State& state) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  if (model().empty()) {
    state.SkipWithError((std::string("no word list at ") + testsupport::kAmericanEnglishWords +
                         " or no fortune files in " + testsupport::kFortuneFolder)
                            .c_str());
    return;
  }
  std::unique_ptr<tbb::global_control> limit;
  if (state.range(1) != 0) {
    limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
  }
  std::vector<Zeph*> engines;
  for (std::size_t t = 0; t < threads; ++t) engines.push_back(loaded_engine());
  constexpr int kRounds = 2;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> running;
    for (Zeph* z : engines) running.emplace_back(type_text, z, kRounds);
    for (std::thread& t : running) t.join();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  for (Zeph* z : engines) zeph_free(z);
  const double calls = static_cast<double>(state.iterations()) * static_cast<double>(threads) * kRounds *
                       static_cast<double>(sizeof kText - 1);
  state.counters["calls_per_s"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EnginesSideBySide)
    ->ArgsProduct({{1, 8}, {0, 1}})
    ->ArgNames({"threads", "one_thread_pool"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
