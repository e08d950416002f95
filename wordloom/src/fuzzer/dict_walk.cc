/*
 * Runs the shared dictionary walk with a rule set given as a function pointer, which is then
 * called once per step.
 */
#include "wordloom/src/fuzzer/dict_walk.h"

namespace wordloom::fuzzer {

void walk_dictionary_with(RuleSet rules, const DictView& dict, std::string_view typed,
                          const AttrFilter& filter, std::uint32_t first, std::uint32_t last,
                          std::vector<DictHit>& out) {
  // The window is ignored and reads stays at 4, so every step counts as depending on list bytes up
  // to W3.
  walk_dictionary_range(dict, typed, filter, first, last, out,
                        [rules](const State& s, const std::array<std::uint8_t, 12>&,
                                std::uint64_t&) { return rules(s); });
}

}  // namespace wordloom::fuzzer
