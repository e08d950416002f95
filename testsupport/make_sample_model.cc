// Writes the sample English model (testsupport/sample_model.h) as plain
// language data:
//
//   make_sample_model [--words FILE] [--text FOLDER] OUTPUT
//
// The build runs it to make build/sample/en.album from Debian's American
// English list and the counts over Debian's fortune files. It fails, rather
// than fall back to made-up words or no text as the benchmark does, when the
// list or the fortunes cannot be read, and when any one fortune file cannot
// be read (a dangling link, a FIFO, a file that cannot be opened or fails
// while read), naming that file: a model on other words or fewer counts
// would predict differently from the one the example's tests expect.
//
// Exit status: 0 when OUTPUT was written, 1 when the words, the fortunes or
// one fortune file cannot be read or OUTPUT cannot be written, 2 for a wrong
// command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "testsupport/langdata.h"
#include "testsupport/sample_model.h"
#include "testsupport/wordsource.h"

namespace {

void usage(std::FILE* out) {
  std::fprintf(out,
               "usage: make_sample_model [--words FILE] [--text FOLDER] OUTPUT\n"
               "Writes the sample English language model to OUTPUT (plain, not sealed).\n"
               "  --words FILE    the dictionary's words, one a line (default %s)\n"
               "  --text FOLDER   the fortune files whose counts give the word frequencies and\n"
               "                  next-word lists (default %s)\n",
               testsupport::kAmericanEnglishWords, testsupport::kFortuneFolder);
}

int usage_error(const char* message, const char* arg) {
  std::fprintf(stderr, "make_sample_model: %s%s\n", message, arg);
  usage(stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string words_path = testsupport::kAmericanEnglishWords;
  std::string text_path = testsupport::kFortuneFolder;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return 0;
    }
    if (arg == "--words") {
      if (i + 1 == argc) return usage_error("--words needs a file", "");
      words_path = argv[++i];
    } else if (arg == "--text") {
      if (i + 1 == argc) return usage_error("--text needs a folder", "");
      text_path = argv[++i];
    } else if (arg.starts_with("-")) {
      return usage_error("unknown option ", argv[i]);
    } else if (!output.empty()) {
      return usage_error("more than one OUTPUT: ", argv[i]);
    } else {
      output = arg;
    }
  }
  if (output.empty()) return usage_error("no OUTPUT given", "");
  // Relative paths are taken from the working folder; the messages below
  // name the files in full.
  std::error_code ec;
  words_path = std::filesystem::absolute(words_path, ec).string();
  if (!ec) text_path = std::filesystem::absolute(text_path, ec).string();
  if (!ec) output = std::filesystem::absolute(output, ec).string();
  if (ec) {
    std::fprintf(stderr, "make_sample_model: cannot resolve a path: %s\n", ec.message().c_str());
    return 1;
  }

  const std::vector<std::string> words = testsupport::read_word_file(words_path);
  if (words.empty()) {
    std::fprintf(stderr,
                 "make_sample_model: cannot read any word from %s; the sample model is made from Debian's "
                 "American English list (package wamerican, which scripts/setup installs)\n",
                 words_path.c_str());
    return 1;
  }
  testsupport::FortuneFileError unreadable;
  const std::vector<std::string> texts = testsupport::read_fortunes(text_path, &unreadable);
  if (!unreadable.file.empty()) {
    std::fprintf(stderr, "make_sample_model: cannot read %s: %s\n", unreadable.file.c_str(),
                 unreadable.reason.c_str());
    return 1;
  }
  if (texts.empty()) {
    std::fprintf(stderr,
                 "make_sample_model: cannot read any fortune from %s; the sample model's counts come from "
                 "Debian's fortune files (package fortunes, which scripts/setup installs)\n",
                 text_path.c_str());
    return 1;
  }
  const testsupport::Bytes model = testsupport::sample_english_model(words, texts);
  if (model.empty()) {
    std::fprintf(stderr, "make_sample_model: no word of %s fits ISO-8859-1\n", words_path.c_str());
    return 1;
  }

  // Written beside OUTPUT and renamed, so that a failed or interrupted run
  // never leaves a model that looks complete.
  const std::string partial = output + ".partial";
  if (!testsupport::write_file(partial, model)) {
    std::filesystem::remove(partial, ec);
    std::fprintf(stderr, "make_sample_model: cannot write %s\n", partial.c_str());
    return 1;
  }
  std::filesystem::rename(partial, output, ec);
  if (ec) {
    std::fprintf(stderr, "make_sample_model: cannot write %s: %s\n", output.c_str(),
                 ec.message().c_str());
    std::filesystem::remove(partial, ec);
    return 1;
  }
  return 0;
}
