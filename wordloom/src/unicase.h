// The full Unicode case mappings of a text: lower case as lookups by text use
// it (confusables, n-gram word ids), upper case for candidates offered for a
// word typed in capitals. Not to be confused with the byte folding of stored
// words (stringx.h).
#ifndef WORDLOOM_SRC_UNICASE_H_
#define WORDLOOM_SRC_UNICASE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace wordloom {

// Hash and equality for unordered maps keyed by std::string that are searched
// with a std::string_view, without building a string per lookup.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct TextEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

// Lower-cases UTF-8 text with Unicode's full mapping, independent of any
// locale ("İ" becomes "i̇", "Σ" at a word's end "ς"). Ill-formed bytes become
// U+FFFD. Thread-safe.
std::string lower_text(std::string_view utf8);

// Upper-cases UTF-8 text with Unicode's full mapping, independent of any
// locale, so that one character may become several ("ß" becomes "SS").
// Thread-safe.
std::string upper_text(std::string_view utf8);

}  // namespace wordloom

#endif  // WORDLOOM_SRC_UNICASE_H_
