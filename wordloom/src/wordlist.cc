/*
 * Turns a stored list number into a list type, and gives the case-insensitive order that the
 * lists' searches use.
 */
#include "wordloom/src/wordlist.h"

#include <algorithm>

namespace wordloom {

std::optional<WordlistType> wordlist_type_from(std::uint16_t number) {
  if (number < 1 || number > 4) return std::nullopt;
  return static_cast<WordlistType>(number);
}

namespace wordlist_detail {

// Ordered first by the folded lower-cased bytes, then by length, then by the lower-cased bytes
// alone. This gives case variants that fold equal a strict order.
int compare_lowered(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t fa = fold_byte(lower_byte(static_cast<std::uint8_t>(a[i])));
    const std::uint8_t fb = fold_byte(lower_byte(static_cast<std::uint8_t>(b[i])));
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  // On an equal folded prefix the shorter word comes first: "ab" before "abc".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t la = lower_byte(static_cast<std::uint8_t>(a[i]));
    const std::uint8_t lb = lower_byte(static_cast<std::uint8_t>(b[i]));
    if (la != lb) return la < lb ? -1 : 1;
  }
  return 0;
}

}  // namespace wordlist_detail
}  // namespace wordloom
