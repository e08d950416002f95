// zeph_unknown_words over whole texts, against a dictionary of 100 000 words
// (the first 100 000 lines of Debian's wamerican; made-up words when it is
// missing).
//
// The texts are made up from the dictionary's own words, drawn with Zipf's
// law (rank r weighs 1/r) over a fixed shuffle of the list, in sentences of 6
// to 20 words with a capital at the start, some commas, full stops, question
// and exclamation marks, now and then a year or an e-mail address; a share of
// the words has two neighbouring letters swapped, as a misspelling.
//
// Counters: MB/s is the throughput over the text; unknown is the number of
// words listed; peak_heap_growth is the largest amount of heap memory (C++
// allocations, counted below) that one call held at once beyond what was
// live before it, result included. It stays flat as the text grows: the text
// is never held as a list of tokens.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "testsupport/langdata.h"
#include "testsupport/wordsource.h"
#include "testsupport/wordzest_builder.h"
#include "zeph/include/zeph.h"

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void count_alloc(std::size_t n) {
  const std::size_t now = g_live.fetch_add(n, std::memory_order_relaxed) + n;
  std::size_t prev = g_peak.load(std::memory_order_relaxed);
  while (now > prev && !g_peak.compare_exchange_weak(prev, now, std::memory_order_relaxed)) {
  }
}

}  // namespace

// Counting replacements of the global allocation functions; each block counts
// with the size that glibc's malloc_usable_size reports for it, at new and at
// delete alike. GCC cannot see that they pair with each other and warns
// about malloc/free behind new/delete.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  count_alloc(malloc_usable_size(p));
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

namespace {

constexpr std::size_t kWords = 100000;
constexpr std::size_t kMB = 1 << 20;

const std::vector<std::string>& words() {
  static const auto* w = new std::vector<std::string>(
      testsupport::words_for_bench("/usr/share/dict/american-english", kWords));
  return *w;
}

// An English model whose dictionary holds the 100 000 words.
Zeph* engine() {
  static Zeph* z = [] {
    testsupport::AlbumSpec s;
    s.date = "2025-03-01T12:00:00Z";
    s.language = 1;
    const std::vector<std::uint8_t> blob = testsupport::build_wordzest_blob(words());
    s.wp2z = testsupport::DictionarySpec{std::string(blob.begin(), blob.end()), words().size()};
    const testsupport::Bytes data = testsupport::album_bytes(s);
    Zeph* e = zeph_new();
    if (zeph_load_language_from_buf(e, data.data(), data.size()) != 0) std::abort();
    return e;
  }();
  return z;
}

// A made-up English text of at least `bytes` bytes in which about `misspelt`
// of the words have two letters swapped; with `misspelt` 0 it holds known
// words, years and punctuation only (no e-mail addresses).
std::string make_text(std::size_t bytes, double misspelt, std::uint32_t seed) {
  const std::vector<std::string>& list = words();
  std::mt19937 rng(seed);
  std::vector<std::size_t> order(list.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  std::vector<double> weight(order.size());
  for (std::size_t r = 0; r < weight.size(); ++r) weight[r] = 1.0 / static_cast<double>(r + 1);
  std::discrete_distribution<std::size_t> rank(weight.begin(), weight.end());
  std::uniform_real_distribution<double> coin(0.0, 1.0);
  std::uniform_int_distribution<int> sentence_length(6, 20);

  std::string text;
  text.reserve(bytes + 64);
  while (text.size() < bytes) {
    const int n = sentence_length(rng);
    for (int i = 0; i < n; ++i) {
      std::string w;
      const double extra = coin(rng);
      if (extra < 0.002) {
        w = std::to_string(1900 + static_cast<int>(rng() % 125));
      } else if (extra < 0.0025 && misspelt > 0) {
        w = list[order[rank(rng)]] + "@example.com";
      } else {
        w = list[order[rank(rng)]];
        if (coin(rng) < misspelt && w.size() >= 4) {
          // Two ASCII letters only, so the text stays valid UTF-8.
          const std::size_t at = 1 + rng() % (w.size() - 2);
          const auto ascii = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
          if (ascii(w[at]) && ascii(w[at + 1])) std::swap(w[at], w[at + 1]);
        }
      }
      // A sentence starts with a capital; words with capitals of their own
      // (iPhone, d'Estaing) stay as they are, since their entries admit no
      // other spelling.
      if (i == 0 && std::all_of(w.begin(), w.end(), [](char c) { return c < 'A' || c > 'Z'; }) &&
          w[0] >= 'a' && w[0] <= 'z') {
        w[0] = static_cast<char>(w[0] - 'a' + 'A');
      }
      text += w;
      if (i + 1 < n) {
        text += coin(rng) < 0.08 ? ", " : " ";
      }
    }
    const double end = coin(rng);
    text += end < 0.9 ? ". " : end < 0.95 ? "? " : "! ";
    if (coin(rng) < 0.1) text += "\n\n";
  }
  return text;
}

void run(benchmark::State& state, const std::string& text) {
  Zeph* z = engine();
  const ZephLookupOptions options{0, 0};
  std::size_t unknown = 0;
  std::size_t peak_growth = 0;
  for (auto _ : state) {
    const std::size_t before = g_live.load(std::memory_order_relaxed);
    g_peak.store(before, std::memory_order_relaxed);
    char* result = zeph_unknown_words(z, text.c_str(), options);
    if (result == nullptr) {
      state.SkipWithError("zeph_unknown_words gave NULL");
      return;
    }
    // The result is handed out as a malloc'ed copy, which the counter does
    // not see; it is held at the same time as the engine's own text.
    const std::size_t result_bytes = std::strlen(result) + 1;
    peak_growth = std::max(peak_growth, g_peak.load(std::memory_order_relaxed) - before + result_bytes);
    unknown = result_bytes == 1 ? 0 : 1 + static_cast<std::size_t>(std::count(result, result + result_bytes, '\n'));
    zeph_free_string(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["text_MB"] = static_cast<double>(text.size()) / kMB;
  state.counters["unknown"] = static_cast<double>(unknown);
  state.counters["peak_heap_growth"] =
      benchmark::Counter(static_cast<double>(peak_growth), benchmark::Counter::kDefaults,
                         benchmark::Counter::kIs1024);
}

// 1 MB of English with 2 % misspelt words.
void BM_UnknownWords1MB(benchmark::State& state) {
  static const std::string text = make_text(kMB, 0.02, 42);
  run(state, text);
}
BENCHMARK(BM_UnknownWords1MB)->Unit(benchmark::kMillisecond);

// Several megabytes of known words only (the result is empty) and with 2 %
// misspelt words: the memory held stays that of one chunk's tokens plus the
// words listed, whatever the length of the text.
void BM_UnknownWordsKnownOnly(benchmark::State& state) {
  const std::string text = make_text(static_cast<std::size_t>(state.range(0)) * kMB, 0.0, 7);
  run(state, text);
}
BENCHMARK(BM_UnknownWordsKnownOnly)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_UnknownWordsMisspelt(benchmark::State& state) {
  const std::string text = make_text(static_cast<std::size_t>(state.range(0)) * kMB, 0.02, 9);
  run(state, text);
}
BENCHMARK(BM_UnknownWordsMisspelt)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
