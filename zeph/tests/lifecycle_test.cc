// The engine's lifecycle, user words and magnets through the exported
// functions.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "zeph/include/zeph.h"
#include "zeph/src/capi.h"
#include "zeph/src/lib.h"
#include "zeph/tests/handles.h"

namespace {

using zeph_test::Engine;

std::vector<std::string> userwords(const Zeph* z) {
  std::vector<std::string> out;
  for (const auto& w : z->engine.userwords().words()) out.push_back(w.wordx.to_text());
  return out;
}

TEST(Lifecycle, VersionText) {
  Engine z(zeph_new());
  ASSERT_NE(z, nullptr);
  const std::string v = zeph_version(z.get());
  // "Built: 2026-12-16 10:01:02.123456 +00:00, Git: (...)"
  static const std::regex kForm(
      R"(Built: \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6} \+00:00, Git: \(.+\))");
  EXPECT_TRUE(std::regex_match(v, kForm)) << v;
  // "Built: " is seven characters, so this slices out the timestamp alone: 10 for the date, 1
  // space, 15 for the time with microseconds, 1 space and 6 for the offset make 33.
  EXPECT_EQ(v.substr(7, v.find(", Git") - 7).size(), 33u);
  EXPECT_EQ(zeph_version(nullptr), nullptr);
}

TEST(Lifecycle, VersionWithANulByteIsEmpty) {
  EXPECT_EQ(zeph::format_version("2026", "v1"), "Built: 2026, Git: (v1)");
  // A three-byte view holding an embedded NUL yields the empty text, not a string cut at the NUL.
  EXPECT_EQ(zeph::format_version(std::string_view("a\0b", 3), "v1"), "");
}

TEST(Lifecycle, UserWords) {
  Engine z(zeph_new());
  EXPECT_EQ(zeph_add_userword(z.get(), "hello"), 0);
  EXPECT_EQ(zeph_add_userword(z.get(), "hello"), 0);
  EXPECT_EQ(zeph_add_userword(z.get(), "Hello"), 0);
  EXPECT_EQ(zeph_add_userword(z.get(), "καλημέρα"), 0);  // outside ISO-8859-1: ignored
  EXPECT_EQ(zeph_add_userword(z.get(), ""), 0);
  // The duplicate "hello" is stored once and "Hello" is kept as a separate entry. The Greek and
  // empty words still return 0 but add nothing.
  EXPECT_EQ(userwords(z.get()), (std::vector<std::string>{"Hello", "hello"}));

  // Failures change nothing.
  EXPECT_EQ(zeph_add_userword(nullptr, "x"), -1);
  EXPECT_EQ(zeph_add_userword(z.get(), nullptr), -1);
  // A trailing lone "\xC3" lead byte is malformed UTF-8 and returns -1. Text that is valid but
  // outside ISO-8859-1 returns 0 instead.
  EXPECT_EQ(zeph_add_userword(z.get(), "bad\xC3"), -1);
  // An encoded UTF-16 surrogate is not valid UTF-8, so it also fails.
  EXPECT_EQ(zeph_add_userword(z.get(), "\xED\xA0\x80"), -1);  // surrogate
  EXPECT_EQ(userwords(z.get()).size(), 2u);

  EXPECT_EQ(zeph_clear_userwords(z.get()), 0);
  EXPECT_TRUE(userwords(z.get()).empty());
  EXPECT_EQ(zeph_clear_userwords(nullptr), -1);
}

TEST(Lifecycle, UserMagnets) {
  Engine z(zeph_new());
  const zeph::Zeph& e = z->engine;
  EXPECT_EQ(zeph_usermagnets_add(z.get(), "brb", "be right back"), 0);
  // Adding an existing key replaces its target, so "brb" ends up mapped to "back soon".
  EXPECT_EQ(zeph_usermagnets_add(z.get(), "brb", "back soon"), 0);
  EXPECT_EQ(zeph_usermagnets_add(z.get(), "BRB", "BE RIGHT BACK"), 0);
  // The empty key is accepted and stored like any other.
  EXPECT_EQ(zeph_usermagnets_add(z.get(), "", ""), 0);
  ASSERT_NE(e.usermagnet("brb"), nullptr);
  EXPECT_EQ(*e.usermagnet("brb"), "back soon");
  EXPECT_EQ(*e.usermagnet("BRB"), "BE RIGHT BACK");
  EXPECT_EQ(*e.usermagnet(""), "");
  // Keys match case-sensitively: "Brb" finds neither "brb" nor "BRB".
  EXPECT_EQ(e.usermagnet("Brb"), nullptr);

  EXPECT_EQ(zeph_usermagnets_add(z.get(), "ttyl", nullptr), -1);
  EXPECT_EQ(zeph_usermagnets_add(z.get(), nullptr, "x"), -1);
  EXPECT_EQ(zeph_usermagnets_add(z.get(), "ttyl", "\xFF"), -1);
  EXPECT_EQ(zeph_usermagnets_add(nullptr, "a", "b"), -1);
  // The failed add left no entry behind.
  EXPECT_EQ(e.usermagnet("ttyl"), nullptr);

  EXPECT_EQ(zeph_usermagnets_clear(z.get()), 0);
  EXPECT_EQ(e.usermagnet("brb"), nullptr);
  EXPECT_EQ(zeph_usermagnets_clear(nullptr), -1);
}

TEST(Lifecycle, FreeFunctionsIgnoreNull) {
  zeph_free(nullptr);
  zeph_free_string(nullptr);
}

TEST(Lifecycle, GuardTurnsExceptionsIntoFailure) {
  // The fallback is returned both for a standard exception and for a thrown non-exception value
  // such as an int.
  EXPECT_EQ(zeph::capi::guard(-1, []() -> int { throw std::bad_alloc(); }), -1);
  EXPECT_EQ(zeph::capi::guard(-1, []() -> int { throw 42; }), -1);
}

}  // namespace
