// English phonetic distance of a few typed words against every word of the
// American English word list (about 100 000 words): the work of one
// dictionary-wide phonetic search per keystroke, without the search's pruning.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "testsupport/wordsource.h"
#include "wordloom/src/encoder.h"
#include "wordloom/src/fuzzy.h"

namespace {

using wordloom::FuzzAlgos;
using wordloom::Stringx;

const std::vector<Stringx>& words() {
  static const auto* w = [] {
    auto* out = new std::vector<Stringx>();
    for (const std::string& s :
         testsupport::words_for_bench("/usr/share/dict/american-english", 100000)) {
      out->push_back(wordloom::Encoder::encode(s));
    }
    return out;
  }();
  return *w;
}

const char* const kTyped[] = {"fone", "nolij", "recieve", "fizzix", "th", "beautiful"};

void BM_EnDistanceAllWords(benchmark::State& state) {
  const FuzzAlgos en(FuzzAlgos::En);
  const Stringx typed = en.prep_userword(kTyped[state.range(0)]);
  const auto& list = words();
  std::size_t matches = 0;
  for (auto _ : state) {
    for (const Stringx& w : list) {
      if (en.distance(typed, w)) ++matches;
    }
  }
  benchmark::DoNotOptimize(matches);
  state.SetLabel(kTyped[state.range(0)]);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_EnDistanceAllWords)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// One comparison that walks to the end of both words through equal letters,
// the commonest step.
void BM_EnDistanceEqualWord(benchmark::State& state) {
  const FuzzAlgos en(FuzzAlgos::En);
  const Stringx typed = en.prep_userword("internationalization");
  const Stringx word = wordloom::Encoder::encode("internationalization");
  for (auto _ : state) benchmark::DoNotOptimize(en.distance(typed, word));
}
BENCHMARK(BM_EnDistanceEqualWord);

}  // namespace
