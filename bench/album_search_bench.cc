// The phonetic search over a single's word list: one thread against the
// shared worker pool, and the list length where the pool starts to pay.
//
//   build/bench/album_search_bench --benchmark_min_time=0.3
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include "testsupport/wordsource.h"
#include "wordloom/src/album.h"

namespace {

using wordloom::Album;
using wordloom::Stringx;
using wordloom::Word;
using wordloom::Wordlist;
using wordloom::WpCustom;

constexpr std::size_t kOneThread = std::numeric_limits<std::size_t>::max();

// The words of the English list, then the German one, up to `n` distinct
// words (synthetic ones only if both are missing).
const Wordlist<WpCustom>& single_of(std::size_t n) {
  static std::map<std::size_t, Wordlist<WpCustom>>* lists = new std::map<std::size_t, Wordlist<WpCustom>>();
  auto it = lists->find(n);
  if (it != lists->end()) return it->second;
  std::vector<std::string> words = testsupport::read_word_file("/usr/share/dict/american-english");
  for (const std::string& w : testsupport::read_word_file("/usr/share/dict/ngerman")) {
    words.push_back(w);
  }
  Wordlist<WpCustom> list;
  for (const std::string& w : words) {
    if (list.size() >= n) break;
    list.add(w);
  }
  for (const std::string& w : testsupport::synthetic_words(n, 11)) {
    if (list.size() >= n) break;
    list.add(w);
  }
  return lists->emplace(n, std::move(list)).first->second;
}

const char* const kTyped[] = {"hous", "teh", "beautifull", "schul"};

void search(benchmark::State& state, std::size_t grain) {
  const Album swedish;  // the empty album searches with the Swedish rules
  const auto& list = single_of(static_cast<std::size_t>(state.range(0)));
  std::size_t i = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    const auto c = swedish.fuzzy_search(list, kTyped[i++ % std::size(kTyped)], grain);
    found += c.size();
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["words"] = static_cast<double>(list.size());
  state.counters["matches/search"] =
      benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}

void BM_SingleFuzzyOneThread(benchmark::State& state) { search(state, kOneThread); }
void BM_SingleFuzzyPool(benchmark::State& state) { search(state, Album::kFuzzyGrain); }
// Every list on the pool, split in 8 chunks or chunks of 256 words, whichever
// is larger: where the pool stops being slower than one thread.
void BM_SingleFuzzyPoolSmall(benchmark::State& state) {
  search(state, std::max<std::size_t>(256, static_cast<std::size_t>(state.range(0)) / 8));
}

BENCHMARK(BM_SingleFuzzyOneThread)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleFuzzyPool)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleFuzzyOneThread)->Arg(300)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SingleFuzzyPoolSmall)->Arg(300)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
