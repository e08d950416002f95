// The phonetic walk over a run of dictionary entries, sharing work between
// neighbouring entries.
//
// Sorted entries share long prefixes. A step of a rule set at list position p
// reads the list word only at p - 2 .. p + 3 (and behind p); bytes at or
// after the word's end read as 0. So when two words agree on their first L
// bytes (lower-cased, as the walk sees them), every step taken at a position
// p with p + 4 <= L, and that moves to at most L, is the same step for both:
// same rule, same advances (no clamping happens below L), same cost and
// marker. The walk therefore keeps a stack of its states, each with the
// furthest list byte that the steps leading to it depended on (its extent,
// exclusive), and the next entry resumes from the deepest state whose extent
// fits in the prefix it shares with the previous walked entry. A rule set
// that can tell that its answer did not depend on W2 or W3 says so (the
// English rules do, fuzzer::en::match_window), which lets more entries
// share the step.
//
// The same reasoning settles whole runs: when a walk ends (it fails, or it
// matches with a cost) having depended only on its first X bytes, every
// following entry that keeps those X bytes ends the same way. The lcp array
// (one byte per entry: the lower-cased prefix shared with the previous entry,
// 255 when the two are equal as the walk sees them) finds the end of such a
// run with a byte scan; a failing run is skipped without decoding it, a
// matching run only has its attribute bits read to apply the query. A walk
// that ends on both words used up depended on the list word's length, so
// only equal words share its result.
//
// The rule set is a template parameter so that each language's table is
// compiled into its own copy of the walk (the instantiations live in the rule
// sets' source files). A rule set may read the window, both positions, the
// total and marker, and list bytes up to word_pos + 3; it must not read the
// list word's length or bytes further ahead. The rule sets of this library
// keep to that.
//
// Only reads the dictionary; scratch lives in the call. Safe to run on
// several threads at once over different or the same ranges.
#ifndef WORDLOOM_SRC_FUZZER_DICT_WALK_H_
#define WORDLOOM_SRC_FUZZER_DICT_WALK_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "wordloom/src/fuzzer/state.h"
#include "wordloom/src/stringx.h"

namespace wordloom::fuzzer {

// The query test of a dictionary search, prepared once per search.
struct AttrFilter {
  std::uint32_t required = 0;  // at least one of these bits, when not 0
  std::uint32_t level = 0;     // highest admitted level, 0 no limit
  std::uint32_t excluded = 0;  // none of these bits
  bool bit4 = false;           // bit 0x10 required

  bool admits(std::uint32_t a) const {
    if (required != 0 && (a & required) == 0) return false;
    if (level != 0 && (a & 3) > level) return false;
    if ((a & excluded) != 0) return false;
    return !bit4 || (a & 0x10) != 0;
  }
};

// What the walk reads of an initialised dictionary. Entry k's header lies
// at blocks[k / 32] + offsets[k]; `lcp[k]` is the lower-cased prefix that
// entry k shares with entry k - 1 (capped at 254; 255: the two are equal
// lower-cased; lcp[0] is 0). Every entry lies inside the blob (checked by
// init).
struct DictView {
  const std::uint8_t* blob = nullptr;
  const std::size_t* blocks = nullptr;
  const std::uint16_t* offsets = nullptr;
  const std::uint8_t* lcp = nullptr;
  std::uint32_t nwords = 0;
  // The end of the blob, for reading a suffix 16 bytes at a time; without
  // it suffixes are read byte by byte.
  const std::uint8_t* blob_end = nullptr;

  const std::uint8_t* entry(std::uint32_t k) const { return blob + blocks[k >> 5] + offsets[k]; }
};

// One match: the entry's index and its cost.
struct DictHit {
  std::int32_t k = 0;
  std::uint32_t cost = 0;
};

// Entries in [first, last) that pass the filter and match the prepared typed
// word, appended to `out` in order. `first` must start a block of 32 (its
// shared length is 0).
using DictWalkFn = void (*)(const DictView& dict, std::string_view typed,
                            const AttrFilter& filter, std::uint32_t first, std::uint32_t last,
                            std::vector<DictHit>& out);

// Each language's walk, with its rules compiled in.
namespace en {
void walk_dictionary(const DictView&, std::string_view, const AttrFilter&, std::uint32_t,
                     std::uint32_t, std::vector<DictHit>&);
}
namespace sv {
void walk_dictionary(const DictView&, std::string_view, const AttrFilter&, std::uint32_t,
                     std::uint32_t, std::vector<DictHit>&);
}
namespace de {
void walk_dictionary(const DictView&, std::string_view, const AttrFilter&, std::uint32_t,
                     std::uint32_t, std::vector<DictHit>&);
}
// Any rule set, called through its pointer.
void walk_dictionary_with(RuleSet rules, const DictView&, std::string_view, const AttrFilter&,
                          std::uint32_t, std::uint32_t, std::vector<DictHit>&);

namespace dict_walk_detail {

constexpr std::uint64_t kCostLimit = 15;
constexpr std::uint64_t kUnfinishedWord = 4;
constexpr std::uint8_t kEqualWords = 255;

// The first index in [from, to) whose lcp is below `threshold` (1..255), or
// `to`. Runs of entries that keep a settled prefix are often hundreds long.
inline std::uint32_t first_below(const std::uint8_t* lcp, std::uint32_t from, std::uint32_t to,
                                 std::uint8_t threshold) {
  std::uint32_t i = from;
#if defined(__SSE2__)
  // v < threshold  <=>  min(v, threshold - 1) == v.
  const __m128i limit = _mm_set1_epi8(static_cast<char>(threshold - 1));
  while (i + 16 <= to) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lcp + i));
    const int below = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, limit), v));
    if (below != 0) return i + static_cast<std::uint32_t>(__builtin_ctz(below));
    i += 16;
  }
#endif
  while (i < to && lcp[i] >= threshold) ++i;
  return i;
}

// The header of an entry: its shared length, attribute bits, and where its
// suffix starts.
struct Header {
  std::uint32_t shared = 0;
  std::uint32_t attr = 0;
  const std::uint8_t* suffix = nullptr;
};

inline const std::uint8_t* skip_varint(const std::uint8_t* p) {
  while ((*p & 0x80) != 0) ++p;
  return p + 1;
}

inline Header read_header(const std::uint8_t* p) {
  Header h;
  const std::uint8_t b = *p++;
  h.shared = b & 0x1F;
  if ((b & 0x20) != 0) {
    std::uint32_t v = 0;
    for (;;) {
      const std::uint8_t g = *p++;
      v = v * 128 + (g & 0x7F);
      if ((g & 0x80) == 0) break;
    }
    h.attr = v;
  }
  if ((b & 0x40) != 0) p = skip_varint(p);
  h.suffix = p;
  return h;
}

inline std::uint32_t read_attr(const std::uint8_t* p) {
  const std::uint8_t b = *p++;
  if ((b & 0x20) == 0) return 0;
  std::uint32_t v = 0;
  for (;;) {
    const std::uint8_t g = *p++;
    v = v * 128 + (g & 0x7F);
    if ((g & 0x80) == 0) return v;
  }
}

// One state of the walk, and the list extent of the steps that led to it.
struct Frame {
  std::uint64_t typed_pos;
  std::uint64_t word_pos;
  std::uint64_t total;
  std::uint64_t extent;
  char32_t marker;
};

// State::forward, inlined into the walk: both positions advance (clamped to
// their word), the cost is added, and a change between the '~' class and
// the other class costs 5. False when neither position moved.
inline bool apply(State& s, const RuleMatch& m) {
  const auto advance = [](std::uint64_t pos, std::uint64_t by, std::uint64_t size) {
    return by >= size - pos ? size : pos + by;
  };
  const std::uint64_t typed_pos = advance(s.typed_pos, m.typed_advance, s.typed.size());
  const std::uint64_t word_pos = advance(s.word_pos, m.dict_advance, s.word.size());
  const bool moved = typed_pos != s.typed_pos || word_pos != s.word_pos;
  s.typed_pos = typed_pos;
  s.word_pos = word_pos;
  s.total += m.cost;
  const char first = m.label.empty() ? '\0' : m.label.front();
  if (first == '=') return moved;
  const char32_t other = first == '~' ? U'P' : U'~';
  if (s.marker == other) {
    s.total += 5;
    s.marker = U'X';
  } else {
    s.marker = first == '~' ? U'~' : U'P';
  }
  return moved;
}

// How a walk ended: matched (with its cost) or not, and the list extent that
// decided it.
struct Outcome {
  bool matched;
  std::uint64_t cost;
  std::uint64_t extent;
};

}  // namespace dict_walk_detail

// The walk over entries [first, last). `step(state, window, reads)` answers
// one step like a rule set given the State and its window (State::get_bytes);
// it sets `reads` to how many list bytes from W0 on its answer depended on
// (4 when it cannot tell: up to W3).
template <typename Step>
void walk_dictionary_range(const DictView& dict, std::string_view typed, const AttrFilter& filter,
                           std::uint32_t first, std::uint32_t last, std::vector<DictHit>& out,
                           Step&& step) {
  using namespace dict_walk_detail;
  if (first >= last) return;
  const std::uint64_t tlen = typed.size();

  // The typed word and the lower-cased text of the last entry decoded, each
  // at kPad with zeros before and after it, so that a window is two plain
  // loads.
  constexpr std::size_t kPad = 2;
  constexpr std::size_t kTail = 8;
  std::vector<std::uint8_t> typed_padded(kPad + tlen + kTail, 0);
  if (tlen != 0) std::memcpy(typed_padded.data() + kPad, typed.data(), tlen);
  std::vector<std::uint8_t> buffer(kPad + 64 + kTail, 0);
  std::size_t wlen = 0;

  // The states of the last walk; frame 0 is the start. A walk takes at most
  // as many steps as both words have bytes.
  std::vector<Frame> stack(std::min<std::uint64_t>(tlen, 64) + 64);
  std::size_t depth = 0;
  stack[0] = Frame{0, 0, 0, 0, 0};

  // Walks the current word from frame `depth` on.
  const auto walk = [&]() -> Outcome {
    const std::uint8_t* const word = buffer.data() + kPad;
    State s;
    s.typed = typed;
    s.word = std::string_view(reinterpret_cast<const char*>(word), wlen);
    const Frame& top = stack[depth];
    s.typed_pos = top.typed_pos;
    s.word_pos = top.word_pos;
    s.total = top.total;
    s.marker = top.marker;
    std::uint64_t extent = top.extent;
    for (;;) {
      if (s.typed_pos == tlen && s.word_pos == wlen) {
        // Depends on the word ending here: only an equal word shares it.
        return Outcome{true, s.total, std::max(extent, wlen + 1)};
      }
      std::array<std::uint8_t, 12> window;
      std::memcpy(window.data(), typed_padded.data() + s.typed_pos, 6);
      std::memcpy(window.data() + 6, word + s.word_pos - kPad, 6);
      std::uint64_t reads = 4;
      const std::optional<RuleMatch> m = step(static_cast<const State&>(s), window, reads);
      if (!m) {
        extent = std::max(extent, s.word_pos + reads);
        break;
      }
      // Where the step lands is the same for a longer word only when its
      // unclamped target lies within the shared prefix as well.
      extent = std::max(extent, s.word_pos + std::max(reads, std::min(m->dict_advance, wlen + 8)));
      if (!apply(s, *m)) break;
      if (s.total > kCostLimit) return Outcome{false, 0, extent};
      if (++depth == stack.size()) stack.resize(stack.size() * 2);
      stack[depth] = Frame{s.typed_pos, s.word_pos, s.total, extent, s.marker};
    }
    // The walk has ended before both words were used up.
    if (s.total > kCostLimit || s.typed_pos < tlen) return Outcome{false, 0, extent};
    return Outcome{true, s.word_pos == wlen ? s.total : s.total + kUnfinishedWord, extent};
  };

  // The smallest lcp since the last walked entry: the prefix that the entry
  // about to be walked surely shares with it.
  std::uint32_t shared_since = 0;
  std::uint32_t k = first;
  while (k < last) {
    const Header h = read_header(dict.entry(k));
    // The suffix, lower-cased, after the kept bytes; the buffer grows only
    // for a word longer than any before.
    const std::size_t keep = std::min<std::size_t>(h.shared, wlen);
    std::size_t n = 0;
#if defined(__SSE2__)
    // Most suffixes are shorter than 16 bytes: one load finds the end and
    // lower-cases them (lower_byte on every byte) without a loop whose exit
    // the branch predictor would miss for nearly every entry. The bytes
    // stored past the suffix are never read: the tail below clears the
    // first kTail of them, and a window reads at most 3 bytes past the word.
    if (dict.blob_end != nullptr && dict.blob_end - h.suffix >= 16 &&
        kPad + keep + 16 + kTail <= buffer.size()) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h.suffix));
      const int ends = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()));
      if (ends != 0) {
        n = static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(ends)));
        const __m128i at = _mm_cmpeq_epi8(v, _mm_set1_epi8(0x40));
        const __m128i lowered = _mm_or_si128(v, _mm_andnot_si128(at, _mm_set1_epi8(0x20)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer.data() + kPad + keep), lowered);
      }
    }
    if (n == 0 && h.suffix[0] != 0)
#endif
    {
      while (h.suffix[n] != 0) ++n;
      if (kPad + keep + n + kTail > buffer.size()) buffer.resize(2 * (kPad + keep + n + kTail));
      std::uint8_t* const text = buffer.data() + kPad;
      for (std::size_t i = 0; i < n; ++i) text[keep + i] = lower_byte(h.suffix[i]);
    }
    std::uint8_t* const text = buffer.data() + kPad;
    wlen = keep + n;
    std::memset(text + wlen, 0, kTail);

    const std::uint32_t shared =
        k == first ? 0 : std::min<std::uint32_t>(shared_since, dict.lcp[k]);
    if (!filter.admits(h.attr)) {
      shared_since = shared;
      ++k;
      continue;
    }
    // Back to the deepest state within the shared prefix. Extents never
    // fall with depth and frame 0's is 0, so this stops at frame 0 at the
    // latest. The first pops are made without a branch: how many there are
    // varies from entry to entry and a loop's exit would be mispredicted.
    depth -= stack[depth].extent > shared ? 1 : 0;
    depth -= stack[depth].extent > shared ? 1 : 0;
    depth -= stack[depth].extent > shared ? 1 : 0;
    while (stack[depth].extent > shared) --depth;
    const Outcome o = walk();
    if (o.matched) out.push_back(DictHit{static_cast<std::int32_t>(k), static_cast<std::uint32_t>(o.cost)});
    shared_since = kEqualWords;

    // Every following entry that keeps the first `extent` bytes ends alike.
    const auto threshold =
        static_cast<std::uint8_t>(std::min<std::uint64_t>(o.extent, kEqualWords));
    // Most walked entries start no run: one byte settles that.
    const std::uint32_t end = k + 1 < last && dict.lcp[k + 1] < threshold
                                  ? k + 1
                                  : first_below(dict.lcp, k + 1, last, threshold);
    if (o.matched) {
      for (std::uint32_t r = k + 1; r < end; ++r) {
        if (filter.admits(read_attr(dict.entry(r)))) {
          out.push_back(DictHit{static_cast<std::int32_t>(r), static_cast<std::uint32_t>(o.cost)});
        }
      }
    }
    // The buffer keeps the walked entry's text: the next entry's shared
    // bytes lie within the prefix that the whole run kept.
    k = end;
  }
}

}  // namespace wordloom::fuzzer

#endif  // WORDLOOM_SRC_FUZZER_DICT_WALK_H_
