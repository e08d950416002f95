// The tokenizer on arbitrary bytes and on the same bytes made valid UTF-8
// (each ill-formed sequence replaced by U+FFFD): the context of the caret,
// the lazy stream of every token, the split of each chunk and the type of a
// text, with the "word being typed" (partial) mode on and off.
//
// Input: one flag byte, then the text. Flag bit 0 set: the first line of the
// text (up to a line feed) is one more abbreviation of the language, the rest
// is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wordloom/src/sentence.h"
#include "wordloom/src/tokenizer.h"
#include "wordloom/src/utf8.h"

namespace {

using wordloom::Token;
using wordloom::TokenType;
using wordloom::Tokenizer;

void read_token(const Token& t) {
  (void)t.char_count();
  (void)t.has_repeated_char();
  (void)t.can_be_autocorrected();
  (void)t.to_string();
}

// The text split at white space, as the tokenizer splits it; ill-formed
// bytes belong to the chunk around them.
std::vector<std::string_view> chunks(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const std::int32_t cp = wordloom::utf8::next(text, pos);
    if (pos <= at) pos = at + 1;  // never stall on a bad byte
    if (cp >= 0 && wordloom::utf8::is_white_space(cp)) {
      out.push_back(text.substr(start, at - start));
      start = pos;
    }
  }
  out.push_back(text.substr(start));
  return out;
}

void tokenize_all(const Tokenizer& tokenizer, std::string_view text) {
  const wordloom::Sentence sentence(tokenizer.tokenize(text));
  for (const Token& t : sentence.tokens()) read_token(t);
  read_token(sentence.last_word());
  (void)sentence.last_two_words();
  for (const auto& window : sentence.pred_bases()) {
    for (const Token& t : window) read_token(t);
  }

  for (const Token& t : tokenizer.tokens(text)) read_token(t);

  for (std::string_view chunk : chunks(text)) {
    for (bool partial : {false, true}) {
      for (const Token& t : tokenizer.split_substring(chunk, partial)) read_token(t);
    }
  }
  for (bool partial : {false, true}) (void)TokenType::classify(text, partial);
}

std::string made_valid(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const std::int32_t cp = wordloom::utf8::next(text, pos);
    if (pos <= at) pos = at + 1;
    wordloom::utf8::append(out, cp < 0 ? 0xFFFDu : static_cast<std::uint32_t>(cp));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> abbreviations = {"e.g.", "U.S.", "f.eks.", "m.fl."};
  if ((data[0] & 1) != 0) {
    const std::size_t eol = text.find('\n');
    abbreviations.emplace_back(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
  }
  const Tokenizer tokenizer(std::move(abbreviations));

  tokenize_all(tokenizer, text);
  if (!wordloom::utf8::valid(text)) {
    const std::string valid = made_valid(text);
    tokenize_all(tokenizer, valid);
  }
  return 0;
}
