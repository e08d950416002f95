// Writes valid compressed-dictionary blobs (layout in wordloom/src/wordzest.h)
// for tests and benchmarks.
#ifndef TESTSUPPORT_WORDZEST_BUILDER_H_
#define TESTSUPPORT_WORDZEST_BUILDER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "wordloom/src/wordzest.h"

namespace testsupport {

struct ZestEntry {
  std::string text;         // UTF-8; must fit ISO-8859-1
  std::uint32_t attr = 0;   // written only when not 0
  std::uint32_t magnet = 0; // 1-based index after sorting; written only when not 0
  // When not empty: the magnet number becomes the 1-based sorted index of the
  // first entry with this exact text (which must exist).
  std::string magnet_to = {};
};

// The entries sorted by zestcompare (stable: equal ones keep their order),
// prefix-compressed with shared lengths of at most 31 bytes and 0 at every
// 32nd entry, after the five header lines, ended by the marker 0x80.
std::vector<std::uint8_t> build_wordzest_blob(std::vector<ZestEntry> entries);

// The blob of words without attributes or magnets.
std::vector<std::uint8_t> build_wordzest_blob(const std::vector<std::string>& words);

// A dictionary made from the entries, initialised. Aborts when init fails,
// which only a bug in the builder or the reader can cause.
wordloom::Wordzest build_wordzest(std::vector<ZestEntry> entries);

}  // namespace testsupport

#endif  // TESTSUPPORT_WORDZEST_BUILDER_H_
