/*
 * Supplies word lists for tests and benchmarks in three ways: as lines read from a word file, as
 * those lines turned into UTF-8 and kept only when the encoder accepts them, or as random
 * lower-case words from a seed. words_for_bench takes words from the file and, when there are too
 * few, adds random words that are not already present.
 */
#include "testsupport/wordsource.h"

#include <fstream>
#include <random>
#include <unordered_set>

#include "wordloom/src/encoder.h"
#include "wordloom/src/utf8.h"

namespace testsupport {

std::vector<std::string> read_word_file(const std::string& path) {
  std::vector<std::string> words;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Strips the carriage return that CRLF line endings leave after getline, so such files give
    // the same words as LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) words.push_back(line);
  }
  return words;
}

std::vector<std::string> read_dictionary_words(const std::string& path) {
  std::vector<std::string> out;
  for (std::string& line : read_word_file(path)) {
    // A line that is not valid UTF-8 is taken as single-byte text and decoded; only text the
    // encoder can map back is kept.
    std::string text = wordloom::utf8::valid(line) ? std::move(line) : wordloom::Encoder::decode(line);
    if (wordloom::Encoder::try_encode(text)) out.push_back(std::move(text));
  }
  return out;
}

std::vector<std::string> synthetic_words(std::size_t count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> length(2, 12);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::unordered_set<std::string> seen;
  std::vector<std::string> words;
  words.reserve(count);
  while (words.size() < count) {
    std::string w(static_cast<std::size_t>(length(rng)), 'a');
    for (char& c : w) c = static_cast<char>(letter(rng));
    // A repeated random word is dropped and another drawn, so the loop ends only once count
    // distinct words exist.
    if (seen.insert(w).second) words.push_back(std::move(w));
  }
  return words;
}

std::vector<std::string> words_for_bench(const std::string& path, std::size_t count) {
  std::vector<std::string> words = read_word_file(path);
  if (words.size() >= count) {
    words.resize(count);
    return words;
  }
  std::unordered_set<std::string> seen(words.begin(), words.end());
  // Draws twice count candidates with the fixed seed 7, so the added words are the same on every
  // run; words the file already holds are skipped.
  for (const std::string& w : synthetic_words(count * 2, 7)) {
    if (words.size() >= count) break;
    if (seen.insert(w).second) words.push_back(w);
  }
  return words;
}

}  // namespace testsupport
