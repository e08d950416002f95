// Language data through zeph_load_language_from_buf, then the calls that read
// what loaded.
//
// Input: one mode byte, then the data. Mode bit 0 clear: the data is loaded
// as it is (plain data, or an envelope made elsewhere). Bit 0 set: the data
// is first sealed in an envelope with the build's album key, so that the
// fuzzer's changes to the plain bytes also reach the reader through the
// envelope.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "testsupport/langdata.h"
#include "wordloom/src/album.h"
#include "zeph/include/zeph.h"
#include "zeph/src/capi.h"

namespace {

// Texts before the caret that the loaded model is asked about.
constexpr std::string_view kProbeTexts[] = {
    "", "t", "the ", "the c", "The cat sat on the m", "Hello. Th", "e.g. the", "teh",
    "caf\xc3\xa9", "U.S. the", "their there they're", "don\xe2\x80\x99t", "e-", "mat.",
};

// Reads the loaded album the way a prediction does: tokenizing with its
// abbreviations, n-gram candidates and completions, dictionary lookups and
// the phonetic search, and confusable notes.
void read_loaded_album(const wordloom::Album& album) {
  for (std::string_view text : kProbeTexts) {
    const wordloom::Sentence sentence = album.tokenize(text);
    const wordloom::CandidateSet set = album.ngram_predict(sentence, wordloom::Options{0, 10, 0});
    (void)set;
    const std::string_view typed = sentence.empty() ? text : sentence.last_word().deref();
    if (const wordloom::Wordzest* dict = album.wp2z()) {
      for (std::uint32_t variant : {0u, 1u, 2u}) {
        wordloom::WordzestQuery q;
        q.variant = variant;
        q.admit_magnets = 1;
        if (auto hit = dict->find(typed, q)) (void)dict->word_from_magnet(*hit, q);
        (void)dict->contains(typed, q);
        if (auto magnet = dict->find_magnet(typed)) (void)dict->word_from_magnet(*magnet, q);
      }
      if (typed.size() >= 2) {
        (void)dict->fuzzy_search(typed, wordloom::WordzestQuery{}, album.language());
      }
    }
    (void)album.confusables().get(typed, "");
  }
}

// Everything that reads a freshly loaded language.
void exercise_loaded_language(Zeph* engine) {
  (void)zeph_language(engine);
  read_loaded_album(engine->engine.album());
  // The exported text functions on what loaded.
  ZephPredictOptions o{};
  o.autocorrect = 1;
  o.variant = 1;
  o.max_candidates = 10;
  for (std::string_view probe : kProbeTexts) {
    const std::string text(probe);
    zeph_predict_result_free(zeph_predict(engine, &o, text.c_str()));
    zeph_predictres2_free(zeph_predict2(engine, 3, 1, text.c_str()));
    zeph_free_string(zeph_autocorrect(engine, 0, text.c_str()));
    zeph_free_string(zeph_unknown_words(engine, text.c_str(), ZephLookupOptions{2, 0}));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool seal = (data[0] & 1) != 0;
  const std::span<const std::uint8_t> body(data + 1, size - 1);

  Zeph* engine = zeph_new();
  if (engine == nullptr) return 0;
  int32_t status;
  if (seal) {
    const testsupport::Bytes sealed =
        testsupport::seal(testsupport::Bytes(body.begin(), body.end()));
    status = zeph_load_language_from_buf(engine, sealed.data(), sealed.size());
  } else {
    status = zeph_load_language_from_buf(engine, body.data(), body.size());
  }
  if (status == 0) exercise_loaded_language(engine);
  zeph_free(engine);
  return 0;
}
