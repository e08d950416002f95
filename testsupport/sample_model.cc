#include "testsupport/sample_model.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>

#include "testsupport/wordzest_builder.h"
#include "wordloom/src/encoder.h"
#include "wordloom/src/stringx.h"

namespace testsupport {

namespace {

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

}  // namespace

Bytes sample_english_model(const std::vector<std::string>& words) {
  // The n-gram vocabulary below draws from `words` until it has enough that
  // fit ISO-8859-1; without any, it would never end.
  if (std::none_of(words.begin(), words.end(),
                   [](const std::string& w) { return wordloom::Encoder::try_encode(w).has_value(); })) {
    return {};
  }
  std::vector<std::string> frequent(std::begin(kFrequent), std::end(kFrequent));
  std::unordered_map<std::string, std::size_t> frequency_rank;
  for (std::size_t i = 0; i < frequent.size(); ++i) frequency_rank.emplace(frequent[i], i);
  // The dictionary: every word, the frequent ones at level 1 (the first
  // list), the rest at level 2; all in both spelling variants.
  // Frequent words missing from the list are added after it.
  std::vector<ZestEntry> dict;
  dict.reserve(words.size() + frequent.size());
  std::vector<bool> listed(frequent.size(), false);
  for (const std::string& w : words) {
    if (!wordloom::Encoder::try_encode(w)) continue;
    const auto rank = frequency_rank.find(w);
    if (rank != frequency_rank.end()) listed[rank->second] = true;
    dict.push_back({w, 0x60u | (rank != frequency_rank.end() ? 1u : 2u)});
  }
  for (std::size_t i = 0; i < frequent.size(); ++i) {
    if (!listed[i]) dict.push_back({frequent[i], 0x60 | 1});
  }
  const std::vector<std::uint8_t> blob = build_wordzest_blob(dict);

  AlbumSpec s;
  s.label = "sample-en";
  s.date = "2025-01-02T03:04:05Z";
  s.language = 1;  // English (code 2 at the C interface)
  s.wp2z = DictionarySpec{std::string(blob.begin(), blob.end()), dict.size()};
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
    PredListSpec list{3, {}, {}};
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint16_t id = i % 2 == 0 ? pick_frequent(rng) : pick_any(rng);
      list.pairs.emplace_back(id, static_cast<std::uint8_t>(255 - std::min<std::size_t>(i * 2, 255)));
    }
    return list;
  };
  NgramRowSpec bigrams{0xFFFF, {}};
  for (std::uint16_t id = 0; id < frequent.size(); ++id) bigrams.entries.push_back({id, followers(120)});
  s.ngrams.push_back(bigrams);
  // Trigram lists for pairs of frequent words: on the edge from the last
  // word to the word before it.
  for (std::uint16_t last = 0; last < 60; ++last) {
    NgramRowSpec row{last, {}};
    for (std::uint16_t before = 0; before < 40; ++before) row.entries.push_back({before, followers(40)});
    s.ngrams.push_back(row);
  }
  s.confusable_index = {{"their", {0}}, {"there", {0}}, {"they're", {0}},
                        {"to", {1}},    {"too", {1}},   {"two", {1}},
                        {"its", {2}},   {"it's", {2}}};
  s.confusable_sets = {"<their> belongs to them\n<there> in that place\n<they're> they are\n",
                       "<to> towards\n<too> also\n<two> 2\n", "<its> of it\n<it's> it is\n"};
  return album_bytes(s);
}

}  // namespace testsupport
