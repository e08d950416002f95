/*
 * Read-only queries over the trailing tokens: the word being typed, the last two tokens when both
 * are letter words, and the token windows that end at the caret.
 */
#include "wordloom/src/sentence.h"

#include <algorithm>
#include <utility>

#include "wordloom/src/unicase.h"

namespace wordloom {

Token Sentence::last_word() const {
  // A trailing sentence start means nothing is typed yet, so the empty Word token is returned.
  if (tokens_.empty() || tokens_.back().kind == TokenType::SentenceStart) {
    return Token{std::string_view(), TokenType::Word};
  }
  Token t = tokens_.back();
  // The flag is set on the returned copy only, never in tokens_.
  if (tokens_.size() >= 2 && tokens_[tokens_.size() - 2].kind == TokenType::SentenceStart) {
    t.sentence_start = true;
  }
  return t;
}

std::optional<WordPair> Sentence::last_two_words() const {
  if (tokens_.size() < 2) return std::nullopt;
  const Token& a = tokens_[tokens_.size() - 2];
  const Token& b = tokens_.back();
  const Dfa& alpha = pattern_dfa(Pattern::Alpha);
  std::string a_text = compose_beyond_latin1(a.deref());
  // The text is composed first, so "e" plus a combining acute matches ALPHA as é does; a live or
  // dead answer rejects the pair before the second text is composed.
  if (potentially_matches(alpha, a_text) != kMatch) return std::nullopt;
  std::string b_text = compose_beyond_latin1(b.deref());
  if (potentially_matches(alpha, b_text) != kMatch) return std::nullopt;
  return WordPair{a, b, std::move(a_text), std::move(b_text)};
}

PredBases Sentence::pred_bases() const {
  PredBases bases;
  const std::size_t n = tokens_.size();
  // With 5 tokens, k runs 3 then 2 and gives two windows; with 2 tokens only k = 2; below two
  // tokens the body never runs.
  for (std::size_t k = std::min<std::size_t>(n, 3); k >= 2; --k) {
    bases.windows_[bases.count_++] = std::span<const Token>(tokens_).last(k);
  }
  return bases;
}

}  // namespace wordloom
