// Proposed words and the bounded, de-duplicated, ordered sets that collect
// them.
//
// Every search of the language model (n-grams, completions, phonetic and
// multi-word matches) proposes Candidates: light values that borrow the
// proposed word from the list it came from and carry the four keys by which
// candidates are ranked. A CandidateSet keeps the best `max` of them, each
// word once, in the one candidate order.
#ifndef WORDLOOM_SRC_CANDIDATE_H_
#define WORDLOOM_SRC_CANDIDATE_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "wordloom/src/markers.h"
#include "wordloom/src/result.h"

namespace wordloom {

// SipHash-1-3 (one compression round, three finalisation rounds), fed in
// pieces. A plain function of its key and bytes: the same input gives the same
// hash in every run.
class SipHasher13 {
 public:
  SipHasher13(std::uint64_t k0, std::uint64_t k1);
  void write(std::span<const std::uint8_t> bytes);
  void write(std::string_view bytes) {
    write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t m);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;      // bytes not yet compressed, little-endian
  std::size_t tail_len_ = 0;    // 0 to 7
  std::uint64_t length_ = 0;    // bytes written in all
};

// Where a candidate comes from.
enum CandidateSource : std::uint8_t {
  kSourcePrediction = 0,  // n-gram prediction or completion of the typed prefix
  kSourcePhonetic = 1,    // phonetic match
  kSourceMultiWord = 2,   // multi-word match
};

struct Candidate {
  // ISO-8859-1 bytes, borrowed from the list, dictionary or n-gram word table
  // it points into, and valid while that lives.
  std::string_view word;
  std::uint64_t order = 0;   // 2 trigram, 1 bigram, 0 otherwise; multi-word: window size - 1
  std::uint8_t cost = 0;     // phonetic distance of a phonetic match
  std::uint8_t score = 0;    // n-gram score or the list word's rank
  std::uint8_t wordlist = 0; // WordlistType of the source list, 1 to 4
  std::uint8_t source = kSourcePrediction;

  // The same candidate with `wordlist` = k. A k outside 1 to 4 breaks the
  // caller's contract and gives the error "Not a valid WordlistMarker ID".
  Result<Candidate> with_wordlist(std::uint16_t k) const;
  Candidate with_wordlist(WordlistType k) const {
    Candidate c = *this;
    c.wordlist = static_cast<std::uint8_t>(k);
    return c;
  }

  // SipHash-1-3 under the zero key over the word's length (8 bytes,
  // little-endian) followed by its bytes.
  std::uint64_t hash() const;

  // The candidate order: <0 when a goes before b, >0 when b goes before a, 0
  // when they are equivalent. Keys in turn: phonetic matches last; user words
  // first; higher order first; multi-word matches first; lower cost first;
  // higher score first. The word itself never takes part.
  static int cmp(const Candidate& a, const Candidate& b);
  static bool goes_before(const Candidate& a, const Candidate& b) { return cmp(a, b) < 0; }

  friend bool operator==(const Candidate&, const Candidate&) = default;
};

// Writes the word decoded from ISO-8859-1.
std::ostream& operator<<(std::ostream& out, const Candidate& c);

// The options a CandidateSet is made from.
struct Options {
  std::uint64_t min_len = 0;  // a candidate whose word has fewer bytes is not taken
  std::uint64_t max = 0;      // the most candidates a set holds
  std::uint32_t flags = 0;    // carried with the set; nothing reads it
};

// The best `max` candidates offered, each word once, best first under the
// candidate order; among equivalent ones the earlier offer stays in front.
// Allocates once, in from(), for `max` entries and never grows; duplicates are
// found by their 64-bit hashes without comparing words. One owner, one thread.
class CandidateSet {
 public:
  static CandidateSet from(const Options& options);

  // Takes the candidate or leaves it: too short, a duplicate, or (when the
  // set is full) not strictly better than the worst, which it else replaces.
  void update(const Candidate& c);

  const std::vector<Candidate>& candidates() const { return candidates_; }
  const Options& options() const { return options_; }
  std::size_t size() const { return candidates_.size(); }
  bool empty() const { return candidates_.empty(); }
  bool full() const { return candidates_.size() >= options_.max; }
  bool contains_hash(std::uint64_t h) const;

 private:
  // An open-addressing set of hashes with linear probing, sized once to
  // twice `max` rounded up to a power of two, so it never rehashes.
  struct Slot {
    std::uint64_t hash = 0;
    bool used = false;
  };
  void insert_hash(std::uint64_t h);
  void erase_hash(std::uint64_t h);
  std::size_t home(std::uint64_t h) const { return static_cast<std::size_t>(h) & mask_; }

  std::vector<Candidate> candidates_;
  Options options_;
  std::vector<Slot> hashes_;
  std::size_t mask_ = 0;
};

}  // namespace wordloom

#endif  // WORDLOOM_SRC_CANDIDATE_H_
