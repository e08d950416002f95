// The sample English model: the language data of the prediction benchmarks
// (bench/predict_bench.cc, bench/engines_bench.cc) and of
// build/sample/en.album, which the example program (examples/predict.c) and
// its tests load. A sample for trying the library, not a model for use.
//
// Every word of a word list is in its compressed dictionary. Its first word
// list, its n-gram vocabulary and its bigram and trigram lists are counted
// from English text (the fortune files of Debian's fortunes package); only
// its three confusable sets (their/there/they're, to/too/two, its/it's) and
// its short list of abbreviations ("e.g.", "etc.", "Mr.", "a.m." and the
// like, which the tokenizer keeps whole and which end no sentence) are
// written by hand.
#ifndef TESTSUPPORT_SAMPLE_MODEL_H_
#define TESTSUPPORT_SAMPLE_MODEL_H_

#include <string>
#include <vector>

#include "testsupport/langdata.h"

namespace testsupport {

// Debian's American English word list (package wamerican), about 100 000
// words: the dictionary of the sample model.
inline constexpr char kAmericanEnglishWords[] = "/usr/share/dict/american-english";

// Debian's fortune files (package fortunes), about 450 000 words of English:
// the text that the sample model's counts come from.
inline constexpr char kFortuneFolder[] = "/usr/share/games/fortunes";

// A fortune file that read_fortunes could not read: its path, as the folder
// was given joined with its name, and why.
struct FortuneFileError {
  std::string file;
  std::string reason;
};

// The fortunes of the English fortune files in `folder`, one text each, file
// by file in the order of their names: every file whose name has no
// extension (the .dat indexes and .u8 links have one) except "ascii-art"
// (drawings) and "translate-me" (Latin and French); a folder, or a link to
// one, is passed over. A line "%" ends a fortune. Overstruck text (a
// character, a backspace, another character) keeps the last character; any
// other control character but the line feed reads as a space. Empty when
// the folder cannot be opened, and when one of its fortune files cannot be
// read (a dangling symbolic link, a FIFO or device, a file that cannot be
// opened or fails while read): fortunes of the other files alone would
// count to another model. `error`, when given, then names that file (or
// the folder, when listing it fails).
std::vector<std::string> read_fortunes(const std::string& folder, FortuneFileError* error = nullptr);

// The plain (not sealed) English language data made from `words` (UTF-8,
// normally the lines of kAmericanEnglishWords; words that do not fit
// ISO-8859-1 are left out) and the counts over `texts` (UTF-8, normally
// read_fortunes(kFortuneFolder)):
// - the dictionary: every word;
// - the first word list: the most frequent words, ranked by count;
// - the n-gram lists: for each word and pair of words, the words that follow
//   them most often, scored by count.
// Each text is read as the model's own tokenizer reads it, with the model's
// abbreviations: one is a single token, with its dot, after which no
// sentence begins ("Mr. Smith"). Only words that `words` holds count, as
// `words` writes them: a text's word is taken as it stands, except that a
// capitalized first word of a sentence is taken in lower case when `words`
// holds that form and the texts do not write the capitalized one more often
// within sentences ("It", "Will" count as "it", "will"; "I", "John" stay).
// An n-gram never reaches across a sentence end, a text's end, punctuation
// or a word that `words` does not hold (such as "Mr.", which is not "Mr").
// The same inputs give the same bytes, whatever the order of the texts;
// empty when no word fits ISO-8859-1.
Bytes sample_english_model(const std::vector<std::string>& words, const std::vector<std::string>& texts);

}  // namespace testsupport

#endif  // TESTSUPPORT_SAMPLE_MODEL_H_
