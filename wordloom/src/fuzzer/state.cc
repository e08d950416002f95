#include "wordloom/src/fuzzer/state.h"

namespace wordloom::fuzzer {
namespace {

constexpr std::uint64_t kAlternationPenalty = 5;

// Key codes of the letter keys: row * 31 + column, so keys of different rows
// are never within 1 of each other.
constexpr std::array<std::uint8_t, 256> kKeyCodes = [] {
  std::array<std::uint8_t, 256> codes{};
  const auto row = [&codes](const char* keys, std::uint8_t first) {
    for (std::uint8_t i = 0; keys[i] != 0; ++i) {
      codes[static_cast<std::uint8_t>(keys[i])] = static_cast<std::uint8_t>(first + i);
    }
  };
  row("qwertyuiop\xE5", 11);
  row("asdfghjkl\xF6\xE4", 42);
  row("zxcvbnm", 73);
  return codes;
}();

// pos + advance, clamped to `size` (pos <= size); written so that no advance,
// however large, can wrap around.
std::uint64_t advance_clamped(std::uint64_t pos, std::uint64_t advance, std::uint64_t size) {
  return advance >= size - pos ? size : pos + advance;
}

}  // namespace

void State::forward(const RuleMatch& m) {
  typed_pos = advance_clamped(typed_pos, m.typed_advance, typed.size());
  word_pos = advance_clamped(word_pos, m.dict_advance, word.size());
  total += m.cost;
  const char first = m.label.empty() ? '\0' : m.label.front();
  if (first == '=') return;
  if (first == '~') {
    if (marker == U'P') {
      total += kAlternationPenalty;
      marker = U'X';
    } else {
      marker = U'~';
    }
  } else {
    if (marker == U'~') {
      total += kAlternationPenalty;
      marker = U'X';
    } else {
      marker = U'P';
    }
  }
}

bool keys_are_neighbors(std::uint8_t a, std::uint8_t b) {
  const int ca = kKeyCodes[a];
  const int cb = kKeyCodes[b];
  return ca != 0 && cb != 0 && (ca - cb <= 1 && cb - ca <= 1);
}

}  // namespace wordloom::fuzzer
