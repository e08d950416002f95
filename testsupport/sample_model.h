// The sample English model: the language data of the prediction benchmark
// (bench/predict_bench.cc) and of build/sample/en.album, which the example
// program (examples/predict.c) and its tests load.
//
// Its shape is made up but realistic: every word of a word list in the
// compressed dictionary, about 300 frequent words as the first word list,
// a bigram list for each of them, trigram lists for some of their pairs, and
// three confusable sets (their/there/they're, to/too/two, its/it's).
#ifndef TESTSUPPORT_SAMPLE_MODEL_H_
#define TESTSUPPORT_SAMPLE_MODEL_H_

#include <string>
#include <vector>

#include "testsupport/langdata.h"

namespace testsupport {

// Debian's American English word list (package wamerican), about 100 000
// words: the dictionary of the sample model.
inline constexpr char kAmericanEnglishWords[] = "/usr/share/dict/american-english";

// The plain (not sealed) English language data made from `words` (UTF-8,
// normally the lines of kAmericanEnglishWords; words that do not fit
// ISO-8859-1 are left out). The same bytes for the same words on every run;
// empty when no word fits ISO-8859-1.
Bytes sample_english_model(const std::vector<std::string>& words);

}  // namespace testsupport

#endif  // TESTSUPPORT_SAMPLE_MODEL_H_
