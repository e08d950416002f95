// Word comparison and sorted word-list searches over 100 000 words.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "testsupport/wordsource.h"
#include "wordloom/src/stringx.h"
#include "wordloom/src/wordlist.h"

namespace {

using wordloom::Stringx;

constexpr std::size_t kWords = 100000;

// Built on the first call and never freed, so later benchmarks share one list of up to kWords
// words read from the dictionary file.
const wordloom::Wordlist<wordloom::WpCustom>& list() {
  static const auto* l = [] {
    auto* out = new wordloom::Wordlist<wordloom::WpCustom>();
    for (const std::string& w :
         testsupport::words_for_bench("/usr/share/dict/american-english", kWords)) {
      out->add(w);
    }
    return out;
  }();
  return *l;
}

// With 100 000 words the step is 100, giving about 1000 probe texts spread evenly over the list's
// stored order.
std::vector<std::string> probes() {
  std::vector<std::string> out;
  const auto& words = list().words();
  for (std::size_t i = 0; i < words.size(); i += words.size() / 1000) {
    out.push_back(words[i].wordx.to_text());
  }
  return out;
}

void BM_StringxCmp(benchmark::State& state) {
  const auto& words = list().words();
  std::size_t i = 0;
  for (auto _ : state) {
    // Compares each word with its neighbour; wrapping at size - 1 keeps i + 1 inside the list.
    benchmark::DoNotOptimize(Stringx::cmp(words[i].wordx, words[i + 1].wordx));
    i = (i + 1) % (words.size() - 1);
  }
}
BENCHMARK(BM_StringxCmp);

void BM_StartsWithStringx(benchmark::State& state) {
  const auto& words = list().words();
  const Stringx prefix = Stringx::from("con");
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(words[i].wordx.starts_with_stringx(prefix));
    i = (i + 1) % words.size();
  }
}
BENCHMARK(BM_StartsWithStringx);

// Each iteration builds a fresh list one add at a time; a single iteration is run because one
// build already takes long.
void BM_WordlistAdd100k(benchmark::State& state) {
  const auto words = testsupport::words_for_bench("/usr/share/dict/american-english", kWords);
  for (auto _ : state) {
    wordloom::Wordlist<wordloom::WpCustom> l;
    for (const std::string& w : words) l.add(w);
    benchmark::DoNotOptimize(l.size());
  }
}
BENCHMARK(BM_WordlistAdd100k)->Unit(benchmark::kMillisecond)->Iterations(1);

// Collects the words first and hands them over in one add_all call, for comparison with adding
// them one by one.
void BM_WordlistAddAll100k(benchmark::State& state) {
  const auto words = testsupport::words_for_bench("/usr/share/dict/american-english", kWords);
  for (auto _ : state) {
    std::vector<wordloom::Word<wordloom::WpCustom>> batch;
    for (const std::string& w : words) batch.push_back({Stringx::from(w), 0});
    wordloom::Wordlist<wordloom::WpCustom> l;
    l.add_all(std::move(batch));
    benchmark::DoNotOptimize(l.size());
  }
}
BENCHMARK(BM_WordlistAddAll100k)->Unit(benchmark::kMillisecond);

void BM_WordlistFindId(benchmark::State& state) {
  const auto p = probes();
  std::size_t i = 0;
  for (auto _ : state) {
    // Every probe came from the list itself, so each lookup is for a word that is present.
    benchmark::DoNotOptimize(list().find_id(p[i]));
    i = (i + 1) % p.size();
  }
}
BENCHMARK(BM_WordlistFindId);

void BM_WordlistContainsCompatible(benchmark::State& state) {
  const auto p = probes();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list().contains_compatible_word(p[i]));
    i = (i + 1) % p.size();
  }
}
BENCHMARK(BM_WordlistContainsCompatible);

void BM_WordlistStartsWith(benchmark::State& state) {
  // The prefixes are expected to match very different numbers of words; the size of each result is
  // what is kept.
  const Stringx prefixes[] = {Stringx::from("con"), Stringx::from("pre"), Stringx::from("z"),
                              Stringx::from("quilt")};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list().starts_with_stringx(prefixes[i]).size());
    i = (i + 1) % std::size(prefixes);
  }
}
BENCHMARK(BM_WordlistStartsWith);

}  // namespace
