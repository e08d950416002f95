// The exported prediction functions, their records and the automatic
// correction.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "zeph/src/capi.h"
#include "zeph/src/results.h"

using zeph::capi::guard;
using zeph::capi::guard_void;
using zeph::capi::text_arg;
using zeph::capi::text_or_empty;

// The record layouts are part of the interface (x86-64: 8-byte pointers,
// natural alignment).
static_assert(sizeof(ZephPredictOptions) == 24);
// The options record is laid out as one reserved byte, the autocorrect byte, a reserved field at
// 2, a 4-byte variant, an 8-byte filter and an 8-byte max_candidates, which makes 24 bytes.
static_assert(offsetof(ZephPredictOptions, reserved0) == 0);
static_assert(offsetof(ZephPredictOptions, autocorrect) == 1);
static_assert(offsetof(ZephPredictOptions, reserved2) == 2);
static_assert(offsetof(ZephPredictOptions, variant) == 4);
static_assert(offsetof(ZephPredictOptions, filter) == 8);
static_assert(offsetof(ZephPredictOptions, max_candidates) == 16);
static_assert(sizeof(ZephCandidate) == 32);
static_assert(offsetof(ZephCandidate, word) == 0);
static_assert(offsetof(ZephCandidate, replace_len) == 8);
static_assert(offsetof(ZephCandidate, unknown) == 12);
static_assert(offsetof(ZephCandidate, autocorrect) == 13);
static_assert(offsetof(ZephCandidate, userword) == 14);
static_assert(offsetof(ZephCandidate, differs) == 15);
static_assert(offsetof(ZephCandidate, rank) == 16);
static_assert(offsetof(ZephCandidate, note) == 24);
// The candidates occupy bytes 8 to 328, which is 320 bytes, or ten 32-byte records. The count
// follows them.
static_assert(sizeof(ZephPredictResult) == 336);
static_assert(offsetof(ZephPredictResult, reserved) == 0);
static_assert(offsetof(ZephPredictResult, candidates) == 8);
static_assert(offsetof(ZephPredictResult, count) == 328);
// The words array (bytes 0 to 88) and the ranks array (bytes 88 to 176) each have room for eleven
// 8-byte values.
static_assert(sizeof(ZephPredictRes2) == 192);
static_assert(offsetof(ZephPredictRes2, words) == 0);
static_assert(offsetof(ZephPredictRes2, ranks) == 88);
static_assert(offsetof(ZephPredictRes2, count) == 176);
static_assert(offsetof(ZephPredictRes2, typed_known) == 184);

extern "C" {

ZephPredictResult* zeph_predict(Zeph* engine, const ZephPredictOptions* options, const char* text) {
  return guard<ZephPredictResult*>(nullptr, [&]() -> ZephPredictResult* {
    // The all-zero record is the answer to every failure, so it is made
    // first; only exhausted memory leaves nothing to return.
    auto* out = static_cast<ZephPredictResult*>(std::calloc(1, sizeof(ZephPredictResult)));
    // A text that is not well-formed UTF-8 is predicted as the empty text here, whereas
    // zeph_predict2 returns NULL for such a text.
    if (out == nullptr || engine == nullptr || options == nullptr || text == nullptr) return out;
    // The inner guard means a throw from predict keeps the zeroed record. Without it, the outer
    // guard would return NULL and the allocated record would be lost. The assignment runs only
    // after the conversion returns, so a throw leaves `out` all zero.
    guard_void([&] {
      *out = zeph::predict_result_from(engine->engine.predict(*options, text_or_empty(text)));
    });
    return out;
  });
}

ZephPredictRes2* zeph_predict2(Zeph* engine, uint32_t max, int32_t variant_flag, const char* text) {
  return guard<ZephPredictRes2*>(nullptr, [&]() -> ZephPredictRes2* {
    const auto t = text_arg(text);
    if (engine == nullptr || !t) return nullptr;
    ZephPredictOptions options{};
    options.autocorrect = 1;
    options.reserved2 = 1;
    options.variant = variant_flag != 0 ? 2 : 1;
    options.filter = 0;
    // A `max` of 0 becomes 1, and anything above ZEPH_PREDICT_MAX is capped at it; for example, 50
    // gives ZEPH_PREDICT_MAX.
    options.max_candidates = max == 0 ? 1 : std::min<uint64_t>(max, ZEPH_PREDICT_MAX);
    const zeph::Candvec list = engine->engine.predict(options, *t);
    // The prediction runs before the allocation, so when memory runs out its result is discarded
    // and NULL is returned.
    auto* out = static_cast<ZephPredictRes2*>(std::calloc(1, sizeof(ZephPredictRes2)));
    if (out != nullptr) *out = zeph::predict_res2_from(list);
    return out;
  });
}

void zeph_predict_result_free(ZephPredictResult* result) {
  guard_void([result] {
    if (result == nullptr) return;
    // The texts the record points to are released before the record itself.
    zeph::release_texts(*result);
    std::free(result);
  });
}

void zeph_predictres2_free(ZephPredictRes2* result) {
  guard_void([result] {
    if (result == nullptr) return;
    zeph::release_texts(*result);
    std::free(result);
  });
}

char* zeph_autocorrect(Zeph* engine, int32_t variant_flag, const char* text) {
  return guard<char*>(nullptr, [&]() -> char* {
    const auto t = text_arg(text);
    if (engine == nullptr || !t) return nullptr;
    // Two candidates are enough: the typed word and, behind it, the
    // correction when one is chosen.
    ZephPredictOptions options{};
    options.autocorrect = 1;
    options.variant = variant_flag != 0 ? 2 : 1;
    // A limit of 2 keeps the list to the typed word and index 1, which is where a chosen
    // correction is moved.
    options.max_candidates = 2;
    const zeph::Candvec list = engine->engine.predict(options, *t);
    const std::vector<zeph::CandidateConcrete>& c = list.candidates();
    // A default Candvec (limit 0) fails the limit test. A magnet target at index 1 without the
    // autocorrect flag also gives NULL.
    if (list.limit() < 2 || c.size() < 2 || c[1].autocorrect == 0) return nullptr;
    return zeph::c_copy_or_null(c[1].word);
  });
}

}  // extern "C"
