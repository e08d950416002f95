#include "zeph/src/unknown_words.h"

#include "wordloom/src/tokenizer.h"
#include "wordloom/src/wordzest.h"

namespace zeph {

namespace {

using wordloom::Token;
using wordloom::TokenType;

// Only words, e-mail addresses and URLs can be unknown; numbers, dates,
// initials, abbreviations, punctuation and sentence starts never are.
bool may_be_unknown(const Token& t) {
  return t.kind == TokenType::Word || t.kind == TokenType::Email || t.kind == TokenType::Url;
}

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

  // The stream splits one chunk at a time and reuses its buffers, so the walk
  // holds no more than one chunk's tokens whatever the length of the text.
  std::string out;
  bool first = true;
  const wordloom::Tokenizer& tokenizer = album.tokenizer();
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
    if (dictionary->contains(lookup, query)) continue;
    if (userwords.find_id(lookup).found) continue;
    if (!first) out.push_back('\n');
    out.append(t.text);
    first = false;
  }
  return out;
}

}  // namespace zeph
