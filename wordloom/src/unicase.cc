#include "wordloom/src/unicase.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <cstdint>

#include "wordloom/src/utf8.h"

namespace wordloom {
namespace {

enum class Case { kLower, kUpper };

// Maps the case of UTF-8 text with Unicode's full mapping under the root
// (language-independent) locale; one character may become several.
std::string map_case(std::string_view utf8, Case to) {
  // One pass over the bytes finds the highest: below 0x80 the text is ASCII,
  // by far the most common input, which needs no trip through ICU; from 0xC4
  // on (a lead byte) it holds a character above U+00FF.
  unsigned char highest = 0;
  for (const char c : utf8) highest = std::max(highest, static_cast<unsigned char>(c));
  if (highest < 0x80) {
    std::string out(utf8);
    const char from_first = to == Case::kLower ? 'A' : 'a';
    const char from_last = to == Case::kLower ? 'Z' : 'z';
    for (char& c : out) {
      if (c >= from_first && c <= from_last) c = static_cast<char>(c ^ 0x20);
    }
    return out;
  }
  // ICU counts in 32 bits; no word or context comes near that size.
  if (utf8.size() > 0x7FFFFFFF) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size() + 8);
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  const icu::StringPiece in(utf8.data(), static_cast<std::int32_t>(utf8.size()));
  // The empty locale id selects the root mapping.
  if (to == Case::kLower) {
    icu::CaseMap::utf8ToLower("", 0, in, sink, nullptr, status);
  } else {
    icu::CaseMap::utf8ToUpper("", 0, in, sink, nullptr, status);
  }
  if (U_FAILURE(status)) return std::string(utf8);
  // Lookups compare lower-case text, so it is composed too. Composition can
  // change only text with a character above U+00FF, such as a combining mark;
  // ISO-8859-1 text is left as it is.
  if (to == Case::kLower && highest >= 0xC4) return compose_text(out);
  return out;
}

}  // namespace

std::string lower_text(std::string_view utf8) { return map_case(utf8, Case::kLower); }

std::string upper_text(std::string_view utf8) { return map_case(utf8, Case::kUpper); }

std::string compose_text(std::string_view utf8) {
  if (utf8.size() > 0x7FFFFFFF || !utf8::valid(utf8)) return std::string(utf8);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  icu::StringByteSink<std::string> sink(&out);
  const icu::StringPiece in(utf8.data(), static_cast<std::int32_t>(utf8.size()));
  nfc->normalizeUTF8(0, in, sink, nullptr, status);
  if (U_FAILURE(status)) return std::string(utf8);
  return out;
}

std::string compose_beyond_latin1(std::string_view utf8) {
  const bool beyond = std::any_of(utf8.begin(), utf8.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0xC4; });
  return beyond ? compose_text(utf8) : std::string(utf8);
}

}  // namespace wordloom
