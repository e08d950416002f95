// The full Unicode lower-case mapping of a text, as lookups by text use it
// (confusables, n-gram word ids). Not to be confused with the byte folding of
// stored words (stringx.h).
#ifndef WORDLOOM_SRC_UNICASE_H_
#define WORDLOOM_SRC_UNICASE_H_

#include <string>
#include <string_view>

namespace wordloom {

// Lower-cases UTF-8 text with Unicode's full mapping, independent of any
// locale ("İ" becomes "i̇", "Σ" at a word's end "ς"). Ill-formed bytes become
// U+FFFD. Thread-safe.
std::string lower_text(std::string_view utf8);

}  // namespace wordloom

#endif  // WORDLOOM_SRC_UNICASE_H_
