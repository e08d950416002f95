// Marker types that tag a word list with its list number.
#ifndef WORDLOOM_SRC_MARKERS_H_
#define WORDLOOM_SRC_MARKERS_H_

#include <cstdint>

namespace wordloom {

// The number of a word list. A candidate found in no list carries 0 beside
// these values; 0 is not a WordlistType.
enum class WordlistType : std::uint8_t {
  Wp1 = 1,       // the language data's first list, source of completions
  Wp2 = 2,       // the language data's second list
  WpUser = 3,    // the user's own words
  WpCustom = 4,  // the word list of a single
};

struct Wp1 { static constexpr WordlistType kType = WordlistType::Wp1; };
struct Wp2 { static constexpr WordlistType kType = WordlistType::Wp2; };
struct WpUser { static constexpr WordlistType kType = WordlistType::WpUser; };
struct WpCustom { static constexpr WordlistType kType = WordlistType::WpCustom; };

}  // namespace wordloom

#endif  // WORDLOOM_SRC_MARKERS_H_
