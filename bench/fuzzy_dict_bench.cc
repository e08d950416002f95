// The dictionary's phonetic search per keystroke, over the full Debian word
// list of each language (wamerican, wngerman, wswedish; made-up words when
// a list is missing), for every prefix of two or more characters of the
// typed words of the fuzzy_*_bench programs.
//
// One iteration types every keystroke once and times each on its own; the
// counters give the median and 99th percentile per keystroke (ms), by mode:
//   0 Reference  the straightforward walk, every entry measured on its own
//   1 Caller     fuzzy_visit wholly on the calling thread
//   2 Pool       fuzzy_visit, blocks of entries on the worker pool
//   3 PoolHits   fuzzy_hits on the pool: the compact result, no entry decoded
// BM_Steps counts the rule steps evaluated per keystroke before and after
// (through a counting step, so the normal build counts nothing), and the
// index the search builds at load against the blob. The machine may be
// shared: run it several times (build/bench/fuzzy_dict_bench).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/wordsource.h"
#include "testsupport/wordzest_builder.h"
#include "wordloom/src/fuzzer/de.h"
#include "wordloom/src/fuzzer/dict_walk.h"
#include "wordloom/src/fuzzer/en.h"
#include "wordloom/src/fuzzer/sv.h"
#include "wordloom/src/fuzzy.h"
#include "wordloom/src/utf8.h"
#include "wordloom/src/wordzest.h"

namespace {

using wordloom::FuzzAlgos;
using wordloom::FuzzyThreads;
using wordloom::Wordzest;
using wordloom::WordzestQuery;
namespace fuzzer = wordloom::fuzzer;

struct Language {
  const char* name;
  const char* path;
  std::uint8_t byte;
  std::vector<std::string> typed;
  std::size_t synthetic;  // made-up words when the list is missing
};

const Language kLanguages[] = {
    {"en", "/usr/share/dict/american-english", 1,
     {"fone", "nolij", "recieve", "fizzix", "th", "beautiful", "wo", "hous", "teh", "sch", "qu",
      "accomodation", "unbelievabel", "pronounciation", "neccessarily", "responsability",
      "definately"},
     100000},
    {"de", "/usr/share/dict/ngerman", 3,
     {"Strasse", "filosofie", "kwelle", "schtein", "richtich", "Donaudampfschiffahrt"},
     350000},
    {"sv", "/usr/share/dict/svenska", 0,
     {"sjukhus", "sukhus", "stjärna", "flicka", "akseptera", "hejsan", "jämför", "station",
      "kjol", "fotbol"},
     120000},
};

struct Loaded {
  Wordzest dict;
  std::vector<std::string> keys;
};

const Loaded& loaded(std::size_t lang) {
  static Loaded* cache[std::size(kLanguages)] = {};
  if (cache[lang] == nullptr) {
    const Language& l = kLanguages[lang];
    std::vector<std::string> words = testsupport::read_dictionary_words(l.path);
    if (words.empty()) words = testsupport::synthetic_words(l.synthetic);
    std::vector<testsupport::ZestEntry> entries;
    std::uint32_t i = 0;
    for (std::string& w : words) entries.push_back({std::move(w), i++ % 4});  // levels as real data
    auto* out = new Loaded{testsupport::build_wordzest(std::move(entries)), {}};
    for (const std::string& t : l.typed) {
      std::size_t chars = 0;
      for (std::size_t pos = 0; pos < t.size();) {
        wordloom::utf8::next(t, pos);
        if (++chars >= 2) out->keys.push_back(t.substr(0, pos));
      }
    }
    cache[lang] = out;
  }
  return *cache[lang];
}

enum class Mode { Reference, Caller, Pool, PoolHits };

std::size_t search(const Loaded& l, std::uint8_t language, const std::string& key, Mode mode) {
  const WordzestQuery q{};
  if (mode == Mode::Reference) {
    const FuzzAlgos algos = FuzzAlgos::from_language(language);
    const wordloom::Stringx typed = algos.prep_userword(key);
    return l.dict.fuzzy_search_reference(typed.bytes(), algos.rules(), q).size();
  }
  if (mode == Mode::PoolHits) {
    const FuzzAlgos algos = FuzzAlgos::from_language(language);
    const wordloom::Stringx typed = algos.prep_userword(key);
    return l.dict.fuzzy_hits(typed.bytes(), algos.rules(), q).size();
  }
  std::size_t n = 0;
  l.dict.fuzzy_visit(
      key, q, language, [&n](const wordloom::WordzestWord&, std::uint64_t) { ++n; },
      mode == Mode::Pool ? FuzzyThreads::Pool : FuzzyThreads::Caller);
  return n;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[at];
}

void BM_Keystrokes(benchmark::State& state) {
  const auto lang = static_cast<std::size_t>(state.range(0));
  const auto mode = static_cast<Mode>(state.range(1));
  const Loaded& l = loaded(lang);
  std::vector<double> ms;
  std::size_t matches = 0;  // in one pass over the keystrokes
  for (auto _ : state) {
    std::size_t pass = 0;
    for (const std::string& key : l.keys) {
      const auto start = std::chrono::steady_clock::now();
      const std::size_t found = search(l, kLanguages[lang].byte, key, mode);
      const auto stop = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(found);
      pass += found;
      ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    matches = pass;
  }
  const char* const modes[] = {"reference", "caller", "pool", "pool hits"};
  state.SetLabel(std::string(kLanguages[lang].name) + " " + modes[state.range(1)] + ", " +
                 std::to_string(l.dict.nwords()) + " words, " + std::to_string(l.keys.size()) +
                 " keystrokes");
  state.counters["median_ms"] = percentile(ms, 0.5);
  state.counters["p99_ms"] = percentile(ms, 0.99);
  state.counters["mean_ms"] = [&] {
    double sum = 0;
    for (double x : ms) sum += x;
    return sum / static_cast<double>(ms.size());
  }();
  state.counters["matches/key"] =
      static_cast<double>(matches) / static_cast<double>(l.keys.size());
}
BENCHMARK(BM_Keystrokes)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}})
    ->ArgNames({"lang", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);

// Rule steps: the reference counted through a wrapper around the rules,
// the search by running its walk (the same code as the library's copies)
// with a counting step; the normal build counts nothing.
std::uint64_t g_steps = 0;
template <fuzzer::RuleSet kRules>
std::optional<fuzzer::RuleMatch> counted(const fuzzer::State& s) {
  ++g_steps;
  return kRules(s);
}

void BM_Steps(benchmark::State& state) {
  const auto lang = static_cast<std::size_t>(state.range(0));
  const Loaded& l = loaded(lang);
  const FuzzAlgos algos = FuzzAlgos::from_language(kLanguages[lang].byte);
  const fuzzer::RuleSet rules = algos.value() == FuzzAlgos::En   ? &counted<&fuzzer::en::match_rules>
                                : algos.value() == FuzzAlgos::De ? &counted<&fuzzer::de::match_rules>
                                                                 : &counted<&fuzzer::sv::match_rules>;
  const auto step = [&algos](const fuzzer::State& s, const std::array<std::uint8_t, 12>& window,
                             std::uint64_t& reads) {
    ++g_steps;
    if (algos.value() == FuzzAlgos::En) return fuzzer::en::match_window(window, reads);
    return algos.rules()(s);
  };
  // The query test of WordzestQuery{}: bit 0x8000 and the never-returned bits.
  const fuzzer::AttrFilter filter{0, 0, 0x18780, false};
  const fuzzer::DictView view = l.dict.search_view();
  std::uint64_t before = 0;
  std::uint64_t after = 0;
  for (auto _ : state) {
    before = after = 0;
    for (const std::string& key : l.keys) {
      const wordloom::Stringx typed = algos.prep_userword(key);
      g_steps = 0;
      const std::size_t want = l.dict.fuzzy_search_reference(typed.bytes(), rules, {}).size();
      before += g_steps;
      g_steps = 0;
      std::vector<fuzzer::DictHit> hits;
      fuzzer::walk_dictionary_range(view, typed.bytes(), filter, 0, view.nwords, hits, step);
      after += g_steps;
      if (hits.size() != want) state.SkipWithError("the counted walk differs from the reference");
    }
  }
  const auto keys = static_cast<double>(l.keys.size());
  state.SetLabel(kLanguages[lang].name);
  state.counters["steps/key_before"] = static_cast<double>(before) / keys;
  state.counters["steps/key_after"] = static_cast<double>(after) / keys;
  state.counters["words"] = static_cast<double>(l.dict.nwords());
  state.counters["blob_bytes"] = static_cast<double>(l.dict.blob().size());
  state.counters["index_bytes"] = static_cast<double>(l.dict.index_bytes());
}
BENCHMARK(BM_Steps)->DenseRange(0, 2)->ArgName("lang")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
