// The exported text functions on a fixed small language model, with user
// words and user magnets taken from the input first, then the options and
// the text of one call.
//
// Input (read with FuzzedDataProvider): up to 8 user words, up to 4 user
// magnets (key, target), the call's options, then the rest as the text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/sample_album.h"
#include "wordloom/src/album.h"
#include "zeph/include/zeph.h"
#include "zeph/src/capi.h"

namespace {

// The options of one call of each text function, as the caller passes them.
struct TextCall {
  std::uint8_t autocorrect = 0;
  std::uint32_t variant = 0;
  std::uint32_t filter = 0;
  std::uint64_t max_candidates = 0;
  std::uint32_t max = 0;          // zeph_predict2
  std::int32_t variant_flag = 0;  // zeph_predict2, zeph_autocorrect
  std::string text;               // any bytes; ends at its first NUL for the C functions
};

Zeph* loaded_engine() {
  static Zeph* engine = [] {
    Zeph* e = zeph_new();
    const testsupport::Bytes data = testsupport::album_bytes(fuzzing::sample_album(8));
    if (e == nullptr || zeph_load_language_from_buf(e, data.data(), data.size()) != 0) std::abort();
    return e;
  }();
  return engine;
}

// What the engine already offers for a typed text: the user magnet for it
// and the phonetic search over the user words.
void read_user_lists(const Zeph* engine, const TextCall& call) {
  const std::string_view typed = zeph::capi::text_or_empty(call.text.c_str());
  (void)engine->engine.usermagnet(typed);
  const wordloom::Album& album = engine->engine.album();
  const wordloom::Sentence sentence = album.tokenize(typed);
  (void)album.fuzzy_search(engine->engine.userwords(), sentence.last_word().deref(), SIZE_MAX);
}

// The exported text functions with the fuzzed call; everything they hand
// out is released again.
void call_text_functions(Zeph* engine, const TextCall& call) {
  read_user_lists(engine, call);
  ZephPredictOptions o{};
  o.autocorrect = call.autocorrect;
  o.variant = call.variant;
  o.filter = call.filter;
  o.max_candidates = call.max_candidates;
  ZephPredictResult* result = zeph_predict(engine, &o, call.text.c_str());
  if (result == nullptr || result->count > ZEPH_PREDICT_MAX) std::abort();
  for (std::uint32_t i = 0; i < result->count; ++i) {
    if (result->candidates[i].word == nullptr) std::abort();
  }
  zeph_predict_result_free(result);
  ZephPredictRes2* res2 = zeph_predict2(engine, call.max, call.variant_flag, call.text.c_str());
  if (res2 != nullptr && (res2->count > ZEPH_PREDICT_MAX || res2->words[ZEPH_PREDICT_MAX] != nullptr)) {
    std::abort();
  }
  zeph_predictres2_free(res2);
  zeph_free_string(zeph_autocorrect(engine, call.variant_flag, call.text.c_str()));
  zeph_free_string(
      zeph_unknown_words(engine, call.text.c_str(), ZephLookupOptions{call.variant, call.filter}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Zeph* engine = loaded_engine();
  FuzzedDataProvider in(data, size);

  for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n) {
    const std::string word = in.ConsumeRandomLengthString(24);
    (void)zeph_add_userword(engine, word.c_str());
  }
  for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n) {
    const std::string from = in.ConsumeRandomLengthString(24);
    const std::string to = in.ConsumeRandomLengthString(24);
    (void)zeph_usermagnets_add(engine, from.c_str(), to.c_str());
  }

  TextCall call;
  call.autocorrect = in.ConsumeIntegral<std::uint8_t>();
  call.variant = in.ConsumeIntegral<std::uint32_t>();
  call.filter = in.ConsumeIntegral<std::uint32_t>();
  call.max_candidates = in.ConsumeIntegral<std::uint64_t>();
  call.max = in.ConsumeIntegral<std::uint32_t>();
  call.variant_flag = in.ConsumeIntegral<std::int32_t>();
  call.text = in.ConsumeBytesAsString(in.remaining_bytes());
  call_text_functions(engine, call);

  // The next input starts from the same engine.
  (void)zeph_clear_userwords(engine);
  (void)zeph_usermagnets_clear(engine);
  return 0;
}
