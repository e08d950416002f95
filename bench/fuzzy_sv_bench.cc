// The Swedish phonetic distance over a whole Swedish word list, one typed
// prefix at a time: what a search without the dictionary's pruning would cost
// per keystroke. Uses Debian's wswedish list (/usr/share/dict/svenska) when it
// is installed, made-up words otherwise.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "testsupport/wordsource.h"
#include "wordloom/src/fuzzy.h"
#include "wordloom/src/stringx.h"

namespace {

using wordloom::FuzzAlgos;
using wordloom::Stringx;

const std::vector<Stringx>& swedish_words() {
  static const auto* words = [] {
    auto* out = new std::vector<Stringx>();
    // Debian's Swedish list is ISO-8859-1 already: its lines are word bytes.
    std::vector<std::string> lines = testsupport::read_word_file("/usr/share/dict/svenska");
    if (lines.empty()) lines = testsupport::synthetic_words(120000);
    for (std::string& line : lines) out->emplace_back(std::move(line));
    return out;
  }();
  return *words;
}

// Typed words, spelt right and wrong; every prefix of each is one keystroke.
const std::vector<std::string>& keystrokes() {
  static const auto* out = [] {
    auto* k = new std::vector<std::string>();
    for (const char* typed : {"sjukhus", "sukhus", "stjärna", "flicka", "akseptera", "hejsan",
                              "jämför", "station", "kjol", "fotbol"}) {
      const std::string t(typed);
      for (std::size_t n = 1; n <= t.size(); ++n) {
        if ((static_cast<unsigned char>(t[n - 1]) & 0xC0) == 0x80) continue;  // mid-character
        k->push_back(t.substr(0, n));
      }
    }
    return k;
  }();
  return *out;
}

// One iteration is one keystroke: prepare the typed prefix, then measure it
// against every list word.
void BM_SvDistanceWholeList(benchmark::State& state) {
  const FuzzAlgos sv(FuzzAlgos::Sv);
  const auto& words = swedish_words();
  const auto& keys = keystrokes();
  std::size_t i = 0;
  std::size_t matches = 0;
  for (auto _ : state) {
    const Stringx typed = sv.prep_userword(keys[i]);
    for (const Stringx& w : words) matches += sv.distance(typed, w).has_value();
    i = (i + 1) % keys.size();
  }
  benchmark::DoNotOptimize(matches);
  state.counters["words"] = static_cast<double>(words.size());
  state.counters["comparisons/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * words.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SvDistanceWholeList)->Unit(benchmark::kMillisecond);

// A single comparison of a prepared typed word with list words of every kind.
void BM_SvDistanceOne(benchmark::State& state) {
  const FuzzAlgos sv(FuzzAlgos::Sv);
  const auto& words = swedish_words();
  const Stringx typed = sv.prep_userword("sjukhus");
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sv.distance(typed, words[i]));
    i = (i + 1) % words.size();
  }
}
BENCHMARK(BM_SvDistanceOne);

void BM_SvPrepare(benchmark::State& state) {
  const FuzzAlgos sv(FuzzAlgos::Sv);
  for (auto _ : state) benchmark::DoNotOptimize(sv.prep_userword("Stjärnhimlen"));
}
BENCHMARK(BM_SvPrepare);

}  // namespace
