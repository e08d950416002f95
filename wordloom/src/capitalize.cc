/*
 * Classifies UTF-8 text by letter case and upper-cases the first letter of a word. ASCII letters
 * are tested directly and other code points through ICU's Unicode case properties. captype reads
 * the first code point, then collapses the later cased characters into runs.
 */
#include "wordloom/src/capitalize.h"

#include <unicode/uchar.h>

#include "wordloom/src/utf8.h"

namespace wordloom {
namespace {

enum class Case { kNone, kLower, kUpper };

Case case_of(std::int32_t cp) {
  // A negative value from utf8::next, which marks bytes it cannot decode, counts as uncased.
  if (cp < 0) return Case::kNone;
  if ((cp >= 'a' && cp <= 'z') || u_isULowercase(cp)) return Case::kLower;
  if ((cp >= 'A' && cp <= 'Z') || u_isUUppercase(cp)) return Case::kUpper;
  return Case::kNone;
}

}  // namespace

CapType Capitalize::captype(std::string_view utf8) {
  if (utf8.empty()) return CapType::Other;
  std::size_t pos = 0;
  const Case first = case_of(utf8::next(utf8, pos));
  if (first == Case::kNone) return CapType::Other;

  // The classes of the later cased characters with runs collapsed: we only
  // need to know whether the sequence is empty, [lower], [upper] or longer.
  Case run = Case::kNone;
  int runs = 0;
  while (pos < utf8.size()) {
    const Case c = case_of(utf8::next(utf8, pos));
    if (c == Case::kNone || c == run) continue;
    run = c;
    // A second run means both classes occur later, e.g. "HeLLo": e starts a lower run, L an upper
    // one, so the text is Other.
    if (++runs > 1) return CapType::Other;
  }
  if (first == Case::kLower) {
    return (runs == 0 || run == Case::kLower) ? CapType::Lowercase : CapType::Other;
  }
  // "I" has no later cased run and is Capitalized; "USA" has one upper run and falls through to
  // Uppercase.
  if (runs == 0 || run == Case::kLower) return CapType::Capitalized;
  return CapType::Uppercase;
}

std::string Capitalize::capitalize(std::string_view utf8) {
  if (utf8.empty()) return {};
  std::size_t pos = 0;
  const std::int32_t cp = utf8::next(utf8, pos);
  if (case_of(cp) != Case::kLower) return std::string(utf8);
  std::string out;
  // The two spare bytes leave room for an upper-case form whose UTF-8 is longer than the
  // lower-case one.
  out.reserve(utf8.size() + 2);
  utf8::append(out, static_cast<std::uint32_t>(u_toupper(cp)));
  out.append(utf8.substr(pos));
  return out;
}

}  // namespace wordloom
