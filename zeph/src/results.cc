/*
 * Turns the engine's ranked candidate list into the fixed-size C records of the interface. Each
 * text is copied into its own malloc'ed block. Unused slots stay zero because every record starts
 * zero-initialised. release_texts frees those blocks, and the record itself is left to its owner.
 */
#include "zeph/src/results.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zeph {

char* c_copy_or_null(const std::string& text) {
  // A string with an inner NUL cannot be copied: c_str() would end the copy at that NUL.
  if (text.find('\0') != std::string::npos) return nullptr;
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

namespace {

// The same, with the empty text in place of a text that holds a NUL.
char* c_copy_or_empty(const std::string& text) {
  // The empty string holds no NUL, so here only failed allocation gives nullptr.
  return c_copy_or_null(text.find('\0') == std::string::npos ? text : std::string());
}

constexpr std::uint8_t kUserWords = 3;

}  // namespace

ZephCandidate candidate_from(const CandidateConcrete& c) {
  ZephCandidate out{};
  out.word = c_copy_or_empty(c.word);
  out.replace_len = static_cast<std::uint32_t>(c.replace_len);
  // A candidate whose wordlist is 0 was found in no list.
  out.unknown = c.wordlist == 0 ? 1 : 0;
  out.autocorrect = c.autocorrect;
  out.userword = c.wordlist == kUserWords ? 1 : 0;
  out.differs = c.differs;
  out.rank = c.rank;
  // An empty note gives NULL rather than a one-byte empty copy.
  out.note = c.note.empty() ? nullptr : c_copy_or_empty(c.note);
  return out;
}

ZephPredictResult predict_result_from(const Candvec& list) {
  ZephPredictResult out{};
  // With limit 5, 8 candidates and a maximum of 10, five entries are filled and the rest keep
  // their zeroed fields.
  const std::size_t count = std::min<std::size_t>(
      {static_cast<std::size_t>(list.limit()), list.size(), ZEPH_PREDICT_MAX});
  for (std::size_t i = 0; i < count; ++i) out.candidates[i] = candidate_from(list.candidates()[i]);
  out.count = static_cast<std::uint32_t>(count);
  return out;
}

ZephPredictRes2 predict_res2_from(const Candvec& list) {
  ZephPredictRes2 out{};
  const std::size_t count = std::min<std::size_t>(list.size(), ZEPH_PREDICT_MAX);
  for (std::size_t i = 0; i < count; ++i) {
    out.words[i] = c_copy_or_null(list.candidates()[i].word);
    out.ranks[i] = list.candidates()[i].rank;
  }
  out.count = count;
  // Reads the first candidate only when the list is non-empty and its limit is not 0.
  out.typed_known = !list.empty() && list.limit() != 0 && list.candidates()[0].wordlist != 0 ? 1 : 0;
  return out;
}

void release_texts(ZephPredictResult& result) {
  // Walks every slot, not just count; free(nullptr) does nothing, and the reset makes a second
  // release harmless.
  for (ZephCandidate& c : result.candidates) {
    std::free(c.word);
    std::free(c.note);
    c.word = nullptr;
    c.note = nullptr;
  }
}

void release_texts(ZephPredictRes2& result) {
  for (char*& w : result.words) {
    std::free(w);
    w = nullptr;
  }
}

}  // namespace zeph
