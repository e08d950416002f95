// The English spelling-to-sound rule set.
//
// transform_userword prepares a typed word once per search; match_rules then
// answers each step of a comparison with the first row of the English rule
// table (en_table.h) that holds. Both are pure functions and may be called
// from any number of threads at once.
#ifndef WORDLOOM_SRC_FUZZER_EN_H_
#define WORDLOOM_SRC_FUZZER_EN_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "wordloom/src/fuzzer/state.h"
#include "wordloom/src/stringx.h"

namespace wordloom::fuzzer::en {

// Prepares a typed word (UTF-8) for comparison with list words: Unicode
// lower-casing, then ä, æ and é become e, å becomes o, ø becomes ö and the
// acute accent an apostrophe, then ISO-8859-1 encoding. A typed word that
// does not fit ISO-8859-1 (even composed) prepares to the empty word, whatever
// the steps would make of it.
Stringx transform_userword(std::string_view typed_utf8);

// The step that applies at the State's position, or nullopt. Reads the
// State's window only; allocates nothing.
std::optional<RuleMatch> match_rules(const State& s);

// The step for a whole window (T-2..T3, W-2..W3 as State::get_bytes gives
// them), as match_rules answers, and how many list bytes from W0 on could
// change the answer: `reads` becomes 2 (W0, W1), 3 (up to W2) or 4 (up to
// W3). The dictionary search uses it to share steps between words that
// agree on fewer bytes.
std::optional<RuleMatch> match_window(const std::array<std::uint8_t, 12>& window,
                                      std::uint64_t& reads);

// Whether both bytes lie in one of the consonant classes {b, p}, {c, s, z},
// {d, t}, {f, v}, {g, k}, {l}, {m}, {n}, {r}. Any other byte is in no class,
// not even with itself.
bool same_consonant_class(std::uint8_t a, std::uint8_t b);

}  // namespace wordloom::fuzzer::en

#endif  // WORDLOOM_SRC_FUZZER_EN_H_
