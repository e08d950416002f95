// zeph_unknown_words through the exported function, on a small model.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testsupport/langdata.h"
#include "testsupport/wordzest_builder.h"
#include "zeph/include/zeph.h"
#include "zeph/tests/handles.h"

namespace {

using zeph_test::Engine;

// The result as a std::string, released; "(null)" for NULL.
std::string take(char* text) {
  if (text == nullptr) return "(null)";
  std::string out(text);
  zeph_free_string(text);
  return out;
}

std::string unknown(Zeph* z, const char* text, std::uint32_t variant = 0) {
  return take(zeph_unknown_words(z, text, ZephLookupOptions{variant, 0}));
}

testsupport::AlbumSpec model(bool with_dictionary) {
  testsupport::AlbumSpec s;
  s.date = "2025-01-02T03:04:05Z";
  s.language = 1;
  s.abbreviations = {"e.g.", "z.B."};
  if (with_dictionary) {
    const std::vector<testsupport::ZestEntry> entries = {
        {"the"}, {"cat", 1}, {"sat", 2}, {"on", 3}, {"mat"}, {"and"}, {"or"}, {"well"},
        {"write"}, {"to"}, {"see"}, {"file"}, {"Paris"},
        {"colour", 0x20},           // spelling variant 2 only
        {"color", 0x40},            // spelling variant 1 only
        {"rare", 0x8000},           // known here, though hidden from predictions
        {"teh", 0x2000, 0, "the"},  // a magnet entry is no known word
        {"info@quillora.org"},
        {"hello"}, {"don't"}, {"'tis"}, {"teachers"}, {"room"}, {"was"}, {"I"}, {"think"},
        {"fine"}, {"known"}, {"wait"}, {"arkiv"}, {"menyn"}, {"he"}, {"it"}, {"café"}, {"schön"},
    };
    const std::vector<std::uint8_t> blob = testsupport::build_wordzest_blob(entries);
    s.wp2z = testsupport::DictionarySpec{std::string(blob.begin(), blob.end()),
                                             entries.size()};
  }
  return s;
}

Engine engine_with(const testsupport::AlbumSpec& spec) {
  Engine z(zeph_new());
  const testsupport::Bytes data = testsupport::album_bytes(spec);
  EXPECT_EQ(zeph_load_language_from_buf(z.get(), data.data(), data.size()), 0);
  EXPECT_EQ(zeph_add_userword(z.get(), "Quillora"), 0);
  EXPECT_EQ(zeph_add_userword(z.get(), "blorf"), 0);
  EXPECT_EQ(zeph_add_userword(z.get(), "www.quillora.org"), 0);
  return z;
}

TEST(UnknownWords, ListsWhatNeitherDictionaryNorUserWordsKnow) {
  const Engine z = engine_with(model(true));
  const std::string chunk100 = std::string(99, 'q') + "!";  // 100 bytes: split as usual
  const std::string word100 = std::string(100, 'q');
  const std::string long_url = "https://example.com/" + std::string(80, 'a') + "/zorp";  // 105
  const std::string long_word = std::string(101, 'z');

  const struct {
    std::string text;
    std::uint32_t variant;
    std::string expected;
  } cases[] = {
      {"", 0, ""},
      {"   \n\t ", 0, ""},
      {"The cat sat on the mat.", 0, ""},
      // Repeats stay repeated; the full stop and the sentence start after it
      // are not words.
      {"the zorp zorp.", 0, "zorp\nzorp"},
      {"zorp. Zorp! zorp? the", 0, "zorp\nZorp\nzorp"},
      // E-mail addresses and URLs are listed unless known.
      {"write to anna@example.com or info@quillora.org", 0, "anna@example.com"},
      {"see www.example.com/page or www.quillora.org", 0, "www.example.com/page"},
      {"see http://example.com/a?b=c.", 0, "http://example.com/a?b=c"},
      // Dotted like a host name, but ".markdown" is no top-level domain: one
      // word token, listed whole.
      {"file readme.markdown", 0, "readme.markdown"},
      // Punctuation glued to words is cut off.
      {"(cat), \"zorp\"; mat! cat/blip", 0, "zorp\nblip"},
      {"\xC2\xBFzorp?\xC2\xBB", 0, "zorp"},
      // A trailing hyphen is left out of the lookup and kept in the result.
      {"well- and zorp- cat", 0, "zorp-"},
      {"- well-- cat", 0, "well--"},  // only one hyphen is left out
      // User words count in any case; the dictionary's words need a
      // compatible spelling.
      {"QUILLORA quillora Blorf BLORF blorf", 0, ""},
      {"Paris PARIS paris", 0, "paris"},
      {"The CAT Sat", 0, ""},
      // Spelling variants, bit 0x8000 and magnet entries.
      {"colour color", 0, ""},
      {"colour color", 1, "colour"},
      {"colour color", 2, "color"},
      {"rare teh", 0, "teh"},
      // Numbers, days, initials, abbreviations, ellipses and punctuation.
      {"12 3.5 -5 1,000.50 31 J. a. ... e.g. & \xC2\xA7", 0, ""},
      {"e.g zorp", 0, "e.g\nzorp"},
      // Tokens without a letter are no words, whatever the tokenizer calls
      // them: dashes, rows of dots, symbols, dates with hyphens.
      {"cat \xE2\x80\x94 mat ..... 2024-05-01 -- ' \xE2\x82\xAC \xF0\x9F\x98\x80 zorp", 0, "zorp"},
      // Any Unicode white space separates; words outside ISO-8859-1 are not in
      // the dictionary.
      {"zorp\xC2\xA0" "blip\xE2\x80\x83" "cat \xCE\xB6\xCF\x89\xCE\xAE", 0,
       "zorp\nblip\n\xCE\xB6\xCF\x89\xCE\xAE"},
      // Ill-formed UTF-8 is read as the empty text.
      {"zorp \xC3", 0, ""},
      {"zorp \xED\xA0\x80", 0, ""},
      // A chunk of 100 bytes is split as usual; one of 101 or more is skipped
      // whole, and so is every word glued into it.
      {word100 + " cat", 0, word100},
      {chunk100 + " zorp", 0, std::string(99, 'q') + "\nzorp"},
      {"cat " + long_word + " blip", 0, "blip"},
      {long_url + " cat", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unknown(z.get(), c.text.c_str(), c.variant), c.expected)
        << "text: " << c.text << ", variant " << c.variant;
  }
}

// Text as editors write it: typographic quotes, dashes, ellipses and
// apostrophes, quotes around words and abbreviations behind a bracket. The
// correctly spelt words are known; misspellings in the same places are still
// listed, with their own text.
TEST(UnknownWords, TypesetTextListsOnlyMisspellings) {
  const Engine z = engine_with(model(true));
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"He was \u201Chello\u201D to the cat.", ""},
      {"\u201Ehello\u201C \u201Dhello\u201D \u00BBhello\u00AB \u2018hello\u2019 \u201Ahello\u2018", ""},
      {"It was\u2014I think\u2014fine, well\u2013known. Wait\u2026 \u2022 the \u2192 cat \u20AC5 \U0001F600", ""},
      {"don\u2019t Don\u2019t DON\u2019T don\u00B4t don't", ""},
      // Apostrophes around a word and a hyphen before it are marks, not spelling.
      {"the teachers' room, the teachers\u2019 room, 'hello' \u2019hello\u2019", ""},
      {"\u201DArkiv\u201D-menyn \"Arkiv\"-menyn", ""},
      // A word the dictionary holds with its apostrophe is known as it stands.
      {"'tis \u2019tis", ""},
      // Listed abbreviations behind a bracket.
      {"(e.g. the cat) (z.B. the cat)", ""},
      // Letters written with a combining mark (e + U+0301, o + U+0308) are
      // the letters that hold it.
      {"the cafe\u0301 was scho\u0308n, the CAFE\u0301", ""},
      // Misspellings in the same places.
      {"He was \u201Chelo\u201D to me.", "helo\nme"},
      {"the cafe\u0301s", "cafe\u0301s"},
      {"the teachrs\u2019 room, 'helo' \u2019helo", "teachrs\u2019\n'helo'\n\u2019helo"},
      {"It was\u2014I thnk\u2014fine, well\u2013knwn. Wiat\u2026", "thnk\nknwn\nWiat"},
      {"dont\u2019t \"Arkiv\"-mneyn -zorp- (i.e. the)", "dont\u2019t\n-mneyn\n-zorp-\ni.e"},
  };
  for (const auto& c : cases) EXPECT_EQ(unknown(z.get(), c.text), c.expected) << "text: " << c.text;
}

// Long texts remember the answers of recent lookups; a word must still get
// its own answer, exact case and hyphen included, when other words take its
// place in the memory or it comes back later.
TEST(UnknownWords, LongTextsGiveTheAnswersOfEachWord) {
  const Engine z = engine_with(model(true));
  const struct {
    const char* word;
    bool unknown;
  } pool[] = {{"cat", false},   {"zorp", true},  {"Zorp", true},  {"paris", true},
              {"Paris", false}, {"PARIS", false}, {"blorf", false}, {"BLORF", false},
              {"well-", false}, {"zorp-", true},  {"the", false},   {"teh", true}};
  std::string text;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const auto& p = pool[static_cast<std::size_t>(i) % std::size(pool)];
    // Every fifth word is new, so the remembered answers keep being replaced.
    const std::string word = i % 5 == 4 ? "zq" + std::to_string(i) : p.word;
    const bool unknown = i % 5 == 4 || p.unknown;
    text += word + (i % 9 == 8 ? ". " : " ");
    if (unknown) expected += (expected.empty() ? "" : "\n") + word;
  }
  ASSERT_GT(text.size(), 100000u);
  EXPECT_EQ(unknown(z.get(), text.c_str()), expected);
}

TEST(UnknownWords, NullArgumentsAndNoDictionaryGiveNull) {
  const Engine z = engine_with(model(true));
  EXPECT_EQ(unknown(nullptr, "zorp"), "(null)");
  EXPECT_EQ(unknown(z.get(), nullptr), "(null)");

  // A new engine has no language; a model without a dictionary cannot say
  // which words are known.
  const Engine fresh(zeph_new());
  EXPECT_EQ(unknown(fresh.get(), "zorp"), "(null)");
  EXPECT_EQ(unknown(engine_with(model(false)).get(), "zorp"), "(null)");

  // The dictionary is all it needs: a model without a date still answers.
  testsupport::AlbumSpec undated = model(true);
  undated.date.reset();
  const Engine no_date = engine_with(undated);
  EXPECT_EQ(zeph_language(no_date.get()), 0);
  EXPECT_EQ(unknown(no_date.get(), "cat zorp"), "zorp");
}

TEST(UnknownWords, ResultOutlivesTheEngineAndUserWordsCanChange) {
  Engine z = engine_with(model(true));
  EXPECT_EQ(unknown(z.get(), "zorp blorf"), "zorp");
  ASSERT_EQ(zeph_clear_userwords(z.get()), 0);
  EXPECT_EQ(unknown(z.get(), "zorp blorf"), "zorp\nblorf");
  ASSERT_EQ(zeph_add_userword(z.get(), "ZORP"), 0);
  char* kept = zeph_unknown_words(z.get(), "zorp blorf", ZephLookupOptions{0, 0});
  z.reset();
  EXPECT_EQ(take(kept), "blorf");
}

}  // namespace
