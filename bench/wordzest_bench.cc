// The compressed dictionary over a real word list (Debian's wamerican, about
// 100 000 words; made-up words when it is missing): the phonetic search that
// runs on every keystroke, positioning and lookups.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "testsupport/wordsource.h"
#include "testsupport/wordzest_builder.h"
#include "wordloom/src/encoder.h"
#include "wordloom/src/fuzzer/state.h"
#include "wordloom/src/wordzest.h"

namespace {

using wordloom::Wordzest;
using wordloom::WordzestQuery;

std::vector<testsupport::ZestEntry> entries() {
  std::vector<testsupport::ZestEntry> out;
  std::uint32_t i = 0;
  std::vector<std::string> words = testsupport::read_word_file("/usr/share/dict/american-english");
  if (words.empty()) words = testsupport::synthetic_words(100000);
  for (const std::string& w : words) {
    if (!wordloom::Encoder::try_encode(w)) continue;
    // Spread levels and variant bits as real data has them.
    out.push_back(testsupport::ZestEntry{w, (i % 4) | (i % 7 == 0 ? 0x40u : 0u)});
    ++i;
  }
  return out;
}

const Wordzest& dict() {
  static const Wordzest* z = new Wordzest(testsupport::build_wordzest(entries()));
  return *z;
}

// Typed words of two to four letters, as at the start of a word, and long
// misspelt ones.
const std::vector<std::string> kShortTyped = {"th", "wo", "hous", "teh", "sch", "qu"};
const std::vector<std::string> kLongTyped = {"accomodation", "unbelievabel", "pronounciation",
                                             "neccessarily", "responsability", "definately"};

// A rule set shaped like the real ones: equal letters are free, a slip to a
// neighbouring key costs 2, any other letter for a letter 8, a doubled letter
// in either word may be skipped for 1; nothing at the end of a word.
std::optional<wordloom::fuzzer::RuleMatch> bench_rules(const wordloom::fuzzer::State& s) {
  using wordloom::fuzzer::RuleMatch;
  namespace f = wordloom::fuzzer;
  const auto b = s.get_bytes();
  const std::uint8_t t = b[f::T0];
  const std::uint8_t w = b[f::W0];
  if (t == 0 || w == 0) return std::nullopt;
  if (t == w) return RuleMatch{1, 1, 0, "=same character"};
  if (t == b[f::Tm1]) return RuleMatch{1, 0, 1, "typed doubled"};
  if (w == b[f::Wm1]) return RuleMatch{0, 1, 1, "word doubled"};
  if (f::keys_are_neighbors(t, w)) return RuleMatch{1, 1, 2, "~keyslip"};
  return RuleMatch{1, 1, 8, "X: other letter"};
}

void fuzzy_search(benchmark::State& state, const std::vector<std::string>& typed) {
  const Wordzest& z = dict();
  const WordzestQuery q{0, 0, 0, 0, 0};
  std::size_t i = 0;
  std::size_t matches = 0;
  for (auto _ : state) {
    const auto found = z.fuzzy_search(typed[i], q, 0);
    matches += found.size();
    benchmark::DoNotOptimize(found.data());
    i = (i + 1) % typed.size();
  }
  state.counters["matches/search"] =
      static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.counters["entries/s"] = benchmark::Counter(
      static_cast<double>(z.nwords() * state.iterations()), benchmark::Counter::kIsRate);
}

void fuzzy_search_bench_rules(benchmark::State& state, const std::vector<std::string>& typed) {
  const Wordzest& z = dict();
  const WordzestQuery q{0, 0, 0, 0, 0};
  std::vector<std::string> prepared;
  for (const auto& t : typed) prepared.push_back(wordloom::Encoder::encode(t).str());
  std::size_t i = 0;
  std::size_t matches = 0;
  for (auto _ : state) {
    const auto found = z.fuzzy_search_prepared(prepared[i], &bench_rules, q);
    matches += found.size();
    benchmark::DoNotOptimize(found.data());
    i = (i + 1) % prepared.size();
  }
  state.counters["matches/search"] =
      static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.counters["entries/s"] = benchmark::Counter(
      static_cast<double>(z.nwords() * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FuzzySearchShort(benchmark::State& state) { fuzzy_search(state, kShortTyped); }
void BM_FuzzySearchLong(benchmark::State& state) { fuzzy_search(state, kLongTyped); }
void BM_FuzzySearchShortBenchRules(benchmark::State& state) {
  fuzzy_search_bench_rules(state, kShortTyped);
}
void BM_FuzzySearchLongBenchRules(benchmark::State& state) {
  fuzzy_search_bench_rules(state, kLongTyped);
}
BENCHMARK(BM_FuzzySearchShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzySearchLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzySearchShortBenchRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzySearchLongBenchRules)->Unit(benchmark::kMillisecond);

// The same search over Debian's Swedish list (wswedish, ISO-8859-1 lines) with
// the Swedish rules (language byte 0), one keystroke per iteration: each
// prefix of each typed word, as the user types it.
const Wordzest& swedish_dict() {
  static const Wordzest* z = [] {
    std::vector<testsupport::ZestEntry> out;
    std::vector<std::string> words = testsupport::read_word_file("/usr/share/dict/svenska");
    if (words.empty()) words = testsupport::synthetic_words(120000);
    std::uint32_t i = 0;
    for (const std::string& w : words) {
      out.push_back(testsupport::ZestEntry{wordloom::Encoder::decode(w), (i % 4)});
      ++i;
    }
    return new Wordzest(testsupport::build_wordzest(std::move(out)));
  }();
  return *z;
}

std::vector<std::string> swedish_keystrokes(const std::vector<std::string>& typed) {
  std::vector<std::string> out;
  for (const std::string& t : typed) {
    for (std::size_t n = 1; n <= t.size(); ++n) {
      if ((static_cast<unsigned char>(t[n - 1]) & 0xC0) == 0x80) continue;  // mid-character
      if (n < t.size() && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) continue;
      out.push_back(t.substr(0, n));
    }
  }
  return out;
}

void fuzzy_search_swedish(benchmark::State& state, const std::vector<std::string>& keys) {
  const Wordzest& z = swedish_dict();
  const WordzestQuery q{0, 0, 0, 0, 0};
  std::size_t i = 0;
  std::size_t matches = 0;
  for (auto _ : state) {
    const auto found = z.fuzzy_search(keys[i], q, 0);
    matches += found.size();
    benchmark::DoNotOptimize(found.data());
    i = (i + 1) % keys.size();
  }
  state.counters["matches/search"] =
      static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.counters["entries/s"] = benchmark::Counter(
      static_cast<double>(z.nwords() * state.iterations()), benchmark::Counter::kIsRate);
}

// Every keystroke of words spelt right and wrong.
void BM_FuzzySearchSwedishKeystrokes(benchmark::State& state) {
  static const auto keys = swedish_keystrokes({"sjukhus", "sukhus", "stjärna", "flicka",
                                               "akseptera", "hejsan", "jämför", "station",
                                               "kjol", "fotbol"});
  fuzzy_search_swedish(state, keys);
}
// Only the first two keystrokes, when most entries stay within the cost limit.
void BM_FuzzySearchSwedishShort(benchmark::State& state) {
  fuzzy_search_swedish(state, {"s", "sj", "h", "he", "f", "fl", "k", "kj"});
}
// Whole misspelt words.
void BM_FuzzySearchSwedishLong(benchmark::State& state) {
  fuzzy_search_swedish(state, {"sukhus", "akseptera", "stjerna", "fotbol", "sjukhuse", "excelent"});
}
BENCHMARK(BM_FuzzySearchSwedishKeystrokes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzySearchSwedishShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzySearchSwedishLong)->Unit(benchmark::kMillisecond);

// Every 97th entry's text, typed as a user would (UTF-8).
std::vector<std::string> probes() {
  std::vector<std::string> out;
  const Wordzest& z = dict();
  for (std::int32_t k = 0; k < static_cast<std::int32_t>(z.nwords()); k += 97) {
    out.push_back(z.getword(k).text());
  }
  return out;
}

void BM_GetwordPrefix(benchmark::State& state) {
  const Wordzest& z = dict();
  std::vector<std::string> p;
  for (const auto& t : probes()) p.push_back(wordloom::Encoder::encode(t).str());
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(z.getword_prefix(p[i]).k());
    i = (i + 1) % p.size();
  }
}
BENCHMARK(BM_GetwordPrefix);

void BM_Find(benchmark::State& state) {
  const Wordzest& z = dict();
  const auto p = probes();
  const WordzestQuery q{0, 0, 1, 0, 0};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(z.find(p[i], q).has_value());
    i = (i + 1) % p.size();
  }
}
BENCHMARK(BM_Find);

void BM_Contains(benchmark::State& state) {
  const Wordzest& z = dict();
  const auto p = probes();
  const WordzestQuery q{0, 0, 0, 0, 0};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(z.contains(p[i], q));
    i = (i + 1) % p.size();
  }
}
BENCHMARK(BM_Contains);

void BM_Getword(benchmark::State& state) {
  const Wordzest& z = dict();
  const auto n = static_cast<std::int32_t>(z.nwords());
  std::int32_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(z.getword(k).k());
    k = (k + 7919) % n;
  }
}
BENCHMARK(BM_Getword);

void BM_Init(benchmark::State& state) {
  const std::vector<std::uint8_t> blob = dict().blob();
  for (auto _ : state) {
    Wordzest z(blob);
    benchmark::DoNotOptimize(z.init().ok());
  }
  state.counters["bytes"] = static_cast<double>(blob.size());
}
BENCHMARK(BM_Init)->Unit(benchmark::kMillisecond);

}  // namespace
