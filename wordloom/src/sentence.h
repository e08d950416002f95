// The token context of the caret: what Tokenizer::tokenize made of the text
// before it.
#ifndef WORDLOOM_SRC_SENTENCE_H_
#define WORDLOOM_SRC_SENTENCE_H_

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "wordloom/src/tokenizer.h"

namespace wordloom {

// The runs of trailing tokens that Sentence::pred_bases offers, longest first:
// at most two windows, each borrowed from the sentence.
class PredBases {
 public:
  using Window = std::span<const Token>;

  const Window* begin() const { return windows_.data(); }
  const Window* end() const { return windows_.data() + count_; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const Window& operator[](std::size_t i) const { return windows_[i]; }

 private:
  friend class Sentence;
  std::array<Window, 2> windows_{};
  std::size_t count_ = 0;
};

// The two words before the caret that may join into one (Sentence::
// last_two_words): the tokens, which borrow the tokenized text, and their
// effective texts composed the way the encoder reads them, so that a letter
// written with a combining mark is the letter that holds it.
struct WordPair {
  Token first;
  Token second;
  std::string first_text;
  std::string second_text;
};

// The tokens of the text before the caret, in text order: the word being
// typed last (with `literal` set), at most two counted tokens before it,
// possibly preceded by a sentence-start token. The tokens borrow the
// tokenized text: a sentence is valid only while that text lives.
// Read-only queries; one owner.
class Sentence {
 public:
  Sentence() = default;
  explicit Sentence(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  // The token being typed. An empty sentence, or one that ends with a
  // sentence start, gives the empty word (type 13). `sentence_start` is set
  // when the token directly follows a sentence start.
  Token last_word() const;

  // The last two tokens when both effective texts, composed, are words of
  // letters (the ALPHA pattern matched whole: A-Z, a-z, U+00C0 to U+00FF);
  // nullopt otherwise. "cafe" + U+0301 qualifies as "café" does.
  std::optional<WordPair> last_two_words() const;

  // The last min(n, 3) tokens, then the last 2; nothing below two tokens.
  // Windows are taken as they are, placeholders and punctuation included.
  PredBases pred_bases() const;

  const std::vector<Token>& tokens() const { return tokens_; }
  std::size_t size() const { return tokens_.size(); }
  bool empty() const { return tokens_.empty(); }
  const Token& operator[](std::size_t i) const { return tokens_[i]; }

 private:
  std::vector<Token> tokens_;
};

}  // namespace wordloom

#endif  // WORDLOOM_SRC_SENTENCE_H_
