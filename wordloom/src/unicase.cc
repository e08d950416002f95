#include "wordloom/src/unicase.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <cstdint>

namespace wordloom {
namespace {

enum class Case { kLower, kUpper };

// Maps the case of UTF-8 text with Unicode's full mapping under the root
// (language-independent) locale; one character may become several.
std::string map_case(std::string_view utf8, Case to) {
  // ASCII is by far the most common input; it needs no trip through ICU.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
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
  return out;
}

}  // namespace

std::string lower_text(std::string_view utf8) { return map_case(utf8, Case::kLower); }

std::string upper_text(std::string_view utf8) { return map_case(utf8, Case::kUpper); }

}  // namespace wordloom
