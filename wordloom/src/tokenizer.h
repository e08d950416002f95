// Tokens of the text before the caret, and their types.
//
// A token borrows its characters from the text that was tokenized and is
// valid only while that text lives. Its type says what kind of text it is
// (a word, a number, an e-mail address, ...); types 0 to 11 stand for a class
// of tokens and show a placeholder such as "<NUM>" in place of their own text
// unless the token is `literal`. Every consumer (the sentence context, the
// n-gram model, the engine) works on that effective text.
//
// The types are recognised by eight patterns, each compiled once per process
// into an anchored automaton that answers, for a text, whether it is a whole
// match, could still grow into one as the user types on, or never can.
#ifndef WORDLOOM_SRC_TOKENIZER_H_
#define WORDLOOM_SRC_TOKENIZER_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "wordloom/src/result.h"

// PCRE2's compiled pattern; only tokenizer.cc sees the library's header.
struct pcre2_real_code_8;

namespace wordloom {

// ---------------------------------------------------------------------------
// Anchored automata

// The answers of potentially_matches.
enum MatchAnswer : std::uint8_t {
  kMatch = 0,  // the whole text is a match
  kLive = 1,   // a proper prefix of some match: typing on may complete it
  kDead = 2,   // no text that begins with this one is a match
};

// One compiled pattern: anchored at the start, leftmost-first (once a
// higher-priority alternative has matched, lower-priority ones are dropped).
// Immutable after building and safe to use from any number of threads.
// Move-only; a default-constructed (or moved-from) Dfa answers kDead to
// every non-empty text.
class Dfa {
 public:
  Dfa() = default;
  Dfa(Dfa&& other) noexcept : code_(other.code_), jit_(other.jit_) {
    other.code_ = nullptr;
    other.jit_ = false;
  }
  Dfa& operator=(Dfa&& other) noexcept;
  Dfa(const Dfa&) = delete;
  Dfa& operator=(const Dfa&) = delete;
  ~Dfa();

  bool ok() const { return code_ != nullptr; }
  // Whether the pattern runs as machine code (else PCRE2's interpreter, with
  // the same answers); and whether this PCRE2 has a JIT at all.
  bool jit_compiled() const { return jit_; }
  static bool jit_available();

 private:
  friend Result<Dfa> build_dfa(std::string_view pattern);
  friend MatchAnswer potentially_matches(const Dfa& dfa, std::string_view text);
  friend MatchAnswer potentially_matches_valid(const Dfa& dfa, std::string_view text);

  pcre2_real_code_8* code_ = nullptr;
  bool jit_ = false;  // compiled to machine code for both match modes
};

// Compiles a pattern over Unicode characters (UTF-8), anchored, with "."
// matching anything but a line feed. Fails only on a malformed pattern; the
// tokenizer's own patterns always compile.
Result<Dfa> build_dfa(std::string_view pattern);

// Whether `text` matches, may still match or can never match. The empty text
// is kLive. Ill-formed UTF-8 is kDead.
MatchAnswer potentially_matches(const Dfa& dfa, std::string_view text);

// The tokenizer's patterns, one per pattern-recognised type, plus the words.
enum class Pattern : std::uint8_t {
  Alpha,    // words of letters: A-Z, a-z, U+00C0 to U+00FF
  Day,      // day of the month
  Number,
  Email,
  Url,      // URL or host name
  Tld,      // top-level domain
  Initial,  // capital letter with a dot
  Abbrev,   // small letter with a dot
};

// The pattern's text as compiled.
std::string_view pattern_text(Pattern p);

// The process-wide automaton of a pattern, built on its first use (once, even
// when several threads ask at the same time) and never freed.
const Dfa& pattern_dfa(Pattern p);

// ---------------------------------------------------------------------------
// Token types

// The type of a token: an unsigned 8-bit value. Compares and switches like
// the enumerators of Value.
class TokenType {
 public:
  enum Value : std::uint8_t {
    SentenceStart = 0,  // "<S>"
    Space = 1,          // "<SPACE>": the empty text between white space
    Zero = 2,           // "<ZERO>"
    One = 3,            // "<ONE>"
    Day = 4,            // "<DAY>"
    Number = 5,         // "<NUM>"
    Email = 6,          // "<EMAIL>"
    Url = 7,            // "<URL>"
    Tld = 8,            // "<TLD>"
    Initial = 9,        // "<INITIAL>"
    Abbrev = 10,        // "<ABBREV>"
    Ellipsis = 11,      // "<ELLIPSIS>"
    Punctuation = 12,   // one punctuation character, "." or "-": its own text
    Word = 13,          // anything else: its own text
  };

  constexpr TokenType() = default;
  constexpr TokenType(Value v) : value_(v) {}  // NOLINT: implicit by design
  constexpr operator Value() const { return value_; }  // NOLINT

  // nullopt for a value above 13.
  static std::optional<TokenType> from_u8(std::uint8_t v);
  constexpr std::uint8_t to_u8() const { return value_; }

  // The placeholder of types 0 to 11; empty for 12 and 13, which always
  // stand for their own text.
  std::string_view placeholder() const;
  constexpr bool has_placeholder() const { return value_ <= Ellipsis; }

  // The type of a text. With `partial`, a text that is still a proper prefix
  // of a pattern's match counts as that pattern's type: the word being typed
  // is classified by what it may become.
  static TokenType classify(std::string_view text, bool partial);

 private:
  Value value_ = Word;
};

// True when the character is a punctuation mark that the tokenizer splits
// off words: within ISO-8859-1 the 57 characters of ASCII punctuation and
// symbols except ' - . and `, the signs from U+00A1 to U+00BF except ª ´ µ º,
// and × ÷; above U+00FF every character of Unicode's punctuation (Pc, Pd, Ps,
// Pe, Pi, Pf, Po) and symbol (Sm, Sc, Sk, So) categories except U+2019, the
// typographic apostrophe. Text of ISO-8859-1 characters alone is therefore
// split as it always was; “quotes”, dashes and … come off the words they
// touch. Negative values (ill-formed UTF-8) are not punctuation.
bool is_punctuation(std::int32_t cp);

// ---------------------------------------------------------------------------
// Tokens

// The text of an inserted sentence-start token.
inline constexpr std::string_view kSentenceStartText = "<S>";

struct Token {
  std::string_view text;            // borrowed: a piece of the tokenized text or "<S>"
  TokenType kind = TokenType::Word;
  bool literal = false;             // show `text` even for types 0 to 11
  bool sentence_start = false;      // set only by Sentence::last_word

  // The effective text: `text` for types 12 and 13 or when literal, else
  // the type's placeholder. Borrowed like `text`.
  std::string_view deref() const {
    return (literal || !kind.has_placeholder()) ? text : kind.placeholder();
  }
  std::string to_string() const { return std::string(deref()); }

  // Whether the effective text equals `other`.
  bool eq(std::string_view other) const { return deref() == other; }

  // Number of Unicode characters of the effective text.
  std::size_t char_count() const;

  // Whether, after full Unicode lower-casing, some character of the effective
  // text occurs three times in a row (Helllo, AaA). The text is read composed,
  // as the encoder reads it: "e" + U+0300 three times is "èèè".
  bool has_repeated_char() const;

  // Lower case or capitalized, and no character repeated three times (both
  // read from the composed text).
  bool can_be_autocorrected() const;

  // Field-by-field identity, for tests and containers.
  friend bool operator==(const Token&, const Token&) = default;
};

// Writes the effective text.
std::ostream& operator<<(std::ostream& out, const Token& token);

// ---------------------------------------------------------------------------
// Tokenizer

class TokenStream;

// Splits text into typed tokens, keeping the language's abbreviations (such
// as "e.g.") whole. Immutable after construction; all methods are const and
// may run concurrently.
class Tokenizer {
 public:
  Tokenizer() = default;
  // The abbreviations with their dots, as the language data stores them.
  explicit Tokenizer(std::vector<std::string> abbreviations);

  const std::vector<std::string>& abbreviations() const { return abbreviations_; }
  bool is_abbreviation(std::string_view text) const;

  // The tokens of a text without white space, in text order: leading
  // punctuation, the body, trailing punctuation and dots. `partial` marks the
  // word being typed. The empty text gives one space token.
  std::vector<Token> split_substring(std::string_view text, bool partial) const;

  // The context of the caret from the last 100 characters of `text`: the word
  // being typed (last, with `literal` set) and up to two tokens before it,
  // with single space tokens where the text had extra white space, preceded
  // by a sentence-start token when a sentence ends within reach.
  std::vector<Token> tokenize(std::string_view text) const;

  // Every token of a whole text, lazily. Chunks of 101 bytes or more between
  // white space are skipped; a sentence-start token follows ".", "!" and "?".
  // The stream borrows this tokenizer and the text: keep the text alive
  // while iterating (in C++20 a range-for does not extend the life of a
  // temporary string passed in here).
  TokenStream tokens(std::string_view text) const;

  friend bool operator==(const Tokenizer& a, const Tokenizer& b) {
    return a.abbreviations_ == b.abbreviations_;
  }

 private:
  friend class TokenStream;
  void split_into(std::string_view text, bool partial, std::vector<Token>& out,
                  std::vector<Token>& trailing) const;
  // Where a listed abbreviation begins in `x` once one or more of its leading
  // punctuation marks are left out ("(e.g." gives 1); 0 when none does.
  std::size_t abbreviation_after_punctuation(std::string_view x) const;

  std::vector<std::string> abbreviations_;  // stored order
  std::vector<std::string> sorted_;         // the same, sorted, for lookups
};

// The lazy sequence of Tokenizer::tokens: call next() until it gives nullopt,
// or iterate with a range-for. Single pass.
class TokenStream {
 public:
  TokenStream(const Tokenizer& tokenizer, std::string_view text)
      : tokenizer_(&tokenizer), text_(text) {}

  std::optional<Token> next();

  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Token;
    using difference_type = std::ptrdiff_t;
    using pointer = const Token*;
    using reference = const Token&;

    iterator() = default;
    explicit iterator(TokenStream* stream) : stream_(stream) { ++*this; }
    const Token& operator*() const { return current_; }
    const Token* operator->() const { return &current_; }
    iterator& operator++() {
      auto t = stream_->next();
      if (t) {
        current_ = *t;
      } else {
        stream_ = nullptr;
      }
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator& a, const iterator& b) { return a.stream_ == b.stream_; }

   private:
    TokenStream* stream_ = nullptr;
    Token current_;
  };

  iterator begin() { return iterator(this); }
  iterator end() { return iterator(); }

 private:
  const Tokenizer* tokenizer_;
  std::string_view text_;
  std::size_t pos_ = 0;        // start of the next chunk
  bool chunks_done_ = false;   // the last chunk has been taken
  std::vector<Token> pending_;  // tokens of the current chunk
  std::vector<Token> trailing_;  // scratch for split
  std::size_t index_ = 0;      // next of pending_ to yield
  bool start_due_ = false;     // a sentence start follows the last token
};

}  // namespace wordloom

#endif  // WORDLOOM_SRC_TOKENIZER_H_
