// The German spelling-to-sound rule set.
#ifndef WORDLOOM_SRC_FUZZER_DE_H_
#define WORDLOOM_SRC_FUZZER_DE_H_

#include <optional>
#include <string_view>

#include "wordloom/src/fuzzer/state.h"
#include "wordloom/src/stringx.h"

namespace wordloom::fuzzer::de {

// Prepares a typed word (UTF-8) for comparison with list words: Unicode
// lower-casing, æ and é -> e, å -> o, ß -> s, runs of equal characters
// collapsed to one, then ISO-8859-1 encoding. A typed word that does not fit
// ISO-8859-1 (even composed) prepares to the empty word, whatever the steps
// would make of it.
Stringx transform_userword(std::string_view typed_utf8);

// The step that applies at the State's position, or nullopt.
std::optional<RuleMatch> match_rules(const State& s);

}  // namespace wordloom::fuzzer::de

#endif  // WORDLOOM_SRC_FUZZER_DE_H_
