// Loading language data through the exported functions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testsupport/langdata.h"
#include "zeph/include/zeph.h"
#include "zeph/src/capi.h"
#include "zeph/src/lib.h"
#include "zeph/tests/handles.h"

namespace {

using zeph_test::Engine;
using testsupport::Bytes;

// Album with a two-word first list. `language` is the internal code, and without a date the load
// succeeds but counts as no language.
Bytes model(std::uint32_t language, const char* label, bool dated = true) {
  testsupport::AlbumSpec s;
  s.label = label;
  if (dated) s.date = "2025-01-02T03:04:05Z";
  s.language = language;
  s.wp1 = testsupport::words_of({"alpha", "beta"});
  return testsupport::album_bytes(s);
}

std::int32_t load(Zeph* z, const Bytes& b) {
  return zeph_load_language_from_buf(z, b.data(), b.size());
}

// Internal 0 to 5 export as 1, 2, 4, 3, 5, 6, and each maps back. Unknown codes map to internal 0,
// which is also the image of exported 1, so the result alone cannot tell the two apart.
TEST(Language, CodeTables) {
  const std::int32_t exported[] = {1, 2, 4, 3, 5, 6};
  for (std::uint8_t internal = 0; internal < 6; ++internal) {
    EXPECT_EQ(zeph::exported_language_code(internal), exported[internal]);
    EXPECT_EQ(zeph::internal_language_code(static_cast<std::uint32_t>(exported[internal])),
              internal);
  }
  for (const std::uint32_t other : {0u, 7u, 0xFFFFFFFFu}) {
    EXPECT_EQ(zeph::internal_language_code(other), 0) << other;
  }
}

// zeph_language reports the exported code: internal 3 gives 3, internal 2 gives 4 and internal 1
// gives 2.
TEST(Language, LoadReportsTheLanguageAndFailuresKeepThePreviousModel) {
  Engine z(zeph_new());
  EXPECT_EQ(zeph_language(z.get()), 0);
  EXPECT_EQ(zeph_language(nullptr), 0);

  ASSERT_EQ(load(z.get(), model(3, "german")), 0);
  EXPECT_EQ(zeph_language(z.get()), 3);
  ASSERT_EQ(load(z.get(), model(2, "second")), 0);
  EXPECT_EQ(zeph_language(z.get()), 4);
  // Enciphered data loads as well, and the same data twice is fine.
  const Bytes english = testsupport::seal(model(1, "english"));
  ASSERT_EQ(load(z.get(), english), 0);
  ASSERT_EQ(load(z.get(), english), 0);
  EXPECT_EQ(zeph_language(z.get()), 2);

  // Each failing case must return -1 and leave the sealed English model (exported 2, label
  // "english") in place; the label is read through capi.h's engine internals.
  const std::uint8_t byte = 8;
  Bytes truncated = model(0, "cut");
  truncated.pop_back();
  struct Case {
    const char* name;
    Zeph* engine;
    const std::uint8_t* buf;
    std::size_t len;
  } failures[] = {
      {"NULL engine", nullptr, english.data(), english.size()},
      {"NULL buffer", z.get(), nullptr, 5},
      {"length 0", z.get(), &byte, 0},
      {"unsupported version", z.get(), english.data() + 24, english.size() - 24},
      {"truncated", z.get(), truncated.data(), truncated.size()},
  };
  for (const auto& c : failures) {
    EXPECT_EQ(zeph_load_language_from_buf(c.engine, c.buf, c.len), -1) << c.name;
    EXPECT_EQ(zeph_language(z.get()), 2) << c.name;
    EXPECT_EQ(z->engine.album().meta().label, "english") << c.name;
  }

  // Data without a date replaces the model but counts as no language.
  ASSERT_EQ(load(z.get(), model(3, "undated", false)), 0);
  // The label shows that the undated model did replace the English one even though the language
  // reads 0.
  EXPECT_EQ(zeph_language(z.get()), 0);
  EXPECT_EQ(z->engine.album().meta().label, "undated");
}

// A dictionary that does not parse fails the whole load, and the German model loaded before stays.
TEST(Language, AMalformedDictionaryFailsTheLoad) {
  Engine z(zeph_new());
  ASSERT_EQ(load(z.get(), model(3, "german")), 0);
  testsupport::AlbumSpec s;
  s.date = "2025-01-02T03:04:05Z";
  s.wp2z = testsupport::DictionarySpec{"not a dictionary", 1};
  EXPECT_EQ(load(z.get(), testsupport::album_bytes(s)), -1);
  EXPECT_EQ(zeph_language(z.get()), 3);
  EXPECT_EQ(z->engine.album().meta().label, "german");
}

// User words and magnets are kept apart from the model data, so loading a language leaves the word
// and the "brb" magnet in place.
TEST(Language, LoadKeepsUserWordsAndMagnets) {
  Engine z(zeph_new());
  ASSERT_EQ(zeph_add_userword(z.get(), "zebra"), 0);
  ASSERT_EQ(zeph_usermagnets_add(z.get(), "brb", "be right back"), 0);
  ASSERT_EQ(load(z.get(), model(1, "english")), 0);
  EXPECT_EQ(z->engine.userwords().size(), 1u);
  ASSERT_NE(z->engine.usermagnet("brb"), nullptr);
}

}  // namespace
