// The Swedish spelling-to-sound rule set.
#ifndef WORDLOOM_SRC_FUZZER_SV_H_
#define WORDLOOM_SRC_FUZZER_SV_H_

#include <optional>
#include <string_view>

#include "wordloom/src/fuzzer/state.h"
#include "wordloom/src/stringx.h"

namespace wordloom::fuzzer::sv {

// Prepares a typed word (UTF-8) for comparison with list words.
Stringx transform_userword(std::string_view typed_utf8);

// The step that applies at the State's position, or nullopt.
std::optional<RuleMatch> match_rules(const State& s);

}  // namespace wordloom::fuzzer::sv

#endif  // WORDLOOM_SRC_FUZZER_SV_H_
