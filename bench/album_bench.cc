// Loading language data: a realistic model in each form, and buffers that
// declare huge counts (which must fail fast, without a large allocation).
//
// Counters: bytes_allocated is the heap requested per load (all allocations
// added up), largest_block the biggest single allocation.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "testsupport/langdata.h"
#include "testsupport/wordsource.h"
#include "testsupport/wordzest_builder.h"
#include "wordloom/src/album.h"

namespace {

std::atomic<std::size_t> g_allocated{0};
std::atomic<std::size_t> g_largest{0};

}  // namespace

// Counting replacements of the global allocation functions. GCC cannot see
// that they pair with each other and warns about malloc/free behind new/delete.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_allocated.fetch_add(n, std::memory_order_relaxed);
  std::size_t prev = g_largest.load(std::memory_order_relaxed);
  while (n > prev && !g_largest.compare_exchange_weak(prev, n)) {
  }
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using testsupport::AlbumSpec;
using testsupport::Bytes;

constexpr std::size_t kWords = 100000;

AlbumSpec realistic(std::uint8_t version) {
  AlbumSpec s;
  s.version = version;
  s.date = "2025-03-01T12:00:00Z";
  s.language = 1;
  std::vector<std::string> words =
      testsupport::words_for_bench("/usr/share/dict/american-english", kWords);
  s.wp1 = testsupport::words_of(words, 5);
  s.wp2 = s.wp1;
  if (version == 8) s.idmap = words;
  const std::vector<std::uint8_t> blob = testsupport::build_wordzest_blob(words);
  s.wp2z = testsupport::DictionarySpec{std::string(blob.begin(), blob.end()), words.size()};
  // 20 000 rows of 5 trigram edges with 20 predictions each, and bigrams.
  for (std::uint16_t r = 0; r < 20000; ++r) {
    testsupport::NgramRowSpec row{r, {}};
    for (std::uint16_t k = 0; k < 5; ++k) {
      std::vector<std::uint16_t> ids;
      for (std::uint16_t i = 0; i < 20; ++i) ids.push_back(static_cast<std::uint16_t>(r + k + i));
      row.entries.push_back({static_cast<std::uint16_t>(r + k + 1), {2, ids, {}}});
    }
    s.ngrams.push_back(std::move(row));
  }
  testsupport::NgramRowSpec bigrams{0xFFFF, {}};
  for (std::uint16_t r = 0; r < 20000; ++r) {
    std::vector<std::uint16_t> ids;
    for (std::uint16_t i = 0; i < 50; ++i) ids.push_back(static_cast<std::uint16_t>(r * 3 + i));
    bigrams.entries.push_back({r, {2, ids, {}}});
  }
  s.ngrams.push_back(std::move(bigrams));
  return s;
}

void run_load(benchmark::State& state, const Bytes& bytes, bool expect_ok) {
  std::size_t allocated = 0;
  std::size_t largest = 0;
  for (auto _ : state) {
    g_allocated = 0;
    g_largest = 0;
    wordloom::Result<wordloom::Album> a = wordloom::Album::from_bytes(bytes);
    if (a.ok() != expect_ok) state.SkipWithError("unexpected load result");
    allocated = g_allocated;
    largest = g_largest;
    benchmark::DoNotOptimize(a);
  }
  state.counters["bytes_allocated"] = static_cast<double>(allocated);
  state.counters["largest_block"] = static_cast<double>(largest);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_LoadFormat8(benchmark::State& state) {
  static const Bytes b = testsupport::album_bytes(realistic(8));
  run_load(state, b, true);
}
BENCHMARK(BM_LoadFormat8)->Unit(benchmark::kMillisecond);

void BM_LoadFormat7(benchmark::State& state) {
  static const Bytes b = testsupport::album_bytes(realistic(7));
  run_load(state, b, true);
}
BENCHMARK(BM_LoadFormat7)->Unit(benchmark::kMillisecond);

void BM_LoadFormat8Sealed(benchmark::State& state) {
  static const Bytes b = testsupport::seal(testsupport::album_bytes(realistic(8)));
  run_load(state, b, true);
}
BENCHMARK(BM_LoadFormat8Sealed)->Unit(benchmark::kMillisecond);

const wordloom::Album& realistic_album() {
  static const wordloom::Album album = [] {
    wordloom::Result<wordloom::Album> a =
        wordloom::Album::from_bytes(testsupport::album_bytes(realistic(8)));
    return std::move(a).value();
  }();
  return album;
}

// A two-word context "w(i+1) w(i)" whose trigram and bigram lists exist, made
// of words of ASCII letters only (so that they tokenize as one word).
std::string ngram_context() {
  const auto& words = realistic_album().ngrams().idmap().words();
  const auto plain = [&](std::size_t i) {
    for (const char c : words[i].str()) {
      if ((c < 'a' || c > 'z') && (c < 'A' || c > 'Z')) return false;
    }
    return !words[i].empty();
  };
  std::size_t i = 100;
  while (!(plain(i) && plain(i + 1))) ++i;
  return words[i + 1].to_text() + " " + words[i].to_text() + " ";
}

// One keystroke's n-gram candidates with completions (at most 40): arg 0 a
// context with trigram and bigram lists and typed prefixes of 0 to 2 letters;
// arg 1 a sentence start, where completions of the empty prefix walk the
// whole first word list (a later word of higher rank may still enter).
void BM_NgramForSentence(benchmark::State& state) {
  const wordloom::Album& album = realistic_album();
  const std::string context = state.range(0) == 0 ? ngram_context() : "Done. ";
  const auto& words = album.ngrams().idmap().words();
  const std::string texts[] = {context, context + words[150].to_text().substr(0, 1),
                               context + words[150].to_text().substr(0, 2)};
  std::size_t i = 0;
  std::size_t found = 0;
  std::size_t hits = 0;
  for (auto _ : state) {
    const std::string& text = texts[i++ % 3];
    const wordloom::Sentence sentence = album.tokenize(text);
    const wordloom::CandidateSet set = album.ngram_for_sentence(sentence);
    found += set.size();
    for (const wordloom::Candidate& c : set.candidates()) hits += c.order > 0 ? 1 : 0;
    benchmark::DoNotOptimize(set);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["candidates"] = static_cast<double>(found) / n;
  state.counters["ngram_hits"] = static_cast<double>(hits) / n;
}
BENCHMARK(BM_NgramForSentence)->Arg(0)->Arg(1);

// The smallest buffer with its wp1 count set to 2^64 - 1.
void BM_HugeCountFailsFast(benchmark::State& state) {
  Bytes b = testsupport::album_bytes(AlbumSpec{});
  for (std::size_t i = 8; i < 16; ++i) b[i] = 0xFF;
  run_load(state, b, false);
}
BENCHMARK(BM_HugeCountFailsFast);

// A count that the remaining bytes could just hold, over 16 MiB of empty
// words, followed by nothing: the elements arrive, and the load fails at the
// end. Reservation stays at 1 MiB worth; the words themselves are real.
void BM_PlausibleCountFailsAtTheEnd(benchmark::State& state) {
  constexpr std::uint64_t kCount = (16u << 20) / 9;
  testsupport::ByteWriter w;
  w.u8(8).u8(0).u8(0).u32(0).u8(0).u64(kCount);
  for (std::uint64_t i = 0; i < kCount; ++i) w.u64(0).u8(0);
  run_load(state, w.data(), false);
}
BENCHMARK(BM_PlausibleCountFailsAtTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace
