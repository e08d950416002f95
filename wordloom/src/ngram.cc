/*
 * Reads and builds the n-gram lookup structures and answers predictions from them. Compressed
 * lists are expanded by read_pred_wordlist and gathered into NgramGraph edges keyed by a packed
 * (source, target) pair. Word texts become ids through WordIdMap, whose keys are lower-cased
 * UTF-8, so get_id matches them whatever the case. predict turns a sentence into n-gram keys and a
 * typed prefix, maps the context to ids, and lets walk offer trigram hits, then bigram hits, into
 * the candidate set. Each reader returns an empty result once the RecordReader reports a failure.
 */
#include "wordloom/src/ngram.h"

#include <algorithm>
#include <utility>

#include "wordloom/src/encoder.h"
#include "wordloom/src/unicase.h"

namespace wordloom {
namespace {

// Ids are u16 and 0xFFFF is the bigram source node, so only positions 0 to 65534 get an id, and
// the reserved value doubles as the count.
constexpr std::size_t kMaxIds = kNgramSpecial;  // ids 0 to 0xFFFE

// Word bytes are decoded to UTF-8 before lower-casing, the same form get_id lower-cases its text
// into, so both sides meet in one key space.
std::string lower_key(const Stringx& word) { return lower_text(Encoder::decode(word.bytes())); }

}  // namespace

PredWordlist read_pred_wordlist(RecordReader& in) {
  PredWordlist list;
  switch (in.variant("n-gram list tag", 4)) {
    case 0:
      break;
    case 1:
      list.push_back({in.u16("n-gram word id"), 255});
      break;
    case 2: {
      const std::uint64_t n = in.count("n-gram id count", 2);
      // The reservation is capped at 256 because only that many entries are kept, however large
      // the stored count.
      list.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n, 256)));
      for (std::uint64_t i = 0; i < n && in.ok(); ++i) {
        const std::uint16_t id = in.u16("n-gram word id");
        // Every id is read (the record goes on after them); only the first
        // 256 are ranked.
        if (i < 256) list.push_back({id, static_cast<std::uint8_t>(255 - i)});
      }
      break;
    }
    case 3: {
      const std::uint64_t n = in.count("n-gram pair count", 3);
      list.reserve(RecordReader::reserve_for(n, sizeof(PredEntry)));
      for (std::uint64_t i = 0; i < n && in.ok(); ++i) {
        const std::uint16_t id = in.u16("n-gram word id");
        const std::uint8_t score = in.u8("n-gram score");
        list.push_back({id, score});
      }
      break;
    }
  }
  // A list cut short by a read failure is dropped whole rather than kept partial; callers see the
  // failure through in.ok().
  if (!in.ok()) list.clear();
  return list;
}

void NgramGraph::add_edge(std::uint16_t source, std::uint16_t target, PredWordlist list) {
  // A new edge's index is the current list count, so each distinct (source, target) pair owns one
  // slot in lists_. A repeated pair overwrites its slot, which keeps edge_count equal to the
  // number of distinct edges.
  const auto [it, inserted] =
      edges_.try_emplace(key(source, target), static_cast<std::uint32_t>(lists_.size()));
  if (inserted) {
    lists_.push_back(std::move(list));
  } else {
    lists_[it->second] = std::move(list);
  }
}

NgramGraph NgramGraph::from(std::vector<AdjacencyEntry> entries) {
  NgramGraph g;
  g.lists_.reserve(entries.size());
  for (AdjacencyEntry& e : entries) g.add_edge(e.row, e.inner, std::move(e.list));
  return g;
}

NgramGraph NgramGraph::deserialize(RecordReader& in) {
  NgramGraph g;
  // Smallest row: u16 id and an empty vector; smallest entry: u16 id and tag.
  const std::uint64_t rows = in.count("n-gram row count", 10);
  for (std::uint64_t r = 0; r < rows && in.ok(); ++r) {
    const std::uint16_t row = in.u16("n-gram row id");
    const std::uint64_t n = in.count("n-gram entry count", 6);
    for (std::uint64_t i = 0; i < n && in.ok(); ++i) {
      const std::uint16_t inner = in.u16("n-gram inner id");
      PredWordlist list = read_pred_wordlist(in);
      // An edge is added only when its list was read fully, and any failure discards the whole
      // graph below, so a truncated record never yields a partial graph.
      if (in.ok()) g.add_edge(row, inner, std::move(list));
    }
  }
  if (!in.ok()) return NgramGraph();
  return g;
}

const PredWordlist* NgramGraph::lookup(std::span<const std::uint16_t> ids, std::size_t n) const {
  const std::size_t m = ids.size();
  // Only bigram (n = 1) and trigram (n = 2) edges exist, and the context must hold at least n ids.
  if (n < 1 || n > 2 || m < n) return nullptr;
  // keys = ids followed by 0xFFFF; source keys[m - n + 1], target keys[m - n].
  const auto at = [&](std::size_t i) { return i < m ? ids[i] : kNgramSpecial; };
  // Traced: ids [7, 9] with n = 2 give key(9, 7), the trigram edge w1 -> w2. With n = 1 they give
  // key(0xFFFF, 9), the bigram edge, since at(m) is the reserved node.
  const auto it = edges_.find(key(at(m - n + 1), at(m - n)));
  return it == edges_.end() ? nullptr : &lists_[it->second];
}

WordIdMap WordIdMap::from(std::vector<Stringx> words) {
  WordIdMap map;
  // Words beyond position 65534 stay in words_ for lookup by index but get no id.
  const std::size_t with_id = std::min(words.size(), kMaxIds);
  map.ids_.reserve(with_id);
  for (std::size_t i = 0; i < with_id; ++i) {
    // insert_or_assign lets a later duplicate key replace the earlier id.
    map.ids_.insert_or_assign(lower_key(words[i]), static_cast<std::uint16_t>(i));
  }
  map.words_ = std::move(words);
  return map;
}

WordIdMap WordIdMap::from_ranked(const std::vector<Word<Wp1>>& words) {
  WordIdMap map;
  map.words_.reserve(words.size());
  for (const auto& w : words) map.words_.push_back(w.wordx);
  const std::size_t with_id = std::min(words.size(), kMaxIds);
  // Rank of the recorded position per key, used only while building.
  std::unordered_map<std::string, std::uint8_t> ranks;
  ranks.reserve(with_id);
  map.ids_.reserve(with_id);
  for (std::size_t i = 0; i < with_id; ++i) {
    std::string key = lower_key(words[i].wordx);
    const auto [it, inserted] = ranks.try_emplace(key, words[i].rank);
    // Only a strictly higher rank takes over, so among equal ranks the first position keeps the
    // id. For one key with rank 3 at position 0, rank 5 at 4 and rank 5 at 7, the id is 4.
    if (inserted || words[i].rank > it->second) {
      it->second = words[i].rank;
      map.ids_.insert_or_assign(std::move(key), static_cast<std::uint16_t>(i));
    }
  }
  return map;
}

std::optional<std::uint16_t> WordIdMap::get_id(std::string_view utf8) const {
  const auto it = ids_.find(lower_text(utf8));
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::uint16_t> WordIdMap::get_ids(std::span<const std::string_view> texts) const {
  std::vector<std::uint16_t> ids;
  // Walks from the end and stops at the first text without an id. For ["a", "x", "b"] with "x"
  // unknown, only b's id is kept; the reverse then restores text order.
  for (std::size_t i = texts.size(); i > 0; --i) {
    const std::optional<std::uint16_t> id = get_id(texts[i - 1]);
    if (!id) break;
    ids.push_back(*id);
  }
  std::reverse(ids.begin(), ids.end());
  return ids;
}

std::vector<std::string_view> ngram_keys(const Sentence& sentence) {
  std::vector<std::string_view> keys;
  keys.reserve(sentence.size());
  for (const Token& t : sentence.tokens()) {
    if (t.kind == TokenType::Space && !t.literal) continue;
    keys.push_back(t.deref());
  }
  return keys;
}

std::optional<Stringx> typed_prefix(const Sentence& sentence) {
  // An empty prefix lets every list word through in walk.
  if (sentence.empty()) return Stringx();
  const Token& last = sentence.tokens().back();
  if (last.kind == TokenType::SentenceStart) return Stringx();
  std::optional<std::string> bytes = Encoder::try_encode(last.text);
  if (!bytes) return std::nullopt;
  return Stringx(std::move(*bytes));
}

CandidateSet NgramPredictor::predict(const Sentence& sentence, const Options& options) const {
  CandidateSet set = CandidateSet::from(options);
  const std::optional<Stringx> prefix = typed_prefix(sentence);
  if (!prefix) return set;
  const std::vector<std::string_view> keys = ngram_keys(sentence);
  if (keys.empty() || (keys.size() == 1 && keys[0].empty())) return set;
  // The last key is the word being typed, so it is left out of the context; its encoded prefix
  // filters the hits instead.
  const std::span<const std::string_view> context(keys.data(), keys.size() - 1);
  walk(context, prefix->bytes(), [&](const Stringx& word, std::uint64_t order, std::uint8_t score) {
    Candidate c;
    c.word = word.bytes();
    c.order = order;
    c.score = score;
    c.wordlist = static_cast<std::uint8_t>(WordlistType::Wp1);
    c.source = kSourcePrediction;
    set.update(c);
    // Returning true once the set is full ends the walk early, skipping the remaining entries and
    // the bigram list.
    return set.full();
  });
  return set;
}

NgramPredictor NgramPredictor::deserialize(RecordReader& in) {
  NgramGraph graph = NgramGraph::deserialize(in);
  // The word table follows the graph in the record; a failure in either yields the empty
  // predictor.
  const std::uint64_t n = in.count("n-gram word count", 8);
  std::vector<Stringx> words;
  words.reserve(RecordReader::reserve_for(n, sizeof(Stringx)));
  for (std::uint64_t i = 0; i < n && in.ok(); ++i) words.emplace_back(in.bytes("n-gram word"));
  if (!in.ok()) return NgramPredictor();
  return NgramPredictor(std::move(graph), WordIdMap::from(std::move(words)));
}

NgramPredictor NgramPredictor::from_wordlist(NgramGraph graph,
                                             const std::vector<Word<Wp1>>& words) {
  return NgramPredictor(std::move(graph), WordIdMap::from_ranked(words));
}

}  // namespace wordloom
