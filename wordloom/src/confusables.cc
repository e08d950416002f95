/*
 * Looks up the note of easily confused words for a word. deserialize fills index (word to set
 * numbers) and sets (set texts) from a RecordReader. get finds the word's set numbers, filters
 * each set's text for one spelling variant with strip_variant and concatenates the results. It
 * returns the note only when marks_two_words finds two different <word> marks in it.
 */
#include "wordloom/src/confusables.h"

#include <algorithm>
#include <utility>

#include "wordloom/src/unicase.h"

namespace wordloom {
namespace {

// True when the note marks at least two distinct words. A mark is '<', any
// run of bytes other than '>' (line feeds included, possibly empty), '>';
// marks are found left to right without overlapping.
bool marks_two_words(std::string_view note) {
  // Only the first mark is kept; the note qualifies as soon as any later mark differs from it, so
  // "<their> or <their>" fails and "<their> or <there>" passes.
  std::optional<std::string_view> first;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = note.find('<', pos);
    if (open == std::string_view::npos) return false;
    const std::size_t close = note.find('>', open + 1);
    // A '<' with no later '>' ends the search, so marks after it are never seen.
    if (close == std::string_view::npos) return false;
    const std::string_view word = note.substr(open + 1, close - open - 1);
    if (!first) {
      first = word;
    } else if (word != *first) {
      return true;
    }
    pos = close + 1;
  }
}

}  // namespace

std::string strip_variant(std::string_view set_text, std::string_view variant) {
  if (variant.empty()) return std::string(set_text);
  std::string out;
  // The extra byte covers the line feed added after a last line that had none.
  out.reserve(set_text.size() + 1);
  std::size_t pos = 0;
  while (pos < set_text.size()) {
    std::size_t end = set_text.find('\n', pos);
    const std::size_t next = end == std::string_view::npos ? set_text.size() : end + 1;
    if (end == std::string_view::npos) end = set_text.size();
    std::string_view line = set_text.substr(pos, end - pos);
    // Only a line ended by a line feed loses a trailing '\r'; a final line without one keeps it.
    if (end < set_text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = next;
    if (!line.empty() && line.front() == '@') {
      // A marker line needs text after its three-byte marker; with variant "@A ", "@A color"
      // becomes "color", while "@B colour" and a bare "@A " are dropped.
      if (line.size() < 4 || !line.starts_with(variant)) continue;
      line.remove_prefix(3);
    }
    out.append(line);
    out.push_back('\n');
  }
  return out;
}

std::optional<std::string> Confusables::get(std::string_view word,
                                            std::string_view variant) const {
  auto it = index.find(word);
  // Falls back to the lower-case form, so "Their" finds the entry stored for "their".
  if (it == index.end()) it = index.find(lower_text(word));
  if (it == index.end()) return std::nullopt;
  std::string note;
  for (const std::uint16_t set : it->second) {
    if (set >= sets.size()) continue;
    note += strip_variant(sets[set], variant);
  }
  // An empty note arises when the word has no valid sets or every line was filtered out.
  if (note.empty() || !marks_two_words(note)) return std::nullopt;
  return note;
}

Confusables Confusables::deserialize(RecordReader& in) {
  Confusables c;
  // Smallest entry: an empty text and an empty vector, 8 bytes each.
  const std::uint64_t entries = in.count("confusables index count", 16);
  c.index.reserve(RecordReader::reserve_for(entries, sizeof(decltype(c.index)::value_type)));
  for (std::uint64_t i = 0; i < entries && in.ok(); ++i) {
    std::string word = in.text("confusables word");
    const std::uint64_t n = in.count("confusables set numbers", 2);
    std::vector<std::uint16_t> numbers;
    numbers.reserve(RecordReader::reserve_for(n, sizeof(std::uint16_t)));
    for (std::uint64_t k = 0; k < n && in.ok(); ++k) numbers.push_back(in.u16("set number"));
    // Stops before inserting, so an entry cut short by a read failure never reaches the index.
    if (!in.ok()) break;
    c.index.insert_or_assign(std::move(word), std::move(numbers));
  }
  const std::uint64_t sets = in.count("confusables sets count", 8);
  c.sets.reserve(RecordReader::reserve_for(sets, sizeof(std::string)));
  for (std::uint64_t i = 0; i < sets && in.ok(); ++i) c.sets.push_back(in.text("confusables set"));
  return c;
}

}  // namespace wordloom
