#include "zeph/src/unknown_words.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <unicode/uchar.h>

#include "wordloom/src/encoder.h"
#include "wordloom/src/tokenizer.h"
#include "wordloom/src/utf8.h"
#include "wordloom/src/wordzest.h"

namespace zeph {

namespace {

using wordloom::Token;
using wordloom::TokenType;

// Whether the text holds a letter (Unicode's Alphabetic property).
bool has_letter(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::int32_t cp = wordloom::utf8::next(text, pos);
    if (cp >= 0 && u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  }
  return false;
}

// Only words, e-mail addresses and URLs can be unknown; numbers, dates,
// initials, abbreviations, punctuation and sentence starts never are. The
// tokenizer keeps hyphens, apostrophes and dots inside words, so a row of
// hyphens or dots, a date written with hyphens or a lone apostrophe comes as
// a word; without a letter it cannot be a misspelt word and is not listed
// either.
bool may_be_unknown(const Token& t) {
  if (t.kind == TokenType::Email || t.kind == TokenType::Url) return true;
  return t.kind == TokenType::Word && has_letter(t.text);
}

// The answers of the last lookups, so that the frequent words of a long text
// ("the", "and", ...) are not looked up again at every occurrence: a dictionary
// lookup decodes a few hundred entries, a hit here compares a few bytes.
// Direct-mapped: each word has one slot, chosen by its hash, and a newer word
// with the same slot takes it over. Fixed size, so the memory stays the same
// however long the text; words longer than a slot's key are not kept.
class LookupMemo {
 public:
  // The remembered answer for `word`, or nullopt.
  std::optional<bool> get(std::string_view word) const {
    const Slot& s = slots_[slot_of(word)];
    if (s.length == 0 || s.length != word.size() ||
        std::memcmp(s.key.data(), word.data(), word.size()) != 0) {
      return std::nullopt;
    }
    return s.known;
  }

  void put(std::string_view word, bool known) {
    if (word.empty() || word.size() > kKeyBytes) return;
    Slot& s = slots_[slot_of(word)];
    std::memcpy(s.key.data(), word.data(), word.size());
    s.length = static_cast<std::uint8_t>(word.size());
    s.known = known;
  }

 private:
  static constexpr std::size_t kSlots = 2048;  // a power of two
  static constexpr std::size_t kKeyBytes = 30;

  struct Slot {
    std::array<char, kKeyBytes> key{};
    std::uint8_t length = 0;  // 0: empty
    bool known = false;
  };

  static std::size_t slot_of(std::string_view word) {
    return std::hash<std::string_view>{}(word) & (kSlots - 1);
  }

  std::array<Slot, kSlots> slots_{};
};

// The word inside the marks that text puts around it: one leading hyphen
// (the second part of a compound written apart, as in "”Arkiv”-menyn") and
// every apostrophe at either end ('quoted', teachers’). Read as the encoder
// reads every lookup, where ’ and ´ are the apostrophe. Nullopt when no mark
// is cut, nothing is left, or the word does not fit the dictionary's alphabet.
std::optional<std::string> without_edge_marks(std::string_view word) {
  const std::optional<std::string> bytes = wordloom::Encoder::try_encode(word);
  if (!bytes) return std::nullopt;
  std::string_view bare = *bytes;
  if (bare.starts_with('-')) bare.remove_prefix(1);
  const std::size_t first = bare.find_first_not_of('\'');
  if (first == std::string_view::npos) return std::nullopt;
  bare = bare.substr(first, bare.find_last_not_of('\'') + 1 - first);
  if (bare.size() == bytes->size()) return std::nullopt;
  return wordloom::Encoder::decode(bare);
}

// Texts shorter than this are looked up word by word; a memo would cost more
// to set up than it saves.
constexpr std::size_t kMemoFromBytes = 4096;

}  // namespace

std::optional<std::string> unknown_words(const Zeph& engine, std::string_view text,
                                         std::uint32_t variant) {
  const wordloom::Album& album = engine.album();
  const wordloom::Wordzest* dictionary = album.wp2z();
  if (dictionary == nullptr) return std::nullopt;

  // Every spelling level counts, entries with bit 0x8000 are known words
  // here, magnet entries are not.
  const wordloom::WordzestQuery query{
      .variant = variant, .filter = 0, .admit_bit15 = 1, .admit_magnets = 0, .require_bit4 = 0};
  const auto& userwords = engine.userwords();
  const std::unique_ptr<LookupMemo> memo =
      text.size() >= kMemoFromBytes ? std::make_unique<LookupMemo>() : nullptr;
  const auto is_known = [&](std::string_view word) {
    if (const std::optional<bool> remembered = memo ? memo->get(word) : std::nullopt) {
      return *remembered;
    }
    const bool known = dictionary->contains(word, query) || userwords.find_id(word).found;
    if (memo) memo->put(word, known);
    return known;
  };

  // The stream splits one chunk at a time and reuses its buffers, so the walk
  // holds no more than one chunk's tokens whatever the length of the text.
  const wordloom::Tokenizer& tokenizer = album.tokenizer();
  std::string out;
  bool first = true;
  for (const Token& t : tokenizer.tokens(text)) {
    if (!may_be_unknown(t)) continue;
    // The tokenizer keeps the language's listed abbreviations ("e.g.") whole,
    // as words; they are words of the language, never misspellings. Only such
    // a word can end with a dot, so the list is searched for no other.
    if (t.text.ends_with('.') && tokenizer.is_abbreviation(t.text)) continue;
    // The first part of a compound written apart ("well- and ill-bred") is
    // known when the word without its hyphen is.
    std::string_view lookup = t.text;
    if (lookup.ends_with('-')) lookup.remove_suffix(1);

    // The text as it stands first: marks are left out only for a word that
    // is unknown with them, so leaving them out never makes a word unknown.
    if (is_known(lookup)) continue;
    if (const std::optional<std::string> bare = without_edge_marks(lookup); bare && is_known(*bare)) {
      continue;
    }
    if (!first) out.push_back('\n');
    out.append(t.text);
    first = false;
  }
  return out;
}

}  // namespace zeph
