// Case class of a text and capitalization of a word.
#ifndef WORDLOOM_SRC_CAPITALIZE_H_
#define WORDLOOM_SRC_CAPITALIZE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace wordloom {

// The case class of a text. Upper and lower case follow Unicode's Uppercase
// and Lowercase properties; every other character is uncased.
enum class CapType : std::uint8_t {
  Lowercase = 0,    // first lower, no later upper: hello, l'avion
  Uppercase = 1,    // first upper, every later cased upper, at least one: USA
  Capitalized = 2,  // first upper, later cased ones lower or none: Hello, I
  Other = 3,        // mixed, uncased first character, or empty text
};

struct Capitalize {
  static CapType captype(std::string_view utf8);
  static bool is_lowercase(std::string_view utf8) { return captype(utf8) == CapType::Lowercase; }
  static bool is_uppercase(std::string_view utf8) { return captype(utf8) == CapType::Uppercase; }
  static bool is_capitalized(std::string_view utf8) { return captype(utf8) == CapType::Capitalized; }
  // A copy whose first character, when lower case, is replaced by its simple
  // upper-case mapping; the rest is copied unchanged.
  static std::string capitalize(std::string_view utf8);
};

}  // namespace wordloom

#endif  // WORDLOOM_SRC_CAPITALIZE_H_
