#include "wordloom/src/tokenizer.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "wordloom/src/capitalize.h"
#include "wordloom/src/unicase.h"
#include "wordloom/src/utf8.h"

namespace wordloom {

// The matcher for text already known to be well-formed UTF-8: skips PCRE2's
// own validity check, which would otherwise run once per pattern.
MatchAnswer potentially_matches_valid(const Dfa& dfa, std::string_view text);

namespace {

// ---------------------------------------------------------------------------
// The patterns, exactly as the token types are defined. "À-ÿ" is written as
// the code-point range \x{C0}-\x{FF}; a hyphen after a range or at the end of
// a bracket is a literal hyphen.

constexpr std::string_view kAlpha = R"([A-Za-z\x{C0}-\x{FF}]+)";
constexpr std::string_view kDay = "[1-2][0-9]|3[0-1]|0?[1-9]";
constexpr std::string_view kNumber = "[+-]?[0-9]+([.,]?[0-9]+)*";
// "." is any character but a line feed, so the first character is free.
constexpr std::string_view kTld = ".com|.co.uk|.net|.org|.info|.biz|.gov|.edu";
constexpr std::string_view kInitial = "[A-Z][.]";
constexpr std::string_view kAbbrev = "[a-z][.]";

constexpr std::string_view kEmail = R"((?x)
  [0-9A-Za-z]              # the local part begins with a letter or digit
  [0-9A-Za-z._-]*
  [@]
  [0-9A-Za-z]              # so does the domain
  [0-9A-Za-z._-]*
  ([.][0-9A-Za-z._-]+)+    # and it has at least one dotted label
)";

constexpr std::string_view kUrl = R"((?x)
  ((https?|ftp)[:][/]{0,2})?    # optional scheme
  [0-9A-Za-z]                   # a host begins with a letter or digit (no domain
  [0-9A-Za-z-]+                 # starts with a hyphen) and has two characters or
                                # more before its first dot, so that abbreviations
                                # such as "m.fl" and "f.eks." are not hosts
  ([.][0-9A-Za-z-]+)*           # further labels
  [.][A-Za-z]{2,4}              # the top-level domain
  ([:][0-9]+)?                  # port
  (                             # path or query; it may not end with . , ; : ! ? ( )
                                # which rather belong to the sentence around it
    [/?][0-9A-Za-z-$_+!*'(),;/?:@=&.\#]*
    [0-9A-Za-z-$_+*'/@=&\#]
  )?
)";

constexpr std::array<std::string_view, 8> kPatternTexts = {
    kAlpha, kDay, kNumber, kEmail, kUrl, kTld, kInitial, kAbbrev,
};

// A pattern that failed to compile would be a programming error caught by the
// tests; in a release it degrades to a Dfa that never matches, not to a crash.
Dfa make_pattern(Pattern p) {
  Result<Dfa> dfa = build_dfa(kPatternTexts[static_cast<std::size_t>(p)]);
  return dfa.ok() ? std::move(dfa).value() : Dfa();
}

// Each automaton is a function-local static: built on its own first use,
// exactly once even under concurrent first calls, then read-only.
const Dfa& dfa_alpha() { static const Dfa d = make_pattern(Pattern::Alpha); return d; }
const Dfa& dfa_day() { static const Dfa d = make_pattern(Pattern::Day); return d; }
const Dfa& dfa_number() { static const Dfa d = make_pattern(Pattern::Number); return d; }
const Dfa& dfa_email() { static const Dfa d = make_pattern(Pattern::Email); return d; }
const Dfa& dfa_url() { static const Dfa d = make_pattern(Pattern::Url); return d; }
const Dfa& dfa_tld() { static const Dfa d = make_pattern(Pattern::Tld); return d; }
const Dfa& dfa_initial() { static const Dfa d = make_pattern(Pattern::Initial); return d; }
const Dfa& dfa_abbrev() { static const Dfa d = make_pattern(Pattern::Abbrev); return d; }

// Match data is per thread: one small block, made on the thread's first
// match and reused, so that matching allocates nothing. One ovector pair is
// enough; only the end of the whole match is read.
struct MatchDataDeleter {
  void operator()(pcre2_match_data* md) const { pcre2_match_data_free(md); }
};

pcre2_match_data* thread_match_data() {
  thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> md(
      pcre2_match_data_create(1, nullptr));
  return md.get();
}

// `trusted`: the text is known to be well-formed UTF-8, so PCRE2's check can
// be skipped and a JIT-compiled pattern called directly.
MatchAnswer run_match(const pcre2_code* code, bool jit, std::string_view text, bool trusted) {
  if (text.empty()) return kLive;
  if (code == nullptr) return kDead;
  pcre2_match_data* md = thread_match_data();
  if (md == nullptr) return kDead;
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  const PCRE2_SIZE length = text.size();
  const auto match = (trusted && jit) ? &pcre2_jit_match : &pcre2_match;
  const std::uint32_t extra = trusted ? PCRE2_NO_UTF_CHECK : 0;

  // PARTIAL_HARD reports the first path, in priority order, that either
  // completes or runs into the end of the text. That is the automaton's
  // verdict: a completed higher-priority path drops every lower one.
  int rc = match(code, subject, length, 0, PCRE2_PARTIAL_HARD | extra, md, nullptr);
  if (rc >= 0) {
    // Rc 0 means the ovector was too small for the groups: still a match.
    return pcre2_get_ovector_pointer(md)[1] == length ? kMatch : kDead;
  }
  if (rc != PCRE2_ERROR_PARTIAL) return kDead;  // no match, or ill-formed UTF-8

  // A partial result wins over a complete one under PARTIAL_HARD; the text is
  // a whole match when a plain anchored match also reaches its end. (Never
  // ENDANCHORED: it would backtrack into branches the automaton has dropped.)
  rc = match(code, subject, length, 0, extra, md, nullptr);
  if (rc >= 0 && pcre2_get_ovector_pointer(md)[1] == length) return kMatch;
  return kLive;
}

// ---------------------------------------------------------------------------
// Characters

constexpr std::array<std::string_view, 3> kEllipses = {"..", "...", "...."};


// The code point that ends `text` at `end` (> 0) and where it starts.
// ICU's macro works on 32-bit indices; a character is at most four bytes, so
// it is given only the last four before `end`, which also serves texts beyond
// 2 GB.
std::int32_t prev_char(std::string_view text, std::size_t end, std::size_t& start) {
  const std::size_t base = end > 4 ? end - 4 : 0;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data()) + base;
  std::int32_t i = static_cast<std::int32_t>(end - base);
  UChar32 c;
  U8_PREV(s, 0, i, c);
  start = base + static_cast<std::size_t>(i);
  return c;
}

bool is_sentence_end(std::string_view text) {
  return text == "." || text == "!" || text == "?";
}

// Full lower-casing into `buf` (or `heap` when it does not fit); returns the
// lower-cased text.
std::string_view full_lower(std::string_view text, char* buf, std::int32_t cap, std::string& heap) {
  if (text.size() > (1u << 30)) return text;  // beyond ICU's 32-bit lengths; never a token
  UErrorCode err = U_ZERO_ERROR;
  icu::CheckedArrayByteSink sink(buf, cap);
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())),
                            sink, nullptr, err);
  if (U_SUCCESS(err) && !sink.Overflowed()) {
    return std::string_view(buf, static_cast<std::size_t>(sink.NumberOfBytesWritten()));
  }
  heap.clear();
  err = U_ZERO_ERROR;
  icu::StringByteSink<std::string> grow(&heap, static_cast<std::int32_t>(text.size()) + 8);
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())),
                            grow, nullptr, err);
  if (U_FAILURE(err)) return text;
  return heap;
}

}  // namespace

// ---------------------------------------------------------------------------
// Dfa

Dfa& Dfa::operator=(Dfa&& other) noexcept {
  if (this != &other) {
    pcre2_code_free(code_);
    code_ = other.code_;
    jit_ = other.jit_;
    other.code_ = nullptr;
    other.jit_ = false;
  }
  return *this;
}

Dfa::~Dfa() { pcre2_code_free(code_); }


bool Dfa::jit_available() {
  std::uint32_t jit = 0;
  return pcre2_config(PCRE2_CONFIG_JIT, &jit) >= 0 && jit != 0;
}

Result<Dfa> build_dfa(std::string_view pattern) {
  std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> ctx(
      pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
  if (!ctx) return Error{"pattern: out of memory"};
  pcre2_set_newline(ctx.get(), PCRE2_NEWLINE_LF);

  int code = 0;
  PCRE2_SIZE offset = 0;
  // Anchoring at compile time (not per match) keeps the JIT usable.
  pcre2_code* compiled =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                    PCRE2_UTF | PCRE2_ANCHORED, &code, &offset, ctx.get());
  if (compiled == nullptr) {
    std::array<PCRE2_UCHAR, 160> message{};
    pcre2_get_error_message(code, message.data(), message.size());
    return Error{"pattern at offset " + std::to_string(offset) + ": " +
                 reinterpret_cast<const char*>(message.data())};
  }
  // Without a JIT (an unsupported machine) the interpreter gives the same
  // answers, only slower.
  const bool jit = pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD) == 0;
  Dfa dfa;
  dfa.code_ = compiled;
  dfa.jit_ = jit;
  return dfa;
}

MatchAnswer potentially_matches(const Dfa& dfa, std::string_view text) {
  return run_match(dfa.code_, dfa.jit_, text, false);
}

MatchAnswer potentially_matches_valid(const Dfa& dfa, std::string_view text) {
  return run_match(dfa.code_, dfa.jit_, text, true);
}

std::string_view pattern_text(Pattern p) { return kPatternTexts[static_cast<std::size_t>(p)]; }

const Dfa& pattern_dfa(Pattern p) {
  switch (p) {
    case Pattern::Alpha: return dfa_alpha();
    case Pattern::Day: return dfa_day();
    case Pattern::Number: return dfa_number();
    case Pattern::Email: return dfa_email();
    case Pattern::Url: return dfa_url();
    case Pattern::Tld: return dfa_tld();
    case Pattern::Initial: return dfa_initial();
    case Pattern::Abbrev: return dfa_abbrev();
  }
  return dfa_alpha();
}

// ---------------------------------------------------------------------------
// TokenType

std::optional<TokenType> TokenType::from_u8(std::uint8_t v) {
  if (v > Word) return std::nullopt;
  return TokenType(static_cast<Value>(v));
}

std::string_view TokenType::placeholder() const {
  static constexpr std::array<std::string_view, 12> kPlaceholders = {
      "<S>",   "<SPACE>", "<ZERO>",    "<ONE>",   "<DAY>",    "<NUM>",
      "<EMAIL>", "<URL>", "<TLD>", "<INITIAL>", "<ABBREV>", "<ELLIPSIS>",
  };
  return has_placeholder() ? kPlaceholders[value_] : std::string_view();
}

bool is_punctuation(std::int32_t cp) {
  if (cp > 0xFF) {
    // Beyond ISO-8859-1: Unicode's punctuation and symbols (typographic
    // quotes, dashes, the ellipsis, bullets, currency signs, arrows, emoji).
    // U+2019 is the typographic apostrophe, part of words such as "don’t".
    return cp != 0x2019 && (U_GET_GC_MASK(cp) & (U_GC_P_MASK | U_GC_S_MASK)) != 0;
  }
  if (cp < 0x21 || cp > 0xF7) return false;
  if (cp < 0x80) {
    // Printable ASCII that is neither a letter, a digit, ' - . nor `.
    if ((cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')) return false;
    return cp != '\'' && cp != '-' && cp != '.' && cp != '`' && cp != 0x7F;
  }
  if (cp == 0xD7 || cp == 0xF7) return true;
  if (cp < 0xA1 || cp > 0xBF) return false;
  return cp != 0xAA && cp != 0xB4 && cp != 0xB5 && cp != 0xBA;
}

TokenType TokenType::classify(std::string_view t, bool partial) {
  if (t.empty()) return Space;
  if (t == "<S>" || t == "<s>") return SentenceStart;

  // Checked once here so that the pattern runs can skip PCRE2's own check;
  // ill-formed text matches no pattern.
  const bool valid = utf8::valid(t);
  const auto applies = [&](const Dfa& dfa) {
    if (!valid) return false;
    const MatchAnswer a = potentially_matches_valid(dfa, t);
    return a == kMatch || (partial && a == kLive);
  };

  if (applies(dfa_alpha())) return Word;
  if (t == "0") return Zero;
  if (t == "1") return One;
  if (applies(dfa_day())) return Day;
  if (applies(dfa_number())) return Number;
  if (applies(dfa_email())) return Email;
  if (applies(dfa_url())) return Url;
  if (applies(dfa_tld())) return Tld;
  if (applies(dfa_initial())) return Initial;
  if (applies(dfa_abbrev())) return Abbrev;
  if (std::find(kEllipses.begin(), kEllipses.end(), t) != kEllipses.end()) return Ellipsis;
  std::size_t pos = 0;
  if (is_punctuation(utf8::next(t, pos)) && pos == t.size()) return Punctuation;
  if (t == "." || t == "-") return Punctuation;
  return Word;
}

// ---------------------------------------------------------------------------
// Token

std::size_t Token::char_count() const { return utf8::count(deref()); }

namespace {

// Whether, after full lower-casing, some character of `text` occurs three
// times in a row.
bool repeats_a_char(std::string_view text) {
  char buf[256];
  std::string heap;
  const std::string_view lower = full_lower(text, buf, sizeof buf, heap);
  std::int32_t last = -1;
  int run = 0;
  std::size_t pos = 0;
  while (pos < lower.size()) {
    const std::int32_t cp = utf8::next(lower, pos);
    if (cp >= 0 && cp == last) {
      if (++run == 3) return true;
    } else {
      last = cp;
      run = 1;
    }
  }
  return false;
}

}  // namespace

// Both checks read the effective text composed, as the encoder reads it: a
// letter written with a combining mark ("e" + U+0300) is the letter that holds
// it, so "clientèèèle" gets the same answer however its è were typed. Only
// text with a character above U+00FF is composed; other text is copied as is.
bool Token::has_repeated_char() const { return repeats_a_char(compose_beyond_latin1(deref())); }

bool Token::can_be_autocorrected() const {
  const std::string text = compose_beyond_latin1(deref());
  const CapType c = Capitalize::captype(text);
  return (c == CapType::Lowercase || c == CapType::Capitalized) && !repeats_a_char(text);
}

std::ostream& operator<<(std::ostream& out, const Token& token) { return out << token.deref(); }

// ---------------------------------------------------------------------------
// Tokenizer

Tokenizer::Tokenizer(std::vector<std::string> abbreviations)
    : abbreviations_(std::move(abbreviations)), sorted_(abbreviations_) {
  std::sort(sorted_.begin(), sorted_.end());
}

bool Tokenizer::is_abbreviation(std::string_view text) const {
  return std::binary_search(sorted_.begin(), sorted_.end(), text,
                            [](std::string_view a, std::string_view b) { return a < b; });
}

std::size_t Tokenizer::abbreviation_after_punctuation(std::string_view x) const {
  if (sorted_.empty()) return 0;
  std::size_t pos = 0;
  while (pos < x.size()) {
    if (!is_punctuation(utf8::next(x, pos))) return 0;
    if (pos < x.size() && is_abbreviation(x.substr(pos))) return pos;
  }
  return 0;
}

std::vector<Token> Tokenizer::split_substring(std::string_view text, bool partial) const {
  std::vector<Token> out;
  std::vector<Token> trailing;
  split_into(text, partial, out, trailing);
  return out;
}

// Appends the tokens of `x` to `out` in text order. `trailing` is scratch for
// the tokens cut from the end, which are found last-first.
void Tokenizer::split_into(std::string_view x, bool partial, std::vector<Token>& out,
                           std::vector<Token>& trailing) const {
  if (x.empty()) {
    out.push_back(Token{x, TokenType::Space});
    return;
  }
  trailing.clear();
  const auto lead = [&](std::string_view t, TokenType k) { out.push_back(Token{t, k}); };
  const auto trail = [&](std::string_view t, TokenType k) { trailing.push_back(Token{t, k}); };

  // x never becomes empty inside the loop: every step that shortens it either
  // leaves something or finishes.
  for (;;) {
    if (x.back() == '.') {
      if (is_abbreviation(x)) {
        lead(x, TokenType::Word);
        break;
      }
      // An abbreviation behind opening punctuation, as in "(e.g." or "„z.B.":
      // the marks come off first, so that the dot stays with the abbreviation
      // and does not end the sentence.
      if (const std::size_t at = abbreviation_after_punctuation(x); at != 0) {
        std::size_t pos = 0;
        while (pos < at) {
          const std::size_t mark = pos;
          utf8::next(x, pos);
          lead(x.substr(mark, pos - mark), TokenType::Punctuation);
        }
        lead(x.substr(at), TokenType::Word);
        break;
      }
      const TokenType k = TokenType::classify(x, partial);
      if (k == TokenType::Initial || k == TokenType::Abbrev) {
        lead(x, k);
        break;
      }
      const std::size_t body = x.find_last_not_of('.') + 1;  // npos + 1 == 0: all dots
      const std::string_view dots = x.substr(body);
      trail(dots, TokenType::classify(dots, partial));
      if (body == 0) break;
      x = x.substr(0, body);
    }

    const TokenType k = TokenType::classify(x, partial);
    if (k != TokenType::Word) {
      lead(x, k);
      break;
    }

    std::size_t first_end = 0;
    if (is_punctuation(utf8::next(x, first_end))) {
      lead(x.substr(0, first_end), TokenType::Punctuation);
      x = x.substr(first_end);
      if (x.empty()) break;
      continue;
    }
    if (x.front() == '.') {
      lead(x.substr(0, 1), TokenType::Punctuation);
      x = x.substr(1);
      if (x.empty()) break;
      continue;
    }
    std::size_t last_start = 0;
    if (is_punctuation(prev_char(x, x.size(), last_start))) {
      trail(x.substr(last_start), TokenType::Punctuation);
      x = x.substr(0, last_start);
      continue;
    }

    // Punctuation inside: the runs between the marks are tokens of their own;
    // only the last run can be the word still being typed.
    std::size_t run_start = 0;
    std::size_t pos = 0;
    while (pos < x.size()) {
      const std::size_t at = pos;
      if (!is_punctuation(utf8::next(x, pos))) continue;
      if (at > run_start) {
        const std::string_view run = x.substr(run_start, at - run_start);
        lead(run, TokenType::classify(run, false));
      }
      lead(x.substr(at, pos - at), TokenType::Punctuation);
      run_start = pos;
    }
    // The loop above only ran to here when x ends outside the punctuation set,
    // so a last run is always left.
    const std::string_view last = x.substr(run_start);
    lead(last, TokenType::classify(last, partial));
    break;
  }
  out.insert(out.end(), trailing.rbegin(), trailing.rend());
}

std::vector<Token> Tokenizer::tokenize(std::string_view text) const {
  // 1. Only the last 100 characters count.
  constexpr int kWindow = 100;
  std::size_t start = text.size();
  for (int n = 0; n < kWindow && start > 0; ++n) {
    std::size_t prev = 0;
    prev_char(text, start, prev);
    start = prev;
  }
  text = text.substr(start);

  // Scratch reused across calls on this thread, so a keystroke allocates
  // only the result.
  thread_local std::vector<Token> chunk_tokens;
  thread_local std::vector<Token> trailing;

  std::vector<Token> r;  // built back to front, reversed at the end
  r.reserve(8);
  std::size_t spaces = 0;
  bool prev_space = false;
  bool first_chunk = true;
  bool stop = false;

  // 2-3. Chunks between white space, from the last to the first.
  std::size_t end = text.size();
  while (!stop) {
    std::size_t chunk_start = end;
    std::size_t ws_start = 0;
    bool more = false;
    while (chunk_start > 0) {
      const std::int32_t cp = prev_char(text, chunk_start, ws_start);
      if (utf8::is_white_space(cp)) {
        more = true;
        break;
      }
      chunk_start = ws_start;
    }
    const std::string_view chunk = text.substr(chunk_start, end - chunk_start);
    // Only the last chunk of the text can be a word still being typed, and
    // not when it ends a sentence.
    const bool ends_sentence =
        !chunk.empty() && (chunk.back() == '.' || chunk.back() == '!' || chunk.back() == '?');
    const bool partial = first_chunk && !ends_sentence;
    first_chunk = false;

    chunk_tokens.clear();
    split_into(chunk, partial, chunk_tokens, trailing);

    // 4. Tokens from the last to the first.
    for (auto it = chunk_tokens.rbegin(); it != chunk_tokens.rend(); ++it) {
      const Token& t = *it;
      if (is_sentence_end(t.text)) {
        r.push_back(Token{kSentenceStartText, TokenType::SentenceStart});
        stop = true;
        break;
      }
      const bool is_space = t.kind == TokenType::Space;
      if (is_space && prev_space) continue;  // a run of spaces keeps its last
      prev_space = is_space;
      if (is_space && !r.empty()) ++spaces;
      r.push_back(t);
      if (r.size() - spaces == 3) {
        stop = true;
        break;
      }
    }
    // 5. No sentence start is added at the start of the text.
    if (!more) break;
    end = ws_start;
  }

  std::reverse(r.begin(), r.end());
  // 6. The word being typed shows its own text.
  if (!r.empty()) r.back().literal = true;
  return r;
}

TokenStream Tokenizer::tokens(std::string_view text) const { return TokenStream(*this, text); }

// ---------------------------------------------------------------------------
// TokenStream

std::optional<Token> TokenStream::next() {
  for (;;) {
    if (start_due_) {
      start_due_ = false;
      return Token{kSentenceStartText, TokenType::SentenceStart};
    }
    if (index_ < pending_.size()) {
      const Token t = pending_[index_++];
      start_due_ = is_sentence_end(t.text);
      return t;
    }
    if (chunks_done_) return std::nullopt;

    // The next chunk in text order, up to the next white-space character or
    // the end of the text.
    std::size_t pos = pos_;
    std::size_t chunk_end = text_.size();
    std::size_t after = text_.size();
    while (pos < text_.size()) {
      const std::size_t at = pos;
      if (utf8::is_white_space(utf8::next(text_, pos))) {
        chunk_end = at;
        after = pos;
        break;
      }
    }
    if (pos >= text_.size() && chunk_end == text_.size()) chunks_done_ = true;
    const std::string_view chunk = text_.substr(pos_, chunk_end - pos_);
    pos_ = after;

    pending_.clear();
    index_ = 0;
    constexpr std::size_t kMaxChunkBytes = 100;
    if (chunk.size() > kMaxChunkBytes) continue;
    tokenizer_->split_into(chunk, false, pending_, trailing_);
  }
}

}  // namespace wordloom
