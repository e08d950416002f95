#include "wordloom/src/fuzzer/en.h"

// Placeholder until the English rule table lands: typed words are encoded as
// they are and no step ever applies, so only two empty words match.
namespace wordloom::fuzzer::en {

Stringx transform_userword(std::string_view typed_utf8) { return Stringx::from(typed_utf8); }

std::optional<RuleMatch> match_rules(const State&) { return std::nullopt; }

}  // namespace wordloom::fuzzer::en
