// A whole prediction after every keystroke of a fixed English text, as the
// main application asks for it while the user types.
//
// The model: every word of Debian's American English list (about 100 000) in
// the compressed dictionary, the most frequent words as the first word list,
// bigram lists for them and trigram lists for some of their pairs (a made-up
// but realistic shape), and a few confusable sets. The text has 300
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
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "testsupport/langdata.h"
#include "testsupport/wordsource.h"
#include "testsupport/wordzest_builder.h"
#include "wordloom/src/encoder.h"
#include "wordloom/src/stringx.h"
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

// Frequent English words, most frequent first: the first word list, the
// n-gram vocabulary and the contexts of the bigram lists.
constexpr const char* kFrequent[] = {
    "the", "of", "and", "to", "a", "in", "is", "you", "that", "it", "he", "was", "for", "on",
    "are", "as", "with", "his", "they", "I", "at", "be", "this", "have", "from", "or", "one",
    "had", "by", "word", "but", "not", "what", "all", "were", "we", "when", "your", "can",
    "said", "there", "use", "an", "each", "which", "she", "do", "how", "their", "if", "will",
    "up", "other", "about", "out", "many", "then", "them", "these", "so", "some", "her",
    "would", "make", "like", "him", "into", "time", "has", "look", "two", "more", "write",
    "go", "see", "number", "no", "way", "could", "people", "my", "than", "first", "water",
    "been", "call", "who", "oil", "its", "now", "find", "long", "down", "day", "did", "get",
    "come", "made", "may", "part", "over", "new", "sound", "take", "only", "little", "work",
    "know", "place", "year", "live", "me", "back", "give", "most", "very", "after", "thing",
    "our", "just", "name", "good", "sentence", "man", "think", "say", "great", "where",
    "help", "through", "much", "before", "line", "right", "too", "mean", "old", "any", "same",
    "tell", "boy", "follow", "came", "want", "show", "also", "around", "form", "three",
    "small", "set", "put", "end", "does", "another", "well", "large", "must", "big", "even",
    "such", "because", "turn", "here", "why", "ask", "went", "men", "read", "need", "land",
    "different", "home", "us", "move", "try", "kind", "hand", "picture", "again", "change",
    "off", "play", "spell", "air", "away", "animal", "house", "point", "page", "letter",
    "mother", "answer", "found", "study", "still", "learn", "should", "world", "high",
    "every", "near", "add", "food", "between", "own", "below", "country", "plant", "last",
    "school", "father", "keep", "tree", "never", "start", "city", "earth", "eye", "light",
    "thought", "head", "under", "story", "saw", "left", "few", "while", "along", "might",
    "close", "something", "seem", "next", "hard", "open", "example", "begin", "life",
    "always", "those", "both", "paper", "together", "got", "group", "often", "run",
    "important", "until", "children", "side", "feet", "car", "mile", "night", "walk",
    "white", "sea", "began", "grow", "took", "river", "four", "carry", "state", "once",
    "book", "hear", "stop", "without", "second", "later", "miss", "idea", "enough", "eat",
    "face", "watch", "far", "really", "almost", "let", "above", "girl", "sometimes",
    "mountain", "cut", "young", "talk", "soon", "list", "song", "being", "leave", "family",
    "kitchen", "garden", "roof", "floor", "winter", "spring", "week", "weekend", "month",
    "builder", "price", "green", "door", "ground", "vegetables", "beans", "friends",
    "letters", "quieter", "better", "fox", "moment", "sister", "coast"};

// The model's bytes, built once.
const testsupport::Bytes& model() {
  static const auto* bytes = [] {
    std::vector<std::string> words = testsupport::read_word_file("/usr/share/dict/american-english");
    if (words.empty()) words = testsupport::synthetic_words(100000);
    std::vector<std::string> frequent(std::begin(kFrequent), std::end(kFrequent));
    std::unordered_map<std::string, std::size_t> frequency_rank;
    for (std::size_t i = 0; i < frequent.size(); ++i) frequency_rank.emplace(frequent[i], i);
    // The dictionary: every word, the frequent ones at level 1 (the first
    // list), the rest at level 2; all in both spelling variants.
    std::vector<testsupport::ZestEntry> dict;
    dict.reserve(words.size() + frequent.size());
    for (const std::string& w : words) {
      if (!wordloom::Encoder::try_encode(w)) continue;
      const std::uint32_t level = frequency_rank.contains(w) ? 1 : 2;
      dict.push_back({w, 0x60 | level});
    }
    for (const std::string& w : frequent) {
      if (std::find(words.begin(), words.end(), w) == words.end()) dict.push_back({w, 0x60 | 1});
    }
    const std::vector<std::uint8_t> blob = testsupport::build_wordzest_blob(dict);

    testsupport::AlbumSpec s;
    s.label = "bench";
    s.date = "2025-01-02T03:04:05Z";
    s.language = 1;
    s.wp2z = testsupport::DictionarySpec{std::string(blob.begin(), blob.end()), dict.size()};
    // The first word list: the frequent words with ranks by frequency, in
    // list order.
    std::vector<wordloom::Stringx> sorted;
    for (const std::string& w : frequent) sorted.push_back(wordloom::Encoder::encode(w));
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return wordloom::Stringx::cmp(a, b) < 0; });
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (const wordloom::Stringx& w : sorted) {
      const std::size_t r = frequency_rank.at(w.to_text());
      s.wp1.push_back({w.str(), static_cast<std::uint8_t>(255 - std::min<std::size_t>(r, 255))});
    }
    // N-gram ids: the frequent words, then 4 000 more words of the list.
    std::mt19937 rng(42);
    for (const std::string& w : frequent) s.idmap.push_back(wordloom::Encoder::encode(w).str());
    std::uniform_int_distribution<std::size_t> pick_word(0, words.size() - 1);
    while (s.idmap.size() < frequent.size() + 4000) {
      const auto w = wordloom::Encoder::try_encode(words[pick_word(rng)]);
      if (w) s.idmap.push_back(*w);
    }
    const auto n_ids = static_cast<std::uint16_t>(s.idmap.size());
    // Followers favour frequent words: half from the frequent list, half from
    // the rest of the vocabulary; scores fall along the list.
    std::uniform_int_distribution<std::uint16_t> pick_frequent(0, static_cast<std::uint16_t>(frequent.size() - 1));
    std::uniform_int_distribution<std::uint16_t> pick_any(0, static_cast<std::uint16_t>(n_ids - 1));
    const auto followers = [&](std::size_t n) {
      testsupport::PredListSpec list{3, {}, {}};
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t id = i % 2 == 0 ? pick_frequent(rng) : pick_any(rng);
        list.pairs.emplace_back(id, static_cast<std::uint8_t>(255 - std::min<std::size_t>(i * 2, 255)));
      }
      return list;
    };
    testsupport::NgramRowSpec bigrams{0xFFFF, {}};
    for (std::uint16_t id = 0; id < frequent.size(); ++id) bigrams.entries.push_back({id, followers(120)});
    s.ngrams.push_back(bigrams);
    // Trigram lists for pairs of frequent words: on the edge from the last
    // word to the word before it.
    for (std::uint16_t last = 0; last < 60; ++last) {
      testsupport::NgramRowSpec row{last, {}};
      for (std::uint16_t before = 0; before < 40; ++before) row.entries.push_back({before, followers(40)});
      s.ngrams.push_back(row);
    }
    s.confusable_index = {{"their", {0}}, {"there", {0}}, {"they're", {0}},
                          {"to", {1}},    {"too", {1}},   {"two", {1}},
                          {"its", {2}},   {"it's", {2}}};
    s.confusable_sets = {"<their> belongs to them\n<there> in that place\n<they're> they are\n",
                         "<to> towards\n<too> also\n<two> 2\n", "<its> of it\n<it's> it is\n"};
    return new testsupport::Bytes(testsupport::album_bytes(s));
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
