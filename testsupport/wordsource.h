// Word lists for tests and benchmarks: a Debian dictionary file when it is
// installed, otherwise deterministic made-up words.
#ifndef TESTSUPPORT_WORDSOURCE_H_
#define TESTSUPPORT_WORDSOURCE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The lines of a word file (UTF-8), without empty lines; empty when the file
// cannot be read. Debian's lists live in /usr/share/dict.
std::vector<std::string> read_word_file(const std::string& path);

// The words of a Debian word file as UTF-8: lines that are not valid UTF-8
// are read as ISO-8859-1 (wswedish's list is), and words that do not fit
// ISO-8859-1 are left out. Empty when the file cannot be read.
std::vector<std::string> read_dictionary_words(const std::string& path);

// `count` distinct lower-case words of 2 to 12 letters, the same for a given
// seed on every run.
std::vector<std::string> synthetic_words(std::size_t count, std::uint32_t seed = 1);

// The words of `path`, or synthetic ones when the file is missing, cut or
// repeated to exactly `count` distinct entries.
std::vector<std::string> words_for_bench(const std::string& path, std::size_t count);

}  // namespace testsupport

#endif  // TESTSUPPORT_WORDSOURCE_H_
