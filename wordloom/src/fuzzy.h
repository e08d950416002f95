// The phonetic distance between a typed word and a list word.
//
// Both words are walked from the left at the same time; at each step the rule
// set of the language chooses one step. The sum of the step costs, with a
// penalty of 5 for each change between the two kinds of rule, is the distance.
// A comparison whose total reaches 16 is dropped. All functions here keep no
// state between calls and may run on any thread.
#ifndef WORDLOOM_SRC_FUZZY_H_
#define WORDLOOM_SRC_FUZZY_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "wordloom/src/fuzzer/state.h"
#include "wordloom/src/stringx.h"

namespace wordloom {

class FuzzAlgos {
 public:
  enum Value : std::uint8_t { Sv = 0, En = 1, De = 2 };

  constexpr FuzzAlgos(Value v) : value_(v) {}  // NOLINT: implicit by design

  // The rule set of an internal language byte: 3 German, 1 English, any other
  // value Swedish.
  static constexpr FuzzAlgos from_language(std::uint8_t language) {
    return language == 3 ? De : (language == 1 ? En : Sv);
  }

  constexpr Value value() const { return value_; }
  fuzzer::RuleSet rules() const;

  // The prepared typed word, made once per search: empty for a typed word
  // that does not fit ISO-8859-1 even composed, which then matches nothing.
  Stringx prep_userword(std::string_view typed_utf8) const;

  // Cost 0..19 of the list word against the prepared typed word, or nullopt
  // when it does not match. The list word is compared lower-cased (bit 0x20
  // set on every byte but '@'); it is not changed.
  std::optional<std::uint64_t> distance(const Stringx& typed, const Stringx& word) const {
    return distance_bytes(typed.bytes(), word.bytes());
  }
  std::optional<std::uint64_t> distance_bytes(std::string_view typed, std::string_view word) const;

  friend constexpr bool operator==(FuzzAlgos a, FuzzAlgos b) { return a.value_ == b.value_; }

 private:
  Value value_;
};

// The walk itself with any rule set; FuzzAlgos::distance calls it with the
// language's rules. Exposed so the walk can be tested with a small rule set.
std::optional<std::uint64_t> fuzzy_distance(fuzzer::RuleSet rules, std::string_view typed,
                                            std::string_view word);

// The same walk, also returning the label of every step it applied (the step
// that ends a walk included). For tests and diagnostics; allocates.
struct FuzzyTrace {
  std::optional<std::uint64_t> cost;
  std::vector<std::string_view> labels;  // static texts of the rule set
};
FuzzyTrace fuzzy_trace(fuzzer::RuleSet rules, std::string_view typed, std::string_view word);

}  // namespace wordloom

#endif  // WORDLOOM_SRC_FUZZY_H_
