// The Swedish spelling-to-sound rule set.
//
// Swedish writers confuse a handful of spellings that sound alike (the sj- and
// tj-sounds above all: sj, skj, stj, tj, ch, k before a front vowel, ...). The
// typed word is prepared once so that each such sound has one spelling ('7'
// for the sj/tj-sound, 's' for z, "ks" for x, ...); the list word is never
// prepared, so the rule table carries the other side of each confusion.
//
// Everything here is stateless and safe to call from any thread.
#ifndef WORDLOOM_SRC_FUZZER_SV_H_
#define WORDLOOM_SRC_FUZZER_SV_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "wordloom/src/fuzzer/state.h"
#include "wordloom/src/stringx.h"

namespace wordloom::fuzzer::sv {

// Prepares a typed word (UTF-8): full Unicode lower-casing, then ck -> k,
// x -> ks, ä/æ/é -> e, å -> o, z -> s, ´ -> ', encoding to ISO-8859-1, every
// sj/tj-sound spelling -> '7', and runs of equal bytes collapsed to one. A
// typed word that does not fit ISO-8859-1 (even composed) prepares to the
// empty word, whatever the steps would make of it. Allocates; runs once per
// search.
Stringx transform_userword(std::string_view typed_utf8);

// Length of the sj/tj-sound spelling that starts at window[2], or nullopt.
// The window is laid out like State::get_ww_bytes (two bytes before, the
// current byte, three after, 0 outside the word); only window[2..5] are read.
// `pos` is the current byte's index in its word; a few spellings count only
// at the start of a word (j in "jou", k in "kio" and k before a front vowel)
// or from index 3 on (t in "tion").
std::optional<std::uint64_t> match_sj_tup(std::span<const std::uint8_t, 6> window,
                                          std::uint64_t pos);

// The step of the Swedish rule table at the State's position, or nullopt.
// Reads the State only; allocates nothing.
std::optional<RuleMatch> match_rules(const State& s);

}  // namespace wordloom::fuzzer::sv

#endif  // WORDLOOM_SRC_FUZZER_SV_H_
