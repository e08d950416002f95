// A small language model of every field, shared by the seed writer and the
// targets that need a loaded language.
#ifndef FUZZ_SAMPLE_ALBUM_H_
#define FUZZ_SAMPLE_ALBUM_H_

#include <cstdint>

#include "testsupport/langdata.h"

namespace fuzzing {

// English words with ranks, a compressed dictionary with attributes and a
// magnet, bigrams and trigrams, confusables with variant lines and two
// abbreviations, in the layout of `version` (6, 7 or 8).
testsupport::AlbumSpec sample_album(std::uint8_t version);

}  // namespace fuzzing

#endif  // FUZZ_SAMPLE_ALBUM_H_
