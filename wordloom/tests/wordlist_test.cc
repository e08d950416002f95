/*
 * Tests for Wordlist. Adding words keeps the list sorted and free of duplicates, and drops some
 * input such as "" and "€". A batched add gives the same result as adding the words one at a time.
 * Lookup by id ignores case, and a miss reports where the word would be inserted. The
 * compatible-word check depends on the capitalisation of the stored word, prefix search returns a
 * run of adjacent entries, and numbers map to list types.
 */
#include "wordloom/src/wordlist.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace wordloom {
namespace {

using UserList = Wordlist<WpUser>;

// Adds each string through add, in order, so duplicates and rejected words are handled exactly as
// add handles them.
UserList make(std::initializer_list<const char*> words) {
  UserList list;
  for (const char* w : words) list.add(w);
  return list;
}

// Turns stored words back into text, so expectations compare plain strings: the curly apostrophe
// added in "don’t" reads back as "don't".
std::vector<std::string> texts(std::span<const Word<WpUser>> run) {
  std::vector<std::string> out;
  for (const auto& w : run) out.push_back(w.wordx.to_text());
  return out;
}

TEST(Wordlist, AddKeepsSortedDistinctNonEmpty) {
  // "Apple" sorts before "apple", the second "apple" is stored once, and "" and "€" are not
  // stored; words added from text get rank 0.
  UserList list = make({"apple", "Apple", "apple", "", "€", "don’t", "banana"});
  EXPECT_EQ(texts(list.words()), (std::vector<std::string>{"Apple", "apple", "banana", "don't"}));
  for (const auto& w : list.words()) EXPECT_EQ(w.rank, 0);

  // A stored rank survives a later add of the same bytes.
  Wordlist<WpCustom> ranked;
  ranked.add(Word<WpCustom>{Stringx::from("word"), 7});
  ranked.add("word");
  ASSERT_EQ(ranked.size(), 1u);
  EXPECT_EQ(ranked.words()[0].rank, 7);
}

TEST(Wordlist, AddAllEqualsAddingOneByOne) {
  const std::vector<std::pair<const char*, std::uint8_t>> words = {
      {"zeta", 1}, {"Apple", 2}, {"apple", 3}, {"", 4},     {"apple", 5}, {"café", 6},
      {"cafe", 7}, {"CAFE", 8},  {"zeta", 9},  {"b c", 10}, {"€", 11},    {"a", 12}};
  Wordlist<WpCustom> one_by_one;
  // Both lists hold this rank-99 word before the loop, because batched is copied from one_by_one
  // only after this add.
  one_by_one.add(Word<WpCustom>{Stringx::from("apple"), 99});  // present before
  Wordlist<WpCustom> batched = one_by_one;
  std::vector<Word<WpCustom>> batch;
  for (const auto& [w, rank] : words) {
    one_by_one.add(Word<WpCustom>{Stringx::from(w), rank});
    batch.push_back({Stringx::from(w), rank});
  }
  batched.add_all(std::move(batch));
  ASSERT_EQ(batched.size(), one_by_one.size());
  for (std::size_t i = 0; i < batched.size(); ++i) {
    EXPECT_EQ(batched.words()[i].wordx, one_by_one.words()[i].wordx) << i;
    EXPECT_EQ(batched.words()[i].rank, one_by_one.words()[i].rank) << i;
  }
  // [a, Apple, apple, b c, ...]: the word present before keeps its rank.
  EXPECT_EQ(batched.words()[2].wordx.str(), "apple");
  EXPECT_EQ(batched.words()[2].rank, 99);
}

TEST(Wordlist, FindIdIsCaseInsensitive) {
  const UserList list = make({"Apple", "apple", "banana"});
  // A hit reports index 1, the lowercase "apple", for both "APPLE" and "apple". A miss reports the
  // insertion position: "cherry" after three words gives 3, and "aardvark" gives 0.
  const struct {
    const char* text;
    bool found;
    std::uint64_t index;
  } cases[] = {{"APPLE", true, 1}, {"apple", true, 1}, {"cherry", false, 3},
               {"aardvark", false, 0}, {"€", false, 0}};
  for (const auto& c : cases) {
    const FindResult r = list.find_id(c.text);
    EXPECT_EQ(r.found, c.found) << c.text;
    EXPECT_EQ(r.index, c.index) << c.text;
  }
  const FindResult empty = UserList().find_id("a");
  EXPECT_FALSE(empty.found);
  EXPECT_EQ(empty.index, 0u);
}

TEST(Wordlist, ContainsCompatibleWord) {
  const UserList paris = make({"Paris"});
  // A capitalised entry matches only its own capitalisation or all capitals, while a lowercase
  // entry matches any capitalisation of itself.
  EXPECT_FALSE(paris.contains_compatible_word("paris"));
  EXPECT_TRUE(paris.contains_compatible_word("Paris"));
  EXPECT_TRUE(paris.contains_compatible_word("PARIS"));

  const UserList hello = make({"hello"});
  for (const char* t : {"hello", "Hello", "HELLO"}) EXPECT_TRUE(hello.contains_compatible_word(t)) << t;
  EXPECT_TRUE(make({"Hello", "hello"}).contains_compatible_word("hello"));
  EXPECT_FALSE(hello.contains_compatible_word("help"));
  EXPECT_FALSE(hello.contains_compatible_word("€"));
}

TEST(Wordlist, StartsWithReturnsTheRunAroundTheMatch) {
  const UserList apps = make({"Apple", "apple", "applet", "apricot"});
  EXPECT_EQ(texts(apps.starts_with_stringx(Stringx::from("app"))),
            (std::vector<std::string>{"Apple", "apple", "applet"}));
  // An empty prefix returns the whole list, and on an empty list it returns an empty run.
  EXPECT_EQ(apps.starts_with_stringx(Stringx::from("")).size(), 4u);
  EXPECT_TRUE(apps.starts_with_stringx(Stringx::from("q")).empty());
  EXPECT_TRUE(UserList().starts_with_stringx(Stringx::from("")).empty());

  const UserList cafes = make({"cafe", "café", "cafés"});
  // The prefix "cafe" also matches "café" and "cafés", so é counts as e here. The prefix "café"
  // excludes plain "cafe".
  EXPECT_EQ(texts(cafes.starts_with_stringx(Stringx::from("cafe"))),
            (std::vector<std::string>{"cafe", "café", "cafés"}));
  EXPECT_EQ(texts(cafes.starts_with_stringx(Stringx::from("café"))),
            (std::vector<std::string>{"café", "cafés"}));
  // "cafes" sorts between the two É words and breaks the run.
  const UserList broken = make({"café", "cafes", "cafés"});
  EXPECT_EQ(texts(broken.starts_with_stringx(Stringx::from("café"))),
            (std::vector<std::string>{"café"}));
}

TEST(Wordlist, TypeFromNumber) {
  EXPECT_EQ(wordlist_type_from(3), WordlistType::WpUser);
  EXPECT_EQ(wordlist_type_from(1), WordlistType::Wp1);
  EXPECT_FALSE(wordlist_type_from(0).has_value());
  EXPECT_FALSE(wordlist_type_from(5).has_value());
}

}  // namespace
}  // namespace wordloom
