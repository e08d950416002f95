// A whole prediction after every keystroke of a fixed English text, as the
// main application asks for it while the user types.
//
// The model: the sample English model (testsupport/sample_model.h), every
// word of Debian's American English list in its dictionary, its frequencies
// and next-word lists counted from Debian's fortune files. The text has 300
// words, a few of them misspelt.
//
//   build/bench/predict_bench
//
// Counters: median and 99th percentile of one zeph_predict call per
// keystroke, in microseconds, and the share of the calls' time that the
// dictionary's phonetic search alone takes for the same typed words.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/langdata.h"
#include "testsupport/sample_model.h"
#include "testsupport/wordsource.h"
#include "wordloom/src/wordzest.h"
#include "zeph/include/zeph.h"
#include "zeph/src/capi.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kText[] =
    "When we moved to the coast last spring, I did not expect the house to need so much work. "
    "The roof leaked whenever it rained, the kitchen floor was uneven, and the garden had been "
    "left alone for years. My sister came to help for a few weeks, and together we made a list "
    "of everything that had to be done before the winter. We started with the roof, because "
    "nothing else would matter if the water kept coming in. A local builder gave us a fair "
    "price and promised to finish within a month. He was true to his word, and by the end of "
    "June the house was dry again. Then we turned to the kitchen. We wanted to keep the old "
    "wooden cupboards, so we cleaned them, painted them a pale green and put new handles on "
    "every door. The floor was harder. We had to lift the boards one by one, level the ground "
    "beneath them and lay them down again. It took us three weekends and more patience than I "
    "thought we had. The garden was the part I enjoyed most. We cut back the hedges, pulled "
    "out the weeds and planted vegetables in the sunny corner near the wall. By September we "
    "could pick our own beans, tomatoes and potatoes, and the neighbours began to stop at the "
    "gate to talk about what we had grown. I recieve letters from friends who ask whether we "
    "regret leaving the city. The answer is definately no. It is a seperate kind of life, "
    "slower and quieter, and I beleive it suits us better than anything we had before. "
    "Something wierd occured last week, though: a fox walked into the kitchen, looked at us "
    "for a moment and walked out again as if it owned the place.";

// The model's bytes, built once: the sample English model on Debian's
// American English list and fortune files, or on made-up words (which the
// fortunes hardly hold) when the list is not installed, and without counts
// when the fortunes are not.
const testsupport::Bytes& model() {
  static const auto* bytes = [] {
    std::vector<std::string> words = testsupport::read_word_file(testsupport::kAmericanEnglishWords);
    if (words.empty()) words = testsupport::synthetic_words(100000);
    return new testsupport::Bytes(
        testsupport::sample_english_model(words, testsupport::read_fortunes(testsupport::kFortuneFolder)));
  }();
  return *bytes;
}

Zeph* engine() {
  static Zeph* z = [] {
    Zeph* e = zeph_new();
    const testsupport::Bytes& b = model();
    if (zeph_load_language_from_buf(e, b.data(), b.size()) != 0) std::abort();
    return e;
  }();
  return z;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_PredictEveryKeystroke(benchmark::State& state) {
  Zeph* z = engine();
  const std::string text = kText;
  ZephPredictOptions options{};
  options.autocorrect = 1;
  options.variant = 2;
  options.max_candidates = 10;
  const wordloom::WordzestQuery query{options.variant, options.filter, 0, 0, 0};
  const wordloom::Album& album = z->engine.album();

  std::vector<double> call_us;
  double total_us = 0;
  double phonetic_us = 0;
  std::string prefix;
  for (auto _ : state) {
    for (std::size_t n = 1; n <= text.size(); ++n) {
      prefix.assign(text, 0, n);
      const Clock::time_point t0 = Clock::now();
      ZephPredictResult* r = zeph_predict(z, &options, prefix.c_str());
      const Clock::time_point t1 = Clock::now();
      benchmark::DoNotOptimize(r->count);
      zeph_predict_result_free(r);
      call_us.push_back(micros(t1 - t0));
      total_us += micros(t1 - t0);

      // The dictionary's phonetic search alone, for the same typed word.
      state.PauseTiming();
      const wordloom::Token typed = album.tokenize(prefix).last_word();
      if (typed.char_count() >= 2) {
        const Clock::time_point f0 = Clock::now();
        const auto matches = album.wp2z()->fuzzy_search(typed.deref(), query, album.language());
        const Clock::time_point f1 = Clock::now();
        benchmark::DoNotOptimize(matches.data());
        phonetic_us += micros(f1 - f0);
      }
      state.ResumeTiming();
    }
  }
  state.counters["keystrokes"] = static_cast<double>(text.size());
  state.counters["median_us"] = percentile(call_us, 0.5);
  state.counters["p99_us"] = percentile(call_us, 0.99);
  state.counters["mean_us"] = total_us / static_cast<double>(call_us.size());
  state.counters["phonetic_share"] = total_us > 0 ? phonetic_us / total_us : 0;
}
BENCHMARK(BM_PredictEveryKeystroke)->Unit(benchmark::kMillisecond)->Iterations(1);

// One prediction for a short typed word in the middle of the text: the
// typical keystroke, measured on its own.
void BM_PredictOneKeystroke(benchmark::State& state) {
  Zeph* z = engine();
  ZephPredictOptions options{};
  options.autocorrect = 1;
  options.variant = 2;
  options.max_candidates = 10;
  const char* const texts[] = {"The roof leaked whenever it ra", "I recieve letters from fr",
                               "It is a seperate ki", "the neighbours began to st"};
  std::size_t i = 0;
  for (auto _ : state) {
    ZephPredictResult* r = zeph_predict(z, &options, texts[i++ % std::size(texts)]);
    benchmark::DoNotOptimize(r->count);
    zeph_predict_result_free(r);
  }
}
BENCHMARK(BM_PredictOneKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
