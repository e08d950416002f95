// The full Unicode case mappings of a text: lower case as lookups by text use
// it (confusables, n-gram word ids), upper case for candidates offered for a
// word typed in capitals; and the composition of a text whose letters may be
// written with combining marks. Not to be confused with the byte folding of
// stored words (stringx.h).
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
// U+FFFD. Text that holds a character above U+00FF is composed as well
// (compose_text), so that a word looked up by its lower-case text is found
// however its letters were written ("cafe" + U+0301 gives "café"). Text of
// ISO-8859-1 characters alone is already composed and is not passed through
// the composition. Thread-safe.
std::string lower_text(std::string_view utf8);

// Upper-cases UTF-8 text with Unicode's full mapping, independent of any
// locale, so that one character may become several ("ß" becomes "SS").
// Thread-safe.
std::string upper_text(std::string_view utf8);

// Unicode's canonical composition (NFC) of UTF-8 text: a letter followed by
// combining marks becomes the one character that holds them where Unicode has
// one ("e" + U+0301 becomes "é", "o" + U+0308 "ö"). Ill-formed text is
// returned unchanged. Thread-safe.
std::string compose_text(std::string_view utf8);

// compose_text for text that holds a character above U+00FF (a lead byte from
// 0xC4 on), the only text that composition can change; any other text is
// copied as it is without a trip through ICU. This is how the encoder reads
// text. Thread-safe.
std::string compose_beyond_latin1(std::string_view utf8);

}  // namespace wordloom

#endif  // WORDLOOM_SRC_UNICASE_H_
