// The engine's candidate list: the ordered, bounded list into which every
// source of a prediction offers its candidates one at a time.
//
// Order: candidates that are not phonetic guesses (`fuzzy` clear) go first;
// then lower rank first; then, at equal rank, a lower-case word before a
// capitalized one; among equals the earlier arrival stays first. A magnet's
// target goes right behind the typed word (index 1), and so does the
// automatic correction once it is chosen.
//
// The list holds at most limit + 2 entries: the two places past the limit can
// only hold phonetic matches. Storage for them is reserved when the list is
// made and never grows, so insertion is a short scan with in-place shifts.
// One owner, one thread, one prediction.
#ifndef ZEPH_SRC_CANDVEC_H_
#define ZEPH_SRC_CANDVEC_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wordloom/src/capitalize.h"
#include "wordloom/src/tokenizer.h"

namespace zeph {

// One candidate of the engine, in UTF-8.
struct CandidateConcrete {
  std::string word;            // the text offered
  std::string note;            // confusable-word note; empty when none
  std::uint64_t rank = 0;      // lower is better, 0 best
  std::uint64_t replace_len = 0;  // characters before the caret it replaces; 0: the typed token's
  std::uint32_t level = 0;     // dictionary level (attribute bits 0-1) of a dictionary phonetic match
  std::uint8_t differs = 0;    // 1 when the word does not begin with the typed text
  std::uint8_t magnet = 0;     // 1 for a magnet's target
  std::uint8_t autocorrect = 0;  // 1 for the automatic correction
  std::uint8_t fuzzy = 0;      // 1 for a phonetic match that is neither exact nor a completion
  std::uint8_t wordlist = 0;   // WordlistType 1 to 4, or 0 when in no list
};

class Candvec {
 public:
  static constexpr std::uint64_t kMaxLimit = 10;

  // An empty list of no capacity (what a prediction without a language
  // gives).
  Candvec() = default;
  // An empty list for `limit` wanted candidates (at most kMaxLimit; a larger
  // value counts as kMaxLimit), room reserved for limit + 2. `token` is the
  // typed token; it borrows the text being predicted, which must outlive the
  // list's use of it (add_candidate).
  Candvec(const wordloom::Token& token, std::uint64_t limit, std::uint8_t language);

  // Adapts the candidate to the typed token and inserts it at its place, or
  // discards it:
  //  - a word that holds a NUL byte is discarded at once;
  //  - its case follows the typed text (all capitals: the word in full
  //    capitals; capitalized, or lower case at a sentence start: the word
  //    capitalized), except for the first candidate of the list, which keeps
  //    its case unless the typed token is the empty one at a sentence start;
  //  - apostrophes (U+0027, U+00B4) become U+2019;
  //  - `differs` is set when the word does not begin with the typed text;
  //  - a `replace_len` of 0 becomes the typed token's character count;
  //  - a phonetic match of rank below 4 that the list holds as a candidate of
  //    no better rank becomes exact (rank 0);
  //  - a word already listed at least as well is discarded, a better one
  //    replaces the old entry; a magnet goes to index 1;
  //  - a non-phonetic newcomer that would land at `limit` or beyond is
  //    discarded, and one that lands within the limit pushes a non-phonetic
  //    entry at limit - 1 out;
  //  - in a full list the last entry makes room, unless the newcomer ranks
  //    after every entry: then the newcomer is discarded.
  void add_candidate(CandidateConcrete c);

  const std::vector<CandidateConcrete>& candidates() const { return candidates_; }
  // For the steps that change entries in place: the automatic correction and
  // the notes. They never add entries.
  std::vector<CandidateConcrete>& candidates() { return candidates_; }
  std::size_t size() const { return candidates_.size(); }
  bool empty() const { return candidates_.empty(); }

  const wordloom::Token& token() const { return token_; }
  // The typed token's effective text, composed: a letter written with a
  // combining mark is the one character that holds it, as in the words that
  // the lists offer. Candidates are compared with this text.
  std::string_view typed_text() const { return typed_; }
  std::uint64_t limit() const { return limit_; }
  std::size_t capacity() const { return static_cast<std::size_t>(limit_) + 2; }
  bool at_capacity() const { return candidates_.size() >= capacity(); }
  std::uint8_t language() const { return language_; }

 private:
  // The list order: whether `a` (of case class `a_case`) goes before `b`.
  static bool goes_before(const CandidateConcrete& a, wordloom::CapType a_case,
                          const CandidateConcrete& b);
  // Adapts the case of a newcomer's word to the typed token.
  void adapt_case(std::string& word) const;

  std::vector<CandidateConcrete> candidates_;
  wordloom::Token token_;
  std::string typed_;
  std::uint64_t limit_ = 0;
  std::uint8_t language_ = 0;
  // The case class of the typed text, worked out once.
  wordloom::CapType typed_case_ = wordloom::CapType::Other;
};

}  // namespace zeph

#endif  // ZEPH_SRC_CANDVEC_H_
