// The German phonetic distance from a few typed words to every word of the
// German word list, as a search over the dictionary measures it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "testsupport/wordsource.h"
#include "wordloom/src/fuzzy.h"
#include "wordloom/src/stringx.h"

namespace {

using wordloom::FuzzAlgos;
using wordloom::Stringx;

const std::vector<Stringx>& german_words() {
  static const auto* words = [] {
    std::vector<std::string> text = testsupport::read_word_file("/usr/share/dict/ngerman");
    if (text.empty()) text = testsupport::words_for_bench("/usr/share/dict/ngerman", 100000);
    auto* out = new std::vector<Stringx>();
    for (const std::string& w : text) {
      Stringx x = Stringx::from(w);
      if (!x.empty()) out->push_back(std::move(x));
    }
    return out;
  }();
  return *words;
}

const char* const kTyped[] = {"Strasse", "filosofie", "kwelle", "schtein", "richtich", "a"};

// One pass over the whole list per iteration; items are list words.
void BM_DistanceOverGermanList(benchmark::State& state) {
  const FuzzAlgos de = FuzzAlgos::De;
  const Stringx typed = de.prep_userword(kTyped[state.range(0)]);
  const auto& words = german_words();
  std::size_t matches = 0;
  for (auto _ : state) {
    for (const Stringx& w : words) {
      if (de.distance(typed, w)) ++matches;
    }
  }
  state.SetLabel(kTyped[state.range(0)]);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
  state.counters["matches"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DistanceOverGermanList)->DenseRange(0, std::size(kTyped) - 1)->Unit(benchmark::kMillisecond);

// A comparison that matches all the way: one step per letter.
void BM_DistanceMatchingWord(benchmark::State& state) {
  const FuzzAlgos de = FuzzAlgos::De;
  const Stringx typed = de.prep_userword("Donaudampfschiffahrt");
  const Stringx word = Stringx::from("Donaudampfschifffahrt");
  for (auto _ : state) benchmark::DoNotOptimize(de.distance(typed, word));
}
BENCHMARK(BM_DistanceMatchingWord);

void BM_PrepUserword(benchmark::State& state) {
  const FuzzAlgos de = FuzzAlgos::De;
  for (auto _ : state) benchmark::DoNotOptimize(de.prep_userword("Straßenbahnhaltestelle"));
}
BENCHMARK(BM_PrepUserword);

}  // namespace
