/*
 * Builds one fixed language model spec with ranked words, a compressed dictionary, n-gram lists
 * keyed by word ids, an id map, confusables and abbreviations. Only the layout version differs
 * between calls, so every version's seeds and loaded models hold the same words.
 */
#include "fuzz/sample_album.h"

#include <string>
#include <vector>

#include "testsupport/wordzest_builder.h"

namespace fuzzing {

testsupport::AlbumSpec sample_album(std::uint8_t version) {
  testsupport::AlbumSpec s;
  s.version = version;
  s.label = "fuzz sample";
  s.date = "2026-12-16T12:00:00Z";
  s.language = 1;
  s.flag = 1;
  s.wp1 = testsupport::words_of({"the", "The", "then", "there", "their", "they", "cat", "sat",
                                 "on", "mat", "café", "naïve", "don't", "e-mail"},
                                3);
  // Gives the first word, "the", rank 9 in place of the rank words_of set for it.
  s.wp1[0].rank = 9;
  s.wp2 = testsupport::words_of({"a", "an", "and", "is", "it"}, 1);

  std::vector<testsupport::ZestEntry> zest = {
      {"cat"}, {"cats"}, {"sat"}, {"mat"}, {"matt", 0x10}, {"there"}, {"their", 0x20},
      {"they're", 0x40}, {"Paris"}, {"NATO"}, {"café"}, {"e-mail"}, {"email"},
      {"teh", 0x2000, 0, "the"}, {"the"}, {"tull-lista"}, {"well", 0x8000}, {"old", 0x0103}};
  const std::vector<std::uint8_t> blob = testsupport::build_wordzest_blob(zest);
  // The dictionary is kept as the blob's bytes in a string, with its entry count, 18 here.
  s.wp2z = testsupport::DictionarySpec{std::string(blob.begin(), blob.end()), zest.size()};

  // Ids are positions in the idmap (format 8) or in wp1 (formats 6 and 7).
  testsupport::PredListSpec one{1, {6}, {}};
  // By the rule above, ids 7, 8 and 9 name "sat", "on" and "mat", and 6 names "cat", in every
  // layout, since the idmap repeats the first ten wp1 words in order.
  testsupport::PredListSpec ids{2, {7, 8, 9}, {}};
  testsupport::PredListSpec pairs{3, {}, {{2, 200}, {3, 100}, {0xFFFF, 5}}};
  s.ngrams = {{0xFFFF, {{0, ids}, {6, one}}}, {0, {{6, pairs}, {7, one}}}};
  s.idmap = {"the", "The", "then", "there", "their", "they", "cat", "sat", "on", "mat"};

  // Each word maps to positions in confusable_sets, so "they're" reaches both lines and "their"
  // and "there" only the first.
  s.confusable_index = {{"their", {0}}, {"there", {0}}, {"they're", {0, 1}}};
  s.confusable_sets = {"<their> or <there>\n#US# <they're>\n", "<they're> <they are>\n"};
  s.abbreviations = {"e.g.", "U.S."};
  return s;
}

}  // namespace fuzzing
