/*
 * Tests the confusable-word notes: strip_variant filters a note's lines by a variant prefix,
 * Confusables::get looks a word up through the index and returns the joined sets only when they
 * mark two different words, and deserialize reads the index and the sets from a record stream. The
 * sample model holds sets built to hit each case of get, including an index entry that names a
 * missing set.
 */
#include "wordloom/src/confusables.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testsupport/langdata.h"

namespace wordloom {
namespace {

TEST(Confusables, StripVariant) {
  // Unprefixed lines are kept for every variant; lines prefixed by another variant are dropped,
  // "\r\n" comes out as "\n" and each kept line ends in "\n".
  const std::string set = "<their> or <there>\r\n@A <color> in A\n@B <colour> in B\n@A \n\nend";
  struct Case {
    const char* variant;
    const char* expected;
  } cases[] = {
      {"", "<their> or <there>\r\n@A <color> in A\n@B <colour> in B\n@A \n\nend"},
      {"@A ", "<their> or <there>\n<color> in A\n\nend\n"},
      {"@B ", "<their> or <there>\n<colour> in B\n\nend\n"},
  };
  // An empty variant returns the text untouched, with no line-end normalising.
  for (const auto& c : cases) EXPECT_EQ(strip_variant(set, c.variant), c.expected) << c.variant;
  EXPECT_EQ(strip_variant("a\n", "@A "), "a\n");
  EXPECT_EQ(strip_variant("", "@A "), "");
}

Confusables sample() {
  Confusables c;
  c.sets = {
      "<their> is not <there>",   // 0
      "@B <lose> or <loose>",     // 1: only variant B marks two words
      "<to> and <to>",            // 2: one word marked twice
      "<it> and <>",              // 3: one word and an empty mark
      "no marks at all",          // 4
      "<a>\n",                    // 5
      "<b>",                      // 6
  };
  // "ab" lists set 6 before set 5 to show that get joins sets in index order; "junk" names set 9,
  // past the seven sets, which get skips.
  c.index = {{"their", {0}}, {"lose", {1}}, {"to", {2}}, {"it", {3}},
             {"plain", {4}}, {"ab", {6, 5}}, {"junk", {9, 0}}, {"none", {}}};
  return c;
}

TEST(Confusables, GetGivesNotesThatMarkTwoWords) {
  const Confusables c = sample();
  struct Case {
    const char* word;
    const char* variant;
    std::optional<std::string> note;
  } cases[] = {
      {"their", "", "<their> is not <there>"},
      {"Their", "@A ", "<their> is not <there>\n"},  // lower-case lookup
      {"THEIR", "", "<their> is not <there>"},
      {"lose", "@B ", "<lose> or <loose>\n"},
      {"lose", "@A ", std::nullopt},  // nothing left after the filter
      {"lose", "", "@B <lose> or <loose>"},
      {"to", "", std::nullopt},
      {"it", "", "<it> and <>"},
      {"plain", "", std::nullopt},
      {"ab", "", "<b><a>\n"},  // sets joined with nothing between them
      {"junk", "", "<their> is not <there>"},  // set 9 does not exist
      {"none", "", std::nullopt},
      {"absent", "", std::nullopt},
  };
  // With an empty variant the raw set is returned, "@B " prefix included; a word marked twice is
  // still one word, while an empty mark "<>" counts as a second.
  for (const auto& c2 : cases) EXPECT_EQ(c.get(c2.word, c2.variant), c2.note) << c2.word;
}

TEST(Confusables, DeserializeKeepsTheLaterEntryOfAWord) {
  // Layout: u64 entry count, then per entry a key, a u64 id count and u16 ids; then a u64 set
  // count and the sets as byte strings.
  const auto bytes = testsupport::ByteWriter()
                         .u64(2)
                         .bytes("w").u64(1).u16(0)
                         .bytes("w").u64(2).u16(1).u16(0)
                         .u64(2).bytes("<w> <v>").bytes("<v> <w>")
                         .take();
  RecordReader in(bytes);
  const Confusables c = Confusables::deserialize(in);
  ASSERT_TRUE(in.ok()) << in.error();
  EXPECT_EQ(in.remaining(), 0u);
  ASSERT_EQ(c.index.size(), 1u);
  // The second "w" entry replaces the first rather than merging with it.
  EXPECT_EQ(c.index.at("w"), (std::vector<std::uint16_t>{1, 0}));
  EXPECT_EQ(c.sets.size(), 2u);
}

}  // namespace
}  // namespace wordloom
