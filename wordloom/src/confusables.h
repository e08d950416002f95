// Sets of easily confused words, each with a note text in which the confusable
// words are marked as <word>.
//
// A set text is lines separated by line feeds (a carriage return before a line
// feed is tolerated). A line that begins with '@' belongs to one spelling
// variant: its first three bytes are the variant marker ("@A ", "@B "), the
// rest is its text. Other lines belong to every variant.
//
// Read only after loading; lookups are thread-safe.
#ifndef WORDLOOM_SRC_CONFUSABLES_H_
#define WORDLOOM_SRC_CONFUSABLES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "wordloom/src/record_reader.h"
#include "wordloom/src/unicase.h"

namespace wordloom {

struct Confusables {
  // For a word, the numbers of the sets it belongs to, in note order.
  std::unordered_map<std::string, std::vector<std::uint16_t>, TextHash, TextEq> index;
  // The text of each set, by set number from 0.
  std::vector<std::string> sets;

  // The note for `word` (looked up as given, then in lower case) seen in
  // `variant` ("" for none, else a three-byte marker): the concatenation of
  // its sets' texts, given only when it marks at least two distinct words.
  // Set numbers beyond `sets` (malformed data) are skipped.
  std::optional<std::string> get(std::string_view word, std::string_view variant) const;

  // Reads the record: a map from text to vector of u16, then a vector of
  // text. A word that occurs twice keeps the later entry.
  static Confusables deserialize(RecordReader& in);
};

// The set text as seen in one variant: with an empty marker unchanged;
// otherwise the lines without other variants' marker lines, the variant's own
// lines without their marker, each line ending in a line feed.
std::string strip_variant(std::string_view set_text, std::string_view variant);

}  // namespace wordloom

#endif  // WORDLOOM_SRC_CONFUSABLES_H_
