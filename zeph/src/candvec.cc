#include "zeph/src/candvec.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "wordloom/src/unicase.h"

namespace zeph {
namespace {

using wordloom::CapType;
using wordloom::Capitalize;
using wordloom::TokenType;
using wordloom::upper_text;

// Writes every apostrophe (U+0027) and acute accent (U+00B4) as the
// typographic apostrophe U+2019.
void typographic_apostrophes(std::string& word) {
  constexpr std::string_view kRight = "\xE2\x80\x99";
  if (word.find('\'') == std::string::npos && word.find("\xC2\xB4") == std::string::npos) return;
  std::string out;
  out.reserve(word.size() + 8);
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '\'') {
      out.append(kRight);
    } else if (word[i] == '\xC2' && i + 1 < word.size() && word[i + 1] == '\xB4') {
      out.append(kRight);
      ++i;
    } else {
      out.push_back(word[i]);
    }
  }
  word = std::move(out);
}

// Whether `entry`, already in the list, is at least as good as a newcomer with
// the same word, so that the newcomer is not wanted.
bool at_least_as_good(const CandidateConcrete& entry, const CandidateConcrete& newcomer) {
  if (entry.fuzzy == newcomer.fuzzy) return entry.rank <= newcomer.rank;
  return entry.fuzzy == 0;
}

}  // namespace

Candvec::Candvec(const wordloom::Token& token, std::uint64_t limit, std::uint8_t language)
    : token_(token),
      // The typed text as the lists write words: composed.
      typed_(wordloom::compose_beyond_latin1(token.deref())),
      limit_(std::min(limit, kMaxLimit)),
      language_(language),
      typed_case_(Capitalize::captype(typed_)) {
  candidates_.reserve(capacity());
}

bool Candvec::goes_before(const CandidateConcrete& a, CapType a_case, const CandidateConcrete& b) {
  if (a.fuzzy != b.fuzzy) return a.fuzzy == 0;
  if (a.rank != b.rank) return a.rank < b.rank;
  return a_case == CapType::Lowercase && Capitalize::captype(b.word) == CapType::Capitalized;
}

void Candvec::adapt_case(std::string& word) const {
  const bool space_start = token_.kind == TokenType::Space && token_.sentence_start;
  // The first candidate (normally the typed word itself) keeps its case.
  if (candidates_.empty() && !space_start) return;
  const CapType word_case = Capitalize::captype(word);
  if (typed_case_ == CapType::Uppercase) {
    if (word_case != CapType::Uppercase) word = upper_text(word);
    return;
  }
  const bool capitalize =
      space_start ||
      (token_.kind != TokenType::Space && token_.sentence_start && typed_case_ == CapType::Lowercase) ||
      typed_case_ == CapType::Capitalized;
  if (capitalize && word_case != CapType::Capitalized) word = Capitalize::capitalize(word);
}

void Candvec::add_candidate(CandidateConcrete c) {
  // A word that holds a NUL byte reaches the caller cut at the NUL, perhaps
  // empty, and accepting it would replace the typed text with less. Any list
  // may hold one (a catalogue file, language data), so none is offered.
  if (c.word.find('\0') != std::string::npos) return;

  const std::string_view typed = typed_;

  adapt_case(c.word);
  typographic_apostrophes(c.word);
  if (!std::string_view(c.word).starts_with(typed)) c.differs = 1;
  if (c.replace_len == 0) c.replace_len = token_.char_count();

  // A phonetic match that the list already holds as a candidate that is not
  // better is exact after all: it was found both ways.
  if (!candidates_.empty() && c.fuzzy != 0 && c.rank < 4) {
    for (const CandidateConcrete& e : candidates_) {
      if (e.word == c.word && e.fuzzy == 0 && e.rank >= c.rank) {
        c.rank = 0;
        c.fuzzy = 0;
        break;
      }
    }
  }

  std::size_t pos = candidates_.size();
  if (c.magnet != 0) {
    pos = 1;
  } else {
    const CapType c_case = Capitalize::captype(c.word);
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
      const CandidateConcrete& e = candidates_[i];
      if (e.word == c.word) {
        if (at_least_as_good(e, c)) return;
        pos = i;
        break;
      }
      if (goes_before(c, c_case, e)) {
        pos = i;
        break;
      }
    }
  }

  // Only phonetic matches may sit in the places past the limit.
  if (c.fuzzy == 0 && pos >= limit_) return;

  std::erase_if(candidates_, [&](const CandidateConcrete& e) { return e.word == c.word; });

  // A newcomer within the limit pushes the last wanted candidate out, unless
  // that one is a phonetic match, which may stay behind the limit.
  if (candidates_.size() >= limit_ && pos < limit_ && candidates_[limit_ - 1].fuzzy == 0) {
    candidates_.erase(candidates_.begin() + static_cast<std::ptrdiff_t>(limit_ - 1));
  }

  if (candidates_.size() >= capacity()) {
    // A newcomer that ranks after every entry of a full list is not wanted;
    // dropping the last entry for it would put a worse candidate in place of
    // a better one.
    if (pos >= capacity()) return;
    candidates_.pop_back();
  }

  if (pos >= candidates_.size()) {
    candidates_.push_back(std::move(c));
  } else {
    candidates_.insert(candidates_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(c));
  }
}

}  // namespace zeph
