// The singles catalogue reader on arbitrary bytes, then what reads a loaded
// catalogue: the exported list, switching singles on and off, and the
// phonetic and phrase searches over each single's words.
#include <cstddef>
#include <cstdint>
#include <span>

#include "wordloom/src/album.h"
#include "wordloom/src/singles.h"
#include "zeph/include/zeph.h"
#include "zeph/src/capi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wordloom::Result<wordloom::Catalogue> catalogue =
      wordloom::Catalogue::from_bytes(std::span<const std::uint8_t>(data, size));
  if (!catalogue.ok()) return 0;

  Zeph* engine = zeph_new();
  if (engine == nullptr) return 0;
  engine->engine.catalogue() = std::move(catalogue).value();
  const wordloom::Catalogue& loaded = engine->engine.catalogue();

  ZephSinglesList* list = zeph_singles_list(engine);
  zeph_singles_free_list(list);
  const auto count = static_cast<std::int32_t>(loaded.size());
  (void)zeph_singles_enable(engine, count - 1, 0);
  (void)zeph_singles_enable(engine, count, 1);

  const wordloom::Album& album = engine->engine.album();
  const wordloom::Sentence sentence = album.tokenize("on the m");
  for (std::size_t i = 0; i < loaded.size() && i < 4; ++i) {
    (void)album.fuzzy_search(loaded[i].wordlist, "mat", SIZE_MAX);
    (void)album.multi_word_search(loaded[i].wordlist, sentence);
  }
  zeph_free(engine);
  return 0;
}
