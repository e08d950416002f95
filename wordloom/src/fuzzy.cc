#include "wordloom/src/fuzzy.h"

#include <array>
#include <string>

#include "wordloom/src/fuzzer/de.h"
#include "wordloom/src/fuzzer/en.h"
#include "wordloom/src/fuzzer/sv.h"

namespace wordloom {
namespace {

constexpr std::uint64_t kCostLimit = 15;     // a total above this is dropped
constexpr std::uint64_t kUnfinishedWord = 4;  // list word goes on past the typing

// `on_step` sees the label of every step applied; the distance itself passes
// a no-op, which the compiler removes.
template <typename OnStep>
std::optional<std::uint64_t> walk(fuzzer::RuleSet rules, std::string_view typed,
                                  std::string_view lowered_word, OnStep&& on_step) {
  fuzzer::State s;
  s.typed = typed;
  s.word = lowered_word;
  for (;;) {
    if (s.typed_pos == typed.size() && s.word_pos == lowered_word.size()) return s.total;
    const std::optional<fuzzer::RuleMatch> step = rules(s);
    if (!step) break;
    on_step(step->label);
    const std::uint64_t typed_before = s.typed_pos;
    const std::uint64_t word_before = s.word_pos;
    s.forward(*step);
    // A step that moves nothing ends the walk; its cost stays counted.
    if (s.typed_pos == typed_before && s.word_pos == word_before) break;
    if (s.total > kCostLimit) return std::nullopt;
  }
  if (s.total > kCostLimit || s.typed_pos < typed.size()) return std::nullopt;
  return s.word_pos == lowered_word.size() ? s.total : s.total + kUnfinishedWord;
}

}  // namespace

fuzzer::RuleSet FuzzAlgos::rules() const {
  switch (value_) {
    case En: return &fuzzer::en::match_rules;
    case De: return &fuzzer::de::match_rules;
    case Sv: break;
  }
  return &fuzzer::sv::match_rules;
}

Stringx FuzzAlgos::prep_userword(std::string_view typed_utf8) const {
  switch (value_) {
    case En: return fuzzer::en::transform_userword(typed_utf8);
    case De: return fuzzer::de::transform_userword(typed_utf8);
    case Sv: break;
  }
  return fuzzer::sv::transform_userword(typed_utf8);
}

namespace {

template <typename OnStep>
std::optional<std::uint64_t> lowered_walk(fuzzer::RuleSet rules, std::string_view typed,
                                          std::string_view word, OnStep&& on_step) {
  // The lower-cased copy of the list word lives on the stack for ordinary
  // words, so a comparison allocates nothing.
  constexpr std::size_t kStackWord = 64;
  std::array<char, kStackWord> stack;
  std::string heap;
  char* out = stack.data();
  if (word.size() > kStackWord) {
    heap.resize(word.size());
    out = heap.data();
  }
  for (std::size_t i = 0; i < word.size(); ++i) {
    out[i] = static_cast<char>(lower_byte(static_cast<std::uint8_t>(word[i])));
  }
  return walk(rules, typed, std::string_view(out, word.size()), on_step);
}

}  // namespace

std::optional<std::uint64_t> fuzzy_distance(fuzzer::RuleSet rules, std::string_view typed,
                                            std::string_view word) {
  return lowered_walk(rules, typed, word, [](std::string_view) {});
}

FuzzyTrace fuzzy_trace(fuzzer::RuleSet rules, std::string_view typed, std::string_view word) {
  FuzzyTrace trace;
  trace.cost = lowered_walk(rules, typed, word,
                            [&trace](std::string_view label) { trace.labels.push_back(label); });
  return trace;
}

std::optional<std::uint64_t> FuzzAlgos::distance_bytes(std::string_view typed,
                                                       std::string_view word) const {
  return fuzzy_distance(rules(), typed, word);
}

}  // namespace wordloom
