/*
 * Tests Wordzest, the reader of a compressed, sorted word list, together with its collation
 * function zestcompare and table kZestCollation. Blobs come either from the testsupport builders
 * or are written byte by byte through raw_blob and plain_entries, which pin down the on-disk
 * layout. The layout is a five-line text header, then entries that each open with a header byte
 * whose low five bits give the shared prefix length, and then a closing marker byte. A Wordzest
 * must pass init() before getword, getword_prefix, find, find_magnet and the fuzzy searches return
 * anything; a blob that init rejects finds nothing. The lookup tests read the bits of each entry's
 * attribute through WordzestQuery, whose five fields are set by position.
 */
#include "wordloom/src/wordzest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/wordsource.h"
#include "testsupport/wordzest_builder.h"
#include "wordloom/src/encoder.h"

namespace wordloom {
namespace {

using testsupport::build_wordzest;
using testsupport::build_wordzest_blob;
using testsupport::ZestEntry;

using Bytes = std::vector<std::uint8_t>;

// Turns a readable UTF-8 literal into the single-byte text the dictionary stores, so expectations
// written as text reach zestcompare and the lookups as those bytes.
std::string iso(std::string_view utf8) { return Encoder::encode(utf8).str(); }

// A blob from a header count line and the raw bytes after the header.
Bytes raw_blob(std::string_view count_line, const Bytes& body, std::string_view line5 = "0") {
  // The header is five lines: two fixed tag lines, the count, the fixed "strcmp_simple" line, and
  // line5, which init requires to be a number; "0" is the default so that by default only the
  // count varies.
  std::string header = "<WORDLIST>\n<STRINGLIST COMPRESSED>\n";
  header.append(count_line).append("\nstrcmp_simple\n").append(line5).append("\n");
  Bytes out(header.begin(), header.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The body of `n` entries "w0", "w1", ... each written whole (shared length
// 0), then `marker`.
Bytes plain_entries(int n, std::uint8_t marker = 0x80) {
  // Each entry is seven bytes: header 0 (shared length 0, no optional fields), 'w', four digits,
  // and a terminating 0. Starting at 1000 keeps every entry the same width, which
  // BlockStartsMustNotShareAPrefix relies on when it indexes header bytes at 32 * 7.
  Bytes body;
  for (int i = 0; i < n; ++i) {
    body.push_back(0);
    body.push_back('w');
    for (char c : std::to_string(1000 + i)) body.push_back(static_cast<std::uint8_t>(c));
    body.push_back(0);
  }
  body.push_back(marker);
  return body;
}

Status init_blob(const Bytes& blob) {
  // init's Status is returned and the Wordzest dropped, for tests that check only acceptance.
  Wordzest z(blob);
  return z.init();
}

std::vector<std::string> walk(const Wordzest& z) {
  std::vector<std::string> out;
  // Index -1 sits before the first entry, so the first next() yields entry 0 and the loop collects
  // every word in dictionary order.
  WordzestWord w = z.getword(-1);
  while (w.next()) out.emplace_back(w.word());
  return out;
}

// ---- zestcompare ----

TEST(Zestcompare, Cases) {
  const struct {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {"tull-lista", "tullista", 0}, {"e-mail", "email", 0},   {"abc-", "abc", 0},
      {"ss-s", "ss", 0},             {"Äpple", "äpple", 0},    {"Æble", "äble", 0},
      {"Øl", "öl", 0},               {"café", "cafe", 0},      {"a!", "a?", 0},
      {"ab", "abc", -1},             {"abc", "ab", 1},         {"abd", "abc", 2},
      {"a--b", "a-b", -1},           {"", "", 0},              {"", "a", -1},
      {"a", "", 1},                  {"a+b", "a=b", 0},        {"a b", "a#b", -1},
      {"a#b", "a-b", -1},            {"9", "a", -1},           {"z", "ß", -1},
      {"ß", "ä", -1},                {"ä", "å", -1},           {"å", "ö", -1},
      {"ö", "ü", -1},                {"ÿ", "y", 0},            {"Þ", "t", 0},
      {"×", ".", 0},                 {"tull-lis", "tullis", 0}, {"ll-l", "ll", 0},
      {"-abc", "abc", 0},            {"a-", "a", 0},           {"-", "", 0},
  };
  // The expected values are not bare signs: a differing byte that collates higher gives 2 ("abd"
  // vs "abc"), a lower one gives -1, running out first gives -1 and outlasting gives 1.
  for (const auto& c : cases) {
    EXPECT_EQ(zestcompare(iso(c.a), iso(c.b)), c.want) << c.a << " vs " << c.b;
  }
  // A byte 0 inside a word collates as its end.
  EXPECT_EQ(zestcompare(std::string("ab\0c", 4), "ab"), 0);
}

TEST(Zestcompare, CollationTable) {
  const struct {
    std::uint8_t byte, value;
  } cases[] = {
      {0x00, 0},    {0x01, '.'},  {0x1F, '.'},  {' ', ' '},   {'!', '.'},   {'#', '#'},
      {'+', '-'},   {'-', '-'},   {'=', '-'},   {'0', '0'},   {'9', '9'},   {'A', 'a'},
      {'Z', 'z'},   {'a', 'a'},   {'@', '.'},   {'[', '.'},   {0x7F, '.'},  {0x80, '.'},
      {0xBF, '.'},  {0xC0, 'a'},  {0xE3, 'a'},  {0xC4, 0xE4}, {0xC6, 0xE4}, {0xE6, 0xE4},
      {0xC5, 0xE5}, {0xE7, 'c'},  {0xCB, 'e'},  {0xEC, 'i'},  {0xD0, 'd'},  {0xF1, 'n'},
      {0xF5, 'o'},  {0xD6, 0xF6}, {0xF8, 0xF6}, {0xD7, '.'},  {0xF7, '.'},  {0xDB, 'u'},
      {0xFC, 0xFC}, {0xDD, 'y'},  {0xFF, 'y'},  {0xFE, 't'},  {0xDF, 0xDF},
  };
  // The table folds capitals to small letters and most accented letters to their base letter. Ä, Æ
  // and æ all map to ä (0xE4), Ø maps to ö, and å, ö, ü and ß keep their own values. Punctuation
  // and control bytes become '.', and '+' and '=' become '-'.
  for (const auto& c : cases) EXPECT_EQ(kZestCollation[c.byte], c.value) << int{c.byte};
}

// ---- init, next, getword ----

TEST(Wordzest, RoundTripWalkAndGetword) {
  // Long shared prefixes (capped at 31 bytes), case and accent variants that
  // collate equal, and enough words for several blocks.
  std::vector<std::string> words = testsupport::synthetic_words(150, 3);
  // Forty bytes is past the 31 that a five-bit shared length can express, so these entries
  // exercise the cap.
  const std::string longp(40, 'q');
  for (const char* tail : {"a", "b", "bc", ""}) words.push_back(longp + tail);
  for (const char* w : {"Café", "cafe", "café", "e-mail", "email", "Äpple", "äpple"}) {
    words.push_back(w);
  }
  const Wordzest z = build_wordzest([&] {
    std::vector<ZestEntry> e;
    for (std::size_t i = 0; i < words.size(); ++i) {
      // Every third entry gets an attribute and every fifth a magnet number, so entries with and
      // without the optional fields are interleaved inside the same blocks.
      e.push_back(ZestEntry{words[i], static_cast<std::uint32_t>(i % 3 == 0 ? i * 1000 : 0),
                            static_cast<std::uint32_t>(i % 5 == 0 ? i : 0)});
    }
    return e;
  }());
  ASSERT_EQ(z.nwords(), words.size());

  std::vector<std::string> expected;
  for (const auto& w : words) expected.push_back(iso(w));
  // stable_sort keeps words that collate equal in input order, which is the order the builder
  // stores such runs in, so the walk must equal this list exactly.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const std::string& a, const std::string& b) { return zestcompare(a, b) < 0; });
  const std::vector<std::string> got = walk(z);
  ASSERT_EQ(got, expected);

  // Each random access getword(k) is compared field by field with the sequential walk, so
  // block-level decoding has to rebuild the same prefix, attribute, magnet and p() that stepping
  // through from the start produces.
  WordzestWord seq = z.getword(-1);
  EXPECT_EQ(seq.k(), -1);
  EXPECT_EQ(seq.word(), "");
  for (std::int32_t k = 0; k < static_cast<std::int32_t>(expected.size()); ++k) {
    ASSERT_TRUE(seq.next());
    const WordzestWord at = z.getword(k);
    EXPECT_EQ(at.k(), k);
    EXPECT_EQ(at.word(), seq.word()) << k;
    EXPECT_EQ(at.attr(), seq.attr()) << k;
    EXPECT_EQ(at.magnet(), seq.magnet()) << k;
    EXPECT_EQ(at.p(), seq.p()) << k;
  }
  // Once past the last entry, next() returns false, k() equals nwords(), and further calls leave
  // it there.
  EXPECT_FALSE(seq.next());
  EXPECT_EQ(seq.k(), static_cast<std::int32_t>(expected.size()));
  EXPECT_FALSE(seq.next());  // stays at the end
  EXPECT_EQ(seq.k(), static_cast<std::int32_t>(expected.size()));
}

TEST(Wordzest, GetwordPrefixPositionsBeforeTheFirstNotSmaller) {
  std::vector<std::string> words = testsupport::synthetic_words(300, 11);
  for (const char* w : {"Apple", "apple", "apples", "e-mail", "email", "emails"}) words.push_back(w);
  const Wordzest z = build_wordzest([&] {
    std::vector<ZestEntry> e;
    for (const auto& w : words) e.push_back(ZestEntry{w});
    return e;
  }());
  const std::vector<std::string> sorted = walk(z);

  std::vector<std::string> probes = {"", "a", "apple", "APPLE", "email", "e-mai", "zzzzzzzzzzzzz",
                                     "0", "m", "-"};
  for (std::size_t i = 0; i < sorted.size(); i += 7) probes.push_back(sorted[i]);
  for (const std::string& probe : probes) {
    const std::string p = iso(probe);
    // The first entry that does not sort before the probe.
    std::int32_t first = 0;
    // A linear lower bound under zestcompare serves as the reference answer for the position
    // getword_prefix should reach.
    while (first < static_cast<std::int32_t>(sorted.size()) && zestcompare(sorted[first], p) < 0) {
      ++first;
    }
    WordzestWord w = z.getword_prefix(p);
    // getword_prefix leaves the cursor one before the lower bound, so k() is -1 when every entry
    // sorts at or after the probe, and the next call to next() yields the first entry that is not
    // smaller.
    EXPECT_EQ(w.k(), first - 1) << probe;
    if (first > 0) {
      EXPECT_EQ(w.word(), sorted[first - 1]) << probe;
    }
    if (first < static_cast<std::int32_t>(sorted.size())) {
      ASSERT_TRUE(w.next()) << probe;
      EXPECT_EQ(w.word(), sorted[first]) << probe;
      EXPECT_GE(zestcompare(w.word(), p), 0) << probe;
    } else {
      EXPECT_FALSE(w.next()) << probe;
    }
  }
}

TEST(Wordzest, EmptyDictionary) {
  for (std::uint8_t marker : {0x80, 0x81, 0x9F, 0xFF}) {
    // A count of 0 is accepted with any of these marker bytes, including 0x81 and 0x9F, whose low
    // five bits are set.
    Wordzest z(raw_blob("0", {marker}), 77);
    ASSERT_TRUE(z.init().ok()) << int{marker};
    EXPECT_EQ(z.nwords(), 0u);
    WordzestWord w = z.getword_prefix("anything");
    EXPECT_EQ(w.k(), -1);
    EXPECT_FALSE(w.next());
    EXPECT_FALSE(z.getword(-1).next());
  }
}

TEST(Wordzest, SharedLengthLongerThanThePreviousTextKeepsItWhole) {
  // "abc", then shared length 5 with suffix "d": "abcd". Attribute 0x81 0x00
  // is 128; the magnet number 0x81 0x80 0x80 0x80 0x80 0x05 loses its bits
  // above 32 and reads as 5.
  const Bytes body = {0x00, 'a', 'b', 'c', 0x00,
                      0x65, 0x81, 0x00, 0x81, 0x80, 0x80, 0x80, 0x80, 0x05, 'd', 0x00,
                      0x80};
  // The header byte 0x65 gives shared length 5 (0x65 & 0x1F), more than the three bytes of "abc",
  // and its other set bits bring in the attribute and magnet bytes that come before the suffix.
  Wordzest z(raw_blob("2", body));
  ASSERT_TRUE(z.init().ok());
  const WordzestWord w = z.getword(1);
  EXPECT_EQ(w.word(), "abcd");
  EXPECT_EQ(w.attr(), 128u);
  EXPECT_EQ(w.magnet(), 5u);
  EXPECT_EQ(z.getword(0).attr(), 0u);
}

TEST(Wordzest, InitHeaderAndFraming) {
  const Bytes two = plain_entries(2);
  const Bytes base = raw_blob("2", two);
  // Replaces the first occurrence of `from` in the valid blob, to damage a single header line
  // while keeping the rest intact.
  auto with = [&](std::string_view from, std::string_view to) {
    std::string s(base.begin(), base.end());
    s.replace(s.find(from), from.size(), to);
    return Bytes(s.begin(), s.end());
  };
  const struct {
    const char* name;
    Bytes blob;
    bool ok;
  } cases[] = {
      {"valid", base, true},
      {"plus sign", raw_blob("+2", two), true},
      {"leading zeros", raw_blob("0002", two), true},
      {"line 5 any number", raw_blob("2", two, "+18446744073709551615"), true},
      {"bytes after the marker", [&] { Bytes b = base; b.push_back('x'); return b; }(), true},
      {"minus sign", raw_blob("-2", two), false},
      {"empty count", raw_blob("", two), false},
      {"count then letter", raw_blob("2a", two), false},
      {"two plus signs", raw_blob("++2", two), false},
      {"plus alone", raw_blob("+", two), false},
      {"count with space", raw_blob(" 2", two), false},
      {"count of 2^64", raw_blob("18446744073709551616", two), false},
      {"count of 2^31", raw_blob("2147483648", two), false},
      {"count of 2^31-1", raw_blob("2147483647", two), false},
      {"line 5 empty", raw_blob("2", two, ""), false},
      {"line 5 not a number", raw_blob("2", two, "x"), false},
      {"line 1", with("<WORDLIST>", "<WORDLISTS>"), false},
      {"line 2", with("COMPRESSED", "compressed"), false},
      {"line 4", with("strcmp_simple", "strcmp"), false},
      {"carriage return", with("<WORDLIST>\n", "<WORDLIST>\r\n"), false},
      {"count too high", raw_blob("3", two), false},
      {"count too low", raw_blob("1", two), false},
      {"no marker", raw_blob("2", Bytes(two.begin(), two.end() - 1)), false},
      {"no header", {}, false},
  };
  // A rejected case also prints its error text, which shows which check refused it.
  for (const auto& c : cases) {
    const Status s = init_blob(c.blob);
    EXPECT_EQ(s.ok(), c.ok) << c.name << (s.ok() ? "" : ": " + s.error());
  }
  // A count above the signed 32-bit range is refused as such, before the
  // entries are looked at.
  const Status big = init_blob(raw_blob("2147483648", two));
  ASSERT_FALSE(big.ok());
  EXPECT_NE(big.error().find("above 2147483647"), std::string::npos) << big.error();
  // 2147483647 passes the range check yet still fails, because only two entries follow; its
  // message must therefore come from a different check than the one for 2^31.
  const Status max = init_blob(raw_blob("2147483647", two));
  ASSERT_FALSE(max.ok());
  EXPECT_EQ(max.error().find("above"), std::string::npos) << max.error();

  Wordzest plus(raw_blob("+2", two));
  ASSERT_TRUE(plus.init().ok());
  EXPECT_EQ(plus.nwords(), 2u);
}

TEST(Wordzest, BlockStartsMustNotShareAPrefix) {
  // With a count of 32 the marker follows entry 31 and must have bits 0-4
  // clear; so must the header of entry 32 in a longer dictionary.
  EXPECT_TRUE(init_blob(raw_blob("32", plain_entries(32, 0x80))).ok());
  EXPECT_FALSE(init_blob(raw_blob("32", plain_entries(32, 0x81))).ok());
  EXPECT_TRUE(init_blob(raw_blob("33", plain_entries(33, 0x81))).ok());

  Bytes body = plain_entries(40);
  // Entry 32's header: each plain entry is 7 bytes.
  body[32 * 7] = 0x01;
  EXPECT_FALSE(init_blob(raw_blob("40", body)).ok());
  body[32 * 7] = 0x00;
  // Entry 31 is the last entry of block 0 and may share a prefix with entry 30.
  body[31 * 7] = 0x01;  // entry 31 may share
  EXPECT_TRUE(init_blob(raw_blob("40", body)).ok());
}

TEST(Wordzest, UninitializedOrRejectedFindsNothing) {
  // The count says 3 but only two entries and a marker follow, so init is bound to fail.
  Wordzest z(raw_blob("3", plain_entries(2)));
  // Before init runs, the cursor already reports nothing.
  EXPECT_FALSE(z.getword(-1).next());
  EXPECT_FALSE(z.init().ok());
  EXPECT_FALSE(z.initialized());
  EXPECT_FALSE(z.getword(0).next());
  EXPECT_FALSE(z.getword_prefix("w").next());
}

// Every read stays inside the blob (ASan checks this: each variant lives in a
// buffer of exactly its size), and a blob that init accepts can be walked,
// indexed and searched.
void exercise(const Bytes& blob) {
  // Copying into a fresh vector gives the bytes a heap buffer of their own, whose end the
  // sanitizer can see.
  const Bytes exact(blob.begin(), blob.end());
  Wordzest z(exact);
  // A corrupted blob that init refuses is acceptable; only accepted blobs must then behave.
  if (!z.init().ok()) return;
  WordzestWord w = z.getword(-1);
  std::int32_t n = 0;
  while (w.next()) ++n;
  // The walk length must match the header count that init checked.
  ASSERT_EQ(static_cast<std::uint64_t>(n), z.nwords());
  // Every index in range has to be reachable by random access, which decodes from a block start.
  for (std::int32_t k = 0; k < n; ++k) ASSERT_EQ(z.getword(k).k(), k);
  for (const char* probe : {"", "w1005", "zz"}) {
    WordzestWord p = z.getword_prefix(probe);
    while (p.next()) {
    }
  }
}

Bytes sample_blob() {
  std::vector<ZestEntry> entries;
  const auto words = testsupport::synthetic_words(40, 5);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Every fourth word has attribute 0x4000 + i and magnet i + 1, so multi-byte numbers and
    // optional fields appear throughout the sample.
    entries.push_back(ZestEntry{words[i], i % 4 == 0 ? 0x4000u + static_cast<std::uint32_t>(i) : 0u,
                                i % 4 == 0 ? static_cast<std::uint32_t>(i + 1) : 0u});
  }
  return build_wordzest_blob(std::move(entries));
}

TEST(Wordzest, TruncatedBlobsAreRejected) {
  const Bytes blob = sample_blob();
  ASSERT_TRUE(init_blob(blob).ok());
  // Every strict prefix is tried, from the empty blob up to the one that lacks only the marker,
  // and all of them must be rejected.
  for (std::size_t n = 0; n < blob.size(); ++n) {
    const Bytes cut(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(init_blob(cut).ok()) << "length " << n;
  }
}

TEST(Wordzest, BitFlipsNeverReadOutside) {
  const Bytes blob = sample_blob();
  // Each of the eight single-bit flips of each byte is passed to exercise.
  for (std::size_t i = 0; i < blob.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes flipped = blob;
      flipped[i] = static_cast<std::uint8_t>(flipped[i] ^ (1u << bit));
      exercise(flipped);
      // ASSERT failures inside exercise only return from exercise, so HasFatalFailure stops the
      // loop and reports the flipped position.
      if (HasFatalFailure()) FAIL() << "byte " << i << " bit " << bit;
    }
  }
}

// ---- Lookups ----

// Entries named after what their attribute bits test.
Wordzest lookup_dict() {
  // The second field is the attribute and the third the magnet number. The fourth names the entry
  // that word_from_magnet resolves to, as the Magnets test checks.
  return build_wordzest({
      {"plain", 0},
      {"vartwo", 0x20},
      {"varone", 0x40},
      {"both", 0x60},
      {"lvl1", 1},
      {"lvl2", 2},
      {"lvl3", 3},
      {"hidden", 0x8000},
      {"bitsix", 0x80},
      {"bitnine", 0x200},
      {"bitten", 0x400},
      {"bitsixteen", 0x10000},
      {"never", 0x100},
      {"phrase", 0x10 | 2},
      {"mag", 0x2000, 0, "lvl2"},
      {"magfour", 0x4000, 0, "plain"},
      {"nevermag", 0x2100, 0, "lvl1"},
      {"free", 0x800 | 0x1000 | 0x20000 | 0xFFFC0000u},
  });
}

TEST(WordzestLookup, QueryFilter) {
  const Wordzest z = lookup_dict();
  const WordzestQuery any{};
  // Variant 1 requires attribute bit 0x40 and variant 2 requires 0x20. Other variant values
  // require neither, and a filter of 0x20 or 0x40 adds the other bit as an alternative. Filter
  // bits 0-1 cap the word level, so with filter 2, levels 0 to 2 pass and level 3 fails. The third
  // field admits entries with 0x8000 and the fourth admits the magnet bits 0x2000 and 0x4000,
  // unless the filter excludes those bits again. The fifth requires bit 0x10. Bits 0x80, 0x100,
  // 0x200, 0x400 and 0x10000 make an entry unfindable in every case listed.
  const WordzestQuery v1{1, 0, 0, 0, 0};
  const WordzestQuery v2{2, 0, 0, 0, 0};
  const struct {
    const char* word;
    WordzestQuery q;
    bool found;
  } cases[] = {
      {"plain", any, true},
      {"free", any, true},  // bits without effect
      {"vartwo", any, true},
      {"vartwo", v1, false},
      {"varone", v1, true},
      {"both", v1, true},
      {"plain", v1, false},
      {"vartwo", v2, true},
      {"varone", v2, false},
      {"plain", WordzestQuery{7, 0, 0, 0, 0}, true},  // other variants require nothing
      {"varone", WordzestQuery{0, 0x40, 0, 0, 0}, true},
      {"vartwo", WordzestQuery{0, 0x40, 0, 0, 0}, false},
      {"vartwo", WordzestQuery{1, 0x40, 0, 0, 0}, false},
      {"vartwo", WordzestQuery{1, 0x20, 0, 0, 0}, true},  // either bit then
      {"varone", WordzestQuery{1, 0x20, 0, 0, 0}, true},
      {"plain", WordzestQuery{1, 0x20, 0, 0, 0}, false},
      {"lvl3", WordzestQuery{0, 2, 0, 0, 0}, false},
      {"lvl2", WordzestQuery{0, 2, 0, 0, 0}, true},
      {"lvl1", WordzestQuery{0, 2, 0, 0, 0}, true},
      {"plain", WordzestQuery{0, 2, 0, 0, 0}, true},
      {"lvl2", WordzestQuery{0, 1, 0, 0, 0}, false},
      {"lvl3", any, true},
      {"hidden", any, false},
      {"hidden", WordzestQuery{0, 0, 1, 0, 0}, true},
      {"hidden", WordzestQuery{0, 0x8000, 1, 0, 0}, false},
      {"mag", any, false},
      {"magfour", any, false},
      {"mag", WordzestQuery{0, 0, 0, 1, 0}, true},
      {"magfour", WordzestQuery{0, 0x4000, 0, 1, 0}, false},
      {"mag", WordzestQuery{0, 0x4000, 0, 1, 0}, true},
      {"plain", WordzestQuery{0, 0x2000, 0, 1, 0}, true},
      {"phrase", WordzestQuery{0, 0, 0, 0, 1}, true},
      {"plain", WordzestQuery{0, 0, 0, 0, 1}, false},
      {"bitsix", WordzestQuery{0, 0, 1, 1, 0}, false},
      {"bitnine", WordzestQuery{0, 0, 1, 1, 0}, false},
      {"bitten", WordzestQuery{0, 0, 1, 1, 0}, false},
      {"bitsixteen", WordzestQuery{0, 0, 1, 1, 0}, false},
      {"never", WordzestQuery{0, 0, 1, 1, 0}, false},
      {"absent", any, false},
  };
  for (const auto& c : cases) {
    // find returns the matched entry, so its stored text is checked as well as the hit.
    const auto hit = z.find(c.word, c.q);
    EXPECT_EQ(hit.has_value(), c.found) << c.word << " variant " << c.q.variant << " filter "
                                        << c.q.filter;
    if (hit) {
      EXPECT_EQ(hit->text(), c.word);
    }
  }
  // contains does not look at require_bit4.
  EXPECT_TRUE(z.contains("plain", WordzestQuery{0, 0, 0, 0, 1}));
  EXPECT_FALSE(z.contains("never", WordzestQuery{0, 0, 1, 1, 0}));
  EXPECT_FALSE(z.contains("hidden", any));
  EXPECT_TRUE(z.contains("hidden", WordzestQuery{0, 0, 1, 0, 0}));
}

TEST(WordzestLookup, SpellingCompatibility) {
  // A typed word matches an entry when its bytes are the same, when it is the entry written in
  // capitals, or when it is the entry with only the first letter raised. Typing an entry's
  // capitals in small letters never matches, as "paris" and "nato" show.
  const Wordzest z = build_wordzest({{"bil"}, {"Paris"}, {"NATO"}, {"don't"}, {"café"}});
  const struct {
    const char* typed;
    const char* found;  // nullptr: none
  } cases[] = {
      {"bil", "bil"},     {"Bil", "bil"},     {"BIL", "bil"},     {"bIl", nullptr},
      {"Paris", "Paris"}, {"PARIS", "Paris"}, {"paris", nullptr}, {"NATO", "NATO"},
      {"Nato", nullptr},  {"nato", nullptr},  {"don't", "don't"}, {"CAFE", "café"},
      {"Café", "café"},   {"cafe", nullptr},  {"€", nullptr},     {"", nullptr},
      // The typographic apostrophe and the acute accent are the apostrophe.
      {"don’t", "don't"}, {"don´t", "don't"}, {"DON’T", "don't"}, {"Don’t", "don't"},
      {"dOn’t", nullptr},
  };
  const WordzestQuery any{};
  for (const auto& c : cases) {
    // The result must also pass has_compatible_spelling against the typed text, so find and that
    // check agree.
    const auto hit = z.find(c.typed, any);
    ASSERT_EQ(hit.has_value(), c.found != nullptr) << c.typed;
    if (hit) {
      EXPECT_EQ(hit->text(), c.found) << c.typed;
      EXPECT_TRUE(hit->has_compatible_spelling(c.typed));
    }
  }
  // contains also needs the same bytes once bit 0x20 is cleared.
  const struct {
    const char* typed;
    bool want;
  } contains[] = {{"café", true}, {"CAFÉ", true},   {"Café", true},  {"Cafe", false},
                  {"CAFE", false}, {"cafe", false}, {"don’t", true},  {"don't", true},
                  {"don´t", true},  {"DON’T", true},  {"don‘t", false},
                  {"Paris", true}, {"paris", false}, {"bIl", false},  {"€", false}};
  // contains needs a find match and also equal bytes once 0x20 is cleared from each. CAFÉ and café
  // then agree, since É and é differ only in that bit, while CAFE's E and é do not, so it fails
  // even though find accepts it.
  for (const auto& c : contains) EXPECT_EQ(z.contains(c.typed, any), c.want) << c.typed;
}

TEST(WordzestLookup, EqualRunIsScannedInOrder) {
  // Case variants collate equal and lie next to each other in input order:
  // Bil, bil, BIL, then bila.
  const Wordzest z = build_wordzest({{"Bil", 0x43}, {"bil", 0x22}, {"bila"}, {"BIL", 1}});
  const WordzestQuery any{};
  const struct {
    const char* typed;
    WordzestQuery q;
    const char* found;
  } cases[] = {
      {"BIL", any, "Bil"},                        // the first compatible entry
      {"BIL", WordzestQuery{2, 0, 0, 0, 0}, "bil"},  // the first that passes the query
      {"bil", any, "bil"},
      {"BIL", WordzestQuery{0, 1, 0, 0, 0}, "BIL"},
      {"bil", WordzestQuery{0, 1, 0, 0, 0}, nullptr},  // stops at bila
      {"bila", any, "bila"},
  };
  for (const auto& c : cases) {
    // find scans the run of entries that collate equal to the typed word in stored order, and
    // returns the first one that is both spelling-compatible and admitted. With "bil" and filter
    // 1, bil's level 2 fails and BIL is not compatible with lower-case typing, so the scan reaches
    // bila and returns nothing.
    const auto hit = z.find(c.typed, c.q);
    ASSERT_EQ(hit.has_value(), c.found != nullptr) << c.typed;
    if (hit) {
      EXPECT_EQ(hit->text(), c.found) << c.typed;
    }
  }
  EXPECT_EQ(z.find("BIL", WordzestQuery{0, 1, 0, 0, 0})->wordlist_type(), WordlistType::Wp1);
  EXPECT_EQ(z.find("bil", any)->wordlist_type(), WordlistType::Wp2);
  EXPECT_EQ(z.find("bila", any)->wordlist_type(), WordlistType::Wp2);
}

TEST(WordzestLookup, Magnets) {
  const Wordzest z = lookup_dict();
  const WordzestQuery any{};
  // find_magnet matches on the magnet bits alone, without the admit field, the 0x0100 bit or the
  // spelling test.
  const auto mag = z.find_magnet("mag");
  ASSERT_TRUE(mag.has_value());
  EXPECT_EQ(mag->text(), "mag");
  const auto target = z.word_from_magnet(*mag, any);
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(target->text(), "lvl2");
  // The target lvl2 has level 2, so a level-1 filter removes it even though the magnet itself was
  // found.
  EXPECT_FALSE(z.word_from_magnet(*mag, WordzestQuery{0, 1, 0, 0, 0}).has_value());

  // A magnet entry with bit 0x0100 is still found as a magnet; its target is
  // filtered as usual.
  const auto never = z.find_magnet("nevermag");
  ASSERT_TRUE(never.has_value());
  EXPECT_EQ(z.word_from_magnet(*never, any)->text(), "lvl1");
  // Admitting hidden entries and magnets still does not let find return an entry carrying bit
  // 0x0100.
  EXPECT_FALSE(z.find("nevermag", WordzestQuery{0, 0, 1, 1, 0}).has_value());

  EXPECT_FALSE(z.find_magnet("plain").has_value());
  EXPECT_EQ(z.find_magnet("MAG")->text(), "mag");  // no spelling test
  EXPECT_FALSE(z.word_from_magnet(*z.find("plain", any), any).has_value());

  // Magnet numbers 0 and beyond the count yield nothing.
  const Wordzest odd = build_wordzest({{"zero", 0x2000, 0}, {"far", 0x4000, 3}, {"one", 0x2000, 2}});
  EXPECT_FALSE(odd.word_from_magnet(*odd.find_magnet("zero"), any).has_value());
  EXPECT_FALSE(odd.word_from_magnet(*odd.find_magnet("far"), any).has_value());
  // The target "one" carries 0x2000 itself, so the query must admit magnets for it to be returned.
  EXPECT_EQ(odd.word_from_magnet(*odd.find_magnet("one"), WordzestQuery{0, 0, 0, 1, 0})->text(),
            "one");

  // A word that does not fit ISO-8859-1 is looked up as the empty word.
  const Wordzest empty = build_wordzest({{"", 0x2000, 0, "x"}, {"x"}});
  // "€" cannot be encoded, so the lookup runs on the empty word and finds the empty entry, which
  // exists only in this dictionary.
  EXPECT_EQ(empty.find_magnet("€")->text(), "");
  EXPECT_FALSE(lookup_dict().find_magnet("€").has_value());
}

// A rule set for the search: equal bytes cost 0, any other pair of bytes 3.
std::optional<fuzzer::RuleMatch> search_rules(const fuzzer::State& s) {
  const auto b = s.get_bytes();
  // A zero byte on either side gives no rule, which ends the comparison; otherwise one byte is
  // consumed from each side, at cost 0 when they match and 3 when they differ.
  if (b[fuzzer::T0] == 0 || b[fuzzer::W0] == 0) return std::nullopt;
  if (b[fuzzer::T0] == b[fuzzer::W0]) return fuzzer::RuleMatch{1, 1, 0, "=same"};
  return fuzzer::RuleMatch{1, 1, 3, "Psubst"};
}

TEST(WordzestLookup, FuzzySearch) {
  const Wordzest z = lookup_dict();
  const WordzestQuery any{};
  std::vector<std::pair<std::string, std::uint64_t>> got;
  // Each match holds the entry and its cost, and the entry's position has to be valid for getword.
  for (const WordzestMatch& m : z.fuzzy_search_prepared("mag", &search_rules, any)) {
    got.emplace_back(m.entry.text(), m.cost);
    EXPECT_EQ(z.getword(m.entry.k()).word(), m.entry.word());
  }
  // In dictionary order; magnet entries are measured whatever admit_magnets
  // says, and entries with bit 0x0100 never are.
  const std::vector<std::pair<std::string, std::uint64_t>> want = {
      {"both", 13},  {"free", 13},   {"lvl1", 13},    {"lvl2", 13},
      {"lvl3", 13},  {"mag", 0},     {"magfour", 4},  {"phrase", 13},
      {"plain", 13}, {"varone", 10}, {"vartwo", 10}};
  EXPECT_EQ(got, want);
  // Filter 0x4000 removes magfour, the only entry in the list with that bit.
  EXPECT_EQ(z.fuzzy_search_prepared("mag", &search_rules, WordzestQuery{0, 0x4000, 0, 0, 0}).size(),
            want.size() - 1);
  // No entry comes out of this rule set within the search's limits for "zzzzzzzz".
  EXPECT_TRUE(z.fuzzy_search_prepared("zzzzzzzz", &search_rules, any).empty());

  // A typed text that prepares to the empty word finds nothing, in every
  // language, although an empty typed word would match every entry at 4.
  for (std::uint8_t lang : {0, 1, 3}) {
    // The third argument selects the language, and the empty result holds for codes 0, 1 and 3.
    EXPECT_TRUE(z.fuzzy_search("€", any, lang).empty()) << int{lang};
    EXPECT_TRUE(z.fuzzy_search("", any, lang).empty()) << int{lang};
  }
  // The prepared form with an empty word returns the same eleven entries as "mag", which the
  // text-taking fuzzy_search never yields.
  EXPECT_EQ(z.fuzzy_search_prepared("", &search_rules, any).size(), want.size());
}

}  // namespace
}  // namespace wordloom
