// The n-gram model: lists of likely next words for one- and two-word contexts.
//
// Words are named by 16-bit ids. The lists hang on the edges of a directed
// graph between ids; the reserved node 0xFFFF is the source of every bigram
// edge. With w1 the id of a context's last word and w2 the one before it:
//   trigram list of (w2, w1)  on the edge w1 -> w2
//   bigram list of (w1)       on the edge 0xFFFF -> w1
//
// Ids are positions in the word table. 0xFFFF is reserved and ids are 16 bits,
// so words at position 65535 or later get no id: they can be named by no list
// and no context, instead of wrapping onto another word's id.
//
// Built once when language data is loaded, then only read; reads are
// thread-safe.
#ifndef WORDLOOM_SRC_NGRAM_H_
#define WORDLOOM_SRC_NGRAM_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "wordloom/src/candidate.h"
#include "wordloom/src/markers.h"
#include "wordloom/src/record_reader.h"
#include "wordloom/src/sentence.h"
#include "wordloom/src/stringx.h"
#include "wordloom/src/wordlist.h"

namespace wordloom {

inline constexpr std::uint16_t kNgramSpecial = 0xFFFF;

struct PredEntry {
  std::uint16_t id = 0;
  std::uint8_t score = 0;
  friend bool operator==(const PredEntry&, const PredEntry&) = default;
};

// A list of (word id, score) in the data's order, best first.
using PredWordlist = std::vector<PredEntry>;

// Reads a PredWordlistCompressed (u32 tag, payload) and expands it:
//   0  nothing                    empty
//   1  one u16 id                 (id, 255)
//   2  vector of u16 ids          i-th id with score 255 - i; the first 256
//   3  vector of (u16 id, u8)     as stored
// Tag 4 or more is an error.
PredWordlist read_pred_wordlist(RecordReader& in);

// The n-gram keys of a sentence, in token order: a space token without the
// literal flag is left out; every other token gives its effective text (its
// own text for punctuation, words and literal tokens, else its type's
// placeholder). Borrowed from the sentence's text and the placeholders.
std::vector<std::string_view> ngram_keys(const Sentence& sentence);

// The typed prefix of a sentence as word bytes: the own text of its last
// token, encoded; empty for an empty sentence or a sentence that ends with a
// sentence start. Nullopt when the token's text does not fit ISO-8859-1: no
// word begins with it (the empty prefix would admit every word).
std::optional<Stringx> typed_prefix(const Sentence& sentence);

// One (row, inner, list) entry of an adjacency list.
struct AdjacencyEntry {
  std::uint16_t row = 0;
  std::uint16_t inner = 0;
  PredWordlist list;
};

class NgramGraph {
 public:
  // The empty graph: no edges, only the reserved node.
  NgramGraph() = default;

  // Adds the edges in order; a repeated (row, inner) pair keeps the later
  // list.
  static NgramGraph from(std::vector<AdjacencyEntry> entries);
  // Reads an adjacency list (vector of rows: u16 row id, vector of entries:
  // u16 inner id, PredWordlistCompressed) and builds the graph from it.
  static NgramGraph deserialize(RecordReader& in);

  // The list of the edge for the last n (1 or 2) of `ids`, or nullptr when
  // there are fewer ids or no such edge. Borrowed from the graph.
  const PredWordlist* lookup(std::span<const std::uint16_t> ids, std::size_t n) const;

  std::uint16_t special() const { return kNgramSpecial; }
  std::size_t edge_count() const { return lists_.size(); }

 private:
  void add_edge(std::uint16_t source, std::uint16_t target, PredWordlist list);
  static std::uint32_t key(std::uint16_t source, std::uint16_t target) {
    return (std::uint32_t{source} << 16) | target;
  }

  // Edge lists in insertion order, found through (source, target).
  std::vector<PredWordlist> lists_;
  std::unordered_map<std::uint32_t, std::uint32_t> edges_;
};

class WordIdMap {
 public:
  WordIdMap() = default;

  // Id i is position i; a key that occurs twice maps to the later position.
  static WordIdMap from(std::vector<Stringx> words);
  // Ids by first occurrence of the highest rank among words of one key.
  static WordIdMap from_ranked(const std::vector<Word<Wp1>>& words);

  // The id of the text's lower-case form.
  std::optional<std::uint16_t> get_id(std::string_view utf8) const;
  // The ids of the unbroken run of known texts at the end, in text order.
  std::vector<std::uint16_t> get_ids(std::span<const std::string_view> texts) const;

  const std::vector<Stringx>& words() const { return words_; }

 private:
  std::vector<Stringx> words_;
  // Keys: the words' texts in lower case (Unicode full mapping), UTF-8.
  std::unordered_map<std::string, std::uint16_t> ids_;
};

class NgramPredictor {
 public:
  NgramPredictor() = default;
  NgramPredictor(NgramGraph graph, WordIdMap idmap)
      : graph_(std::move(graph)), idmap_(std::move(idmap)) {}

  // Format 8: the adjacency list, then the vector of word texts (byte
  // strings); both are built into their lookup forms while read.
  static NgramPredictor deserialize(RecordReader& in);
  // Older data: ids derived from the first word list.
  static NgramPredictor from_wordlist(NgramGraph graph, const std::vector<Word<Wp1>>& words);

  // N-gram candidates for the sentence: trigram hits (order 2), then bigram
  // hits (order 1) of the words before the typed one, whose words begin with
  // the typed prefix; none when the prefix does not fit ISO-8859-1. List type
  // 1, source 0. Stops when the set is full. The candidates borrow the
  // predictor's word table.
  CandidateSet predict(const Sentence& sentence, const Options& options) const;

  // The n-gram walk of a prediction. `context` is the sentence's n-gram keys
  // without the last; `prefix` the typed prefix as word bytes. Calls
  // offer(word, order, score) for each trigram (order 2), then bigram
  // (order 1) list entry whose word begins with the prefix; a true answer
  // ("the set is full") ends the walk. Entries naming a word id beyond the
  // word table, or the reserved id (malformed data), are skipped.
  template <typename Offer>
  void walk(std::span<const std::string_view> context, std::string_view prefix,
            Offer&& offer) const;

  const NgramGraph& graph() const { return graph_; }
  const WordIdMap& idmap() const { return idmap_; }

 private:
  NgramGraph graph_;
  WordIdMap idmap_;
};

template <typename Offer>
void NgramPredictor::walk(std::span<const std::string_view> context, std::string_view prefix,
                          Offer&& offer) const {
  const std::vector<std::uint16_t> ids = idmap_.get_ids(context);
  const PredWordlist* lists[2] = {graph_.lookup(ids, 2), graph_.lookup(ids, 1)};
  const std::vector<Stringx>& words = idmap_.words();
  for (std::uint64_t k = 0; k < 2; ++k) {
    if (lists[k] == nullptr) continue;
    const std::uint64_t order = 2 - k;
    for (const PredEntry& e : *lists[k]) {
      // 0xFFFF names the reserved node, never a word, even when an overlong
      // table holds something at that position.
      if (e.id == kNgramSpecial || e.id >= words.size()) continue;
      const Stringx& word = words[e.id];
      if (!prefix.empty() && !word_bytes_start_with(word.bytes(), prefix)) continue;
      if (offer(word, order, e.score)) return;
    }
  }
}

}  // namespace wordloom

#endif  // WORDLOOM_SRC_NGRAM_H_
