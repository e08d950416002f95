// The text-file singles reader: the input is the file, read through the
// exported zeph_singles_load_textfile (one 8192-byte buffer, lines across
// its edges), then listed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_folder.h"
#include "wordloom/src/album.h"
#include "zeph/include/zeph.h"
#include "zeph/src/capi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzzing::fuzz_folder() + "/words.txt";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;

  Zeph* engine = zeph_new();
  if (engine == nullptr) return 0;
  if (zeph_singles_load_textfile(engine, path.c_str(), 2, "title", "description") == 0) {
    // The words as a prediction reads them.
    const wordloom::Album& album = engine->engine.album();
    const auto& words = engine->engine.catalogue()[0].wordlist;
    (void)album.fuzzy_search(words, "mat", SIZE_MAX);
    (void)album.multi_word_search(words, album.tokenize("on the m"));
  }
  ZephSinglesList* list = zeph_singles_list(engine);
  zeph_singles_free_list(list);
  zeph_free(engine);
  return 0;
}
