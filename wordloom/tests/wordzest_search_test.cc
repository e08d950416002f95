// The dictionary's phonetic search against the straightforward walk that
// measures every entry on its own: over Debian's word lists of the three
// languages, for every keystroke of real misspellings, mutated words and
// random texts with every query, and over random dictionaries with random
// rule sets. Any difference in entries, order or cost fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "testsupport/sanitizer.h"
#include "testsupport/wordsource.h"
#include "testsupport/wordzest_builder.h"
#include "wordloom/src/encoder.h"
#include "wordloom/src/fuzzer/state.h"
#include "wordloom/src/fuzzy.h"
#include "wordloom/src/utf8.h"
#include "wordloom/src/wordzest.h"

namespace wordloom {
namespace {

using testsupport::ZestEntry;

// The sanitizer build runs a sample, to keep its time in bounds.
#if defined(TESTSUPPORT_ADDRESS_SANITIZER) || !defined(NDEBUG)
constexpr bool kSampled = true;
#else
constexpr bool kSampled = false;
#endif

// The query test, as the dictionary documents it.
bool admitted(const WordzestQuery& q, std::uint32_t a) {
  const std::uint32_t variant = q.variant == 1 ? 0x40 : (q.variant == 2 ? 0x20 : 0);
  const std::uint32_t required = (variant | q.filter) & 0x60;
  if (required != 0 && (a & required) == 0) return false;
  const std::uint32_t level = q.filter & 3;
  if (level != 0 && (a & 3) > level) return false;
  std::uint32_t excluded = (q.filter & 0xE000) | 0x10780;
  if (q.admit_bit15 == 0) excluded |= 0x8000;  // admit_magnets plays no part
  if ((a & excluded) != 0) return false;
  return q.require_bit4 == 0 || (a & 0x10) != 0;
}

// Every query that can be told apart: 4 variants x 128 filters x 8 switches.
WordzestQuery query_number(std::uint32_t n) {
  n %= 4096;
  WordzestQuery q;
  q.variant = n % 4;
  const std::uint32_t f = (n / 4) % 128;
  const std::uint32_t excluded[] = {0, 0x2000, 0x4000, 0x8000, 0x6000, 0xA000, 0xC000, 0xE000};
  q.filter = (f & 3) | ((f >> 2) & 1 ? 0x20 : 0) | ((f >> 3) & 1 ? 0x40 : 0) | excluded[f >> 4];
  const std::uint32_t sw = n / 512;
  q.admit_bit15 = sw & 1;
  q.admit_magnets = (sw >> 1) & 1;
  q.require_bit4 = (sw >> 2) & 1;
  return q;
}

// Attribute bits and magnets spread over the entries so that every query
// bit meets entries with and without it.
ZestEntry with_attributes(std::string text, std::uint32_t i, std::uint32_t count) {
  std::uint32_t h = i * 2654435761u;
  h ^= h >> 15;
  std::uint32_t attr = (h & 3) | (h & 0x70);
  if (h % 11 == 0) attr |= 0x8000;
  if (h % 29 == 0) attr |= 0x0100;
  if (h % 31 == 0) attr |= 0x10000;
  std::uint32_t magnet = 0;
  if (h % 13 == 0) {
    attr |= (h & 0x100) != 0 ? 0x2000 : 0x4000;
    magnet = 1 + (h >> 7) % std::max<std::uint32_t>(count, 1);
  }
  return ZestEntry{std::move(text), attr, magnet};
}

struct Language {
  const char* path;
  std::uint8_t byte;  // internal language byte
  std::size_t typed_count;  // typed words in the plain build (the larger the
                            // list, the longer each reference walk)
  std::size_t sampled_keys;  // keystrokes in the sanitizer build
  std::vector<std::string> misspelt;
  std::string letters;  // UTF-8 letters of random texts
};

const Language kEnglish{"/usr/share/dict/american-english", 1, 100, 14,
                        {"recieve", "fone", "accomodation", "definately", "seperate", "occured",
                         "untill", "wich", "beleive", "tommorow", "neccessary", "embarass",
                         "goverment", "acheive", "wierd", "truely", "calender", "concious",
                         "foriegn", "harrass", "knowlege", "libary", "noticable", "persue",
                         "reccomend", "rythm", "wether", "nolij", "fizzix", "teh", "th",
                         "hwlo", "sed", "kat", "dont", "e-mail", "icecream", "Aple", "O'Neil",
                         "cafe", "beautiful", "pronounciation", "1st", "qu", "sch", "hous"},
                        "abcdefghijklmnopqrstuvwxyzABCTéö'- "};
const Language kGerman{"/usr/share/dict/ngerman", 3, 70, 8,
                       {"Strasse", "filosofie", "kwelle", "schtein", "richtich", "wiederhohlung",
                        "nähmlich", "Rytmus", "Packet", "Standart", "seid", "Maschiene",
                        "Addresse", "Kommision", "interresant", "vieleicht", "Fahrad",
                        "orangsche", "shule", "fiech", "ferig", "Hau", "Grüsse", "Tschüß", "Spass",
                        "Ortographie", "Aachen", "strasse", "a", "Donaudampfschiffahrt"},
                       "abcdefghijklmnopqrstuvwxyzäöüßABSÄÜ-' "};
const Language kSwedish{"/usr/share/dict/svenska", 0, 140, 16,
                        {"sjukhus", "sukhus", "stjärna", "flicka", "akseptera", "hejsan",
                         "jämför", "station", "kjol", "fotbol", "kansje", "tjugo", "choklad",
                         "jour", "kiosk", "skjorta", "överallt", "sjuksköterska", "excelent",
                         "h3j", "Zebra", "taxi", "nation", "7", "stjerna", "bod", "jur",
                         "jöra", "allt", "back"},
                        "abcdefghijklmnopqrstuvwxyzåäöéSJKÅÖ7-' "};

// The code points of a UTF-8 text.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    utf8::next(text, i);
    out.push_back(text.substr(start, i - start));
  }
  return out;
}

// A dictionary word with one or two typing or spelling slips.
std::string mutated(const std::string& word, const std::vector<std::string>& letters,
                    std::mt19937& rng) {
  std::vector<std::string> c = characters(word);
  const int edits = 1 + static_cast<int>(rng() % 2);
  for (int e = 0; e < edits && !c.empty(); ++e) {
    const std::size_t at = rng() % c.size();
    const std::string letter = letters[rng() % letters.size()];
    switch (rng() % 5) {
      case 0: c[at] = letter; break;
      case 1: c.erase(c.begin() + static_cast<std::ptrdiff_t>(at)); break;
      case 2: c.insert(c.begin() + static_cast<std::ptrdiff_t>(at), letter); break;
      case 3: c.insert(c.begin() + static_cast<std::ptrdiff_t>(at), c[at]); break;
      default:
        if (at + 1 < c.size()) std::swap(c[at], c[at + 1]);
        break;
    }
  }
  std::string out;
  for (const std::string& s : c) out += s;
  return out;
}

// Typed words: the real misspellings, dictionary words with slips, and
// random texts.
std::vector<std::string> typed_words(const Language& lang, const std::vector<std::string>& words,
                                     std::size_t count) {
  std::mt19937 rng(lang.byte + 17);
  const std::vector<std::string> letters = characters(lang.letters);
  std::vector<std::string> out;
  for (const std::string& m : lang.misspelt) {
    if (out.size() < count / 3) out.push_back(m);
  }
  while (out.size() < count * 2 / 3) out.push_back(mutated(words[rng() % words.size()], letters, rng));
  while (out.size() < count) {
    std::string text;
    for (std::size_t n = 1 + rng() % 9; n > 0; --n) text += letters[rng() % letters.size()];
    out.push_back(text);
  }
  return out;
}

// Every prefix of the typed words, one keystroke each, from two characters
// on (as the prediction asks) and the one-character ones of a few.
std::vector<std::string> keystrokes(const std::vector<std::string>& typed) {
  std::vector<std::string> out;
  std::size_t i = 0;
  for (const std::string& t : typed) {
    std::string prefix;
    for (const std::string& c : characters(t)) {
      prefix += c;
      if (prefix.size() > c.size() || i % 4 == 0) out.push_back(prefix);
    }
    ++i;
  }
  return out;
}

// The reference: every entry measured on its own, ignoring the query; the
// query's selection is applied afterwards.
struct Measured {
  std::int32_t k;
  std::uint32_t cost;
  std::uint32_t attr;
};

std::vector<Measured> measure_every_entry(const Wordzest& dict, std::string_view prepared,
                                          fuzzer::RuleSet rules) {
  std::vector<Measured> out;
  WordzestWord w = dict.getword(-1);
  while (w.next()) {
    if (const auto cost = fuzzy_distance(rules, prepared, w.word())) {
      out.push_back(Measured{w.k(), static_cast<std::uint32_t>(*cost), w.attr()});
    }
  }
  return out;
}

std::vector<WordzestHit> selected(const std::vector<Measured>& all, const WordzestQuery& q) {
  std::vector<WordzestHit> out;
  for (const Measured& m : all) {
    if (admitted(q, m.attr)) out.push_back(WordzestHit{m.k, m.cost});
  }
  return out;
}

// Where two hit lists first differ, for the failure message.
std::string first_difference(const Wordzest& dict, const std::vector<WordzestHit>& got,
                             const std::vector<WordzestHit>& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  const auto show = [&](const std::vector<WordzestHit>& v) {
    if (i >= v.size()) return std::string("(end)");
    return dict.getword(v[i].k).text() + " #" + std::to_string(v[i].k) + " cost " +
           std::to_string(v[i].cost);
  };
  return "at match " + std::to_string(i) + ": got " + show(got) + ", want " + show(want) +
         " (" + std::to_string(got.size()) + " vs " + std::to_string(want.size()) + " matches)";
}

void check_word_list(const Language& lang) {
  const std::vector<std::string> words = testsupport::read_dictionary_words(lang.path);
  if (words.empty()) GTEST_SKIP() << lang.path << " is not installed (scripts/setup installs it)";
  std::vector<ZestEntry> entries;
  entries.reserve(words.size());
  for (std::uint32_t i = 0; i < words.size(); ++i) {
    entries.push_back(with_attributes(words[i], i, static_cast<std::uint32_t>(words.size())));
  }
  const Wordzest dict = testsupport::build_wordzest(std::move(entries));
  // The search index stays within the blob's size.
  EXPECT_LE(dict.index_bytes(), dict.blob().size());
  const FuzzAlgos algos = FuzzAlgos::from_language(lang.byte);
  const fuzzer::RuleSet rules = algos.rules();

  const std::size_t typed_count = kSampled ? 6 : lang.typed_count;
  const std::size_t queries_per_key = 6;
  std::uint32_t query = lang.byte * 1000;
  int failures = 0;
  std::size_t key_no = 0;
  std::vector<std::string> keys = keystrokes(typed_words(lang, words, typed_count));
  if (kSampled && keys.size() > lang.sampled_keys) {
    // Spread over the misspellings, the slips and the random texts.
    std::vector<std::string> sample;
    for (std::size_t i = 0; i < lang.sampled_keys; ++i) {
      sample.push_back(keys[i * keys.size() / lang.sampled_keys]);
    }
    keys = std::move(sample);
  }
  for (const std::string& typed_utf8 : keys) {
    const Stringx prepared = algos.prep_userword(typed_utf8);
    if (prepared.empty()) {
      EXPECT_TRUE(dict.fuzzy_search(typed_utf8, WordzestQuery{}, lang.byte).empty());
      continue;
    }
    const std::vector<Measured> all = measure_every_entry(dict, prepared.bytes(), rules);
    for (std::size_t n = 0; n < queries_per_key && failures < 5; ++n) {
      const WordzestQuery q = query_number(query++);
      // Every other query on the pool, the rest on this thread.
      const FuzzyThreads threads = n % 2 == 0 ? FuzzyThreads::Caller : FuzzyThreads::Pool;
      const std::vector<WordzestHit> got = dict.fuzzy_hits(prepared.bytes(), rules, q, threads);
      const std::vector<WordzestHit> want = selected(all, q);
      if (got != want) {
        ++failures;
        ADD_FAILURE() << "typed \"" << typed_utf8 << "\", query " << (query - 1) << ": "
                      << first_difference(dict, got, want);
      }
    }
    // The public forms give the same entries as the compact one.
    if (key_no++ % 50 == 0) {
      const WordzestQuery q = query_number(key_no);
      const std::vector<WordzestHit> want = selected(all, q);
      const std::vector<WordzestMatch> found = dict.fuzzy_search(typed_utf8, q, lang.byte);
      ASSERT_EQ(found.size(), want.size()) << typed_utf8;
      for (std::size_t i = 0; i < found.size(); ++i) {
        ASSERT_EQ(found[i].entry.k(), want[i].k);
        ASSERT_EQ(found[i].cost, want[i].cost);
        ASSERT_EQ(found[i].entry.word(), dict.getword(want[i].k).word());
      }
    }
    if (failures >= 5) break;
  }
}

TEST(WordzestSearchDifferential, EnglishWordList) { check_word_list(kEnglish); }
TEST(WordzestSearchDifferential, GermanWordList) { check_word_list(kGerman); }
TEST(WordzestSearchDifferential, SwedishWordList) { check_word_list(kSwedish); }

// ---- Random dictionaries ----

// A rule set whose every answer depends on all twelve window bytes, the
// bytes behind the list position and both positions: advances of 0 to 6
// (and now and then far beyond the word's end), costs of 0 to 4, labels of
// all three classes, and no step at all now and then. Equal bytes are
// mostly free, so walks go deep into shared prefixes.
std::optional<fuzzer::RuleMatch> hashed_rules(const fuzzer::State& s) {
  const auto b = s.get_bytes();
  const auto behind = s.get_ww_bytes(1);
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (std::uint8_t x : b) mix(x);
  for (std::uint8_t x : behind) mix(x);
  mix(s.word_pos);
  mix(s.typed_pos);
  h ^= h >> 29;
  if (b[fuzzer::T0] == b[fuzzer::W0] && b[fuzzer::T0] != 0 && h % 5 != 0) {
    return fuzzer::RuleMatch{1, 1, 0, "=same"};
  }
  if (h % 9 == 0) return std::nullopt;
  static constexpr std::string_view kLabels[] = {"=free", "~slip", "Pother"};
  const std::uint64_t far = h % 23 == 0 ? 9 + (h >> 40) % 40 : 0;
  return fuzzer::RuleMatch{(h >> 4) % 3, far != 0 ? far : (h >> 8) % 7, (h >> 12) % 5,
                           kLabels[(h >> 16) % 3]};
}

// Words over a few stems, so that neighbours share long prefixes, with case
// variants, ISO-8859-1 letters (ß and ÿ among them), separators, digits and
// words longer than 64 bytes.
std::string random_word(std::mt19937& rng, const std::vector<std::string>& stems) {
  static const std::vector<std::string> pieces = {
      "a", "e", "i", "o", "u", "y", "s", "t", "sch", "ch", "ph", "k", "c", "j", "g", "h",
      "n", "r", "l", "ll", "ss", "ä", "ö", "ü", "ß", "ÿ", "é", "å", "-", " ", "'", "7", "x"};
  std::string w = stems[rng() % stems.size()];
  for (std::size_t n = rng() % 5; n > 0; --n) w += pieces[rng() % pieces.size()];
  if (rng() % 40 == 0) {
    for (std::size_t n = 30 + rng() % 40; n > 0; --n) w += pieces[rng() % pieces.size()];
  }
  switch (rng() % 8) {
    case 0: w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0]))); break;
    case 1:
      for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      break;
    default: break;
  }
  if (rng() % 50 == 0) w.clear();
  return w;
}

std::vector<std::string> random_stems(std::mt19937& rng, std::size_t n) {
  std::vector<std::string> out;
  const std::string letters = "aeioustnrlkschpgj";
  for (std::size_t i = 0; i < n; ++i) {
    std::string s;
    for (std::size_t len = rng() % 7; len > 0; --len) s += letters[rng() % letters.size()];
    out.push_back(s);
  }
  return out;
}

TEST(WordzestSearchDifferential, RandomDictionaries) {
  std::mt19937 rng(20261216);
  const int rounds = kSampled ? 12 : 60;
  for (int round = 0; round < rounds; ++round) {
    const std::vector<std::string> stems = random_stems(rng, 3 + rng() % 40);
    // Mostly small dictionaries; every fifth one is large enough for the pool.
    const std::size_t count = round % 5 == 4 ? 9000 + rng() % 4000 : rng() % 1500;
    std::vector<ZestEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
      ZestEntry e = with_attributes(random_word(rng, stems), static_cast<std::uint32_t>(rng()),
                                    static_cast<std::uint32_t>(count));
      if (rng() % 4 == 0) e.attr = 0;
      entries.push_back(std::move(e));
    }
    const Wordzest dict = testsupport::build_wordzest(std::move(entries));

    const int searches = kSampled ? 6 : 20;
    for (int n = 0; n < searches; ++n) {
      const std::string typed_utf8 = random_word(rng, stems);
      const WordzestQuery q = query_number(static_cast<std::uint32_t>(rng()));
      const std::uint8_t language = static_cast<std::uint8_t>(rng() % 4);  // 2 reads as Swedish
      const FuzzAlgos algos = FuzzAlgos::from_language(language);
      const Stringx prepared = algos.prep_userword(typed_utf8);
      const bool hashed = n % 3 == 0;
      const fuzzer::RuleSet rules = hashed ? &hashed_rules : algos.rules();
      const std::string typed = hashed ? Encoder::encode(typed_utf8).str() : prepared.str();
      const std::vector<WordzestMatch> want = dict.fuzzy_search_reference(typed, rules, q);
      for (const FuzzyThreads threads : {FuzzyThreads::Caller, FuzzyThreads::Pool}) {
        const std::vector<WordzestMatch> got = dict.fuzzy_search_prepared(typed, rules, q, threads);
        ASSERT_EQ(got.size(), want.size())
            << "round " << round << ", typed \"" << typed_utf8 << "\", hashed " << hashed;
        for (std::size_t i = 0; i < got.size(); ++i) {
          ASSERT_EQ(got[i].entry.k(), want[i].entry.k()) << "round " << round << " match " << i;
          ASSERT_EQ(got[i].cost, want[i].cost) << "round " << round << " match " << i;
          ASSERT_EQ(got[i].entry.word(), want[i].entry.word());
          ASSERT_EQ(got[i].entry.attr(), want[i].entry.attr());
          ASSERT_EQ(got[i].entry.magnet(), want[i].entry.magnet());
          ASSERT_EQ(got[i].entry.p(), want[i].entry.p());
        }
      }
      // The visitor sees the same entries through one reused cursor.
      if (!hashed && !prepared.empty()) {
        std::size_t i = 0;
        bool same = true;
        dict.fuzzy_visit(typed_utf8, q, language, [&](const WordzestWord& w, std::uint64_t cost) {
          same = same && i < want.size() && w.k() == want[i].entry.k() &&
                 w.word() == want[i].entry.word() && cost == want[i].cost;
          ++i;
        });
        EXPECT_TRUE(same && i == want.size()) << "round " << round << ", typed " << typed_utf8;
      }
    }
  }
}

// Words that read the same once lower-cased share every walk; the first and
// last entries of blocks, and entries that share nothing, start afresh.
TEST(WordzestSearchDifferential, CaseVariantsAndBlockStarts) {
  std::vector<ZestEntry> entries;
  for (int i = 0; i < 100; ++i) {
    const std::string stem = "strasse" + std::string(static_cast<std::size_t>(i % 7), 'n');
    entries.push_back({stem, 0});
    entries.push_back({"STRASSE" + std::string(static_cast<std::size_t>(i % 7), 'N'), 0});
    entries.push_back({"Straße" + std::to_string(i), 0});
  }
  // Walks of hundreds of steps: a long word typed out whole.
  std::string long_word;
  for (int i = 0; i < 40; ++i) long_word += "strasse";
  entries.push_back({long_word, 0});
  entries.push_back({long_word + "n", 0});
  const Wordzest dict = testsupport::build_wordzest(std::move(entries));
  for (const std::string& typed : {std::string("strase"), std::string("Strasse"), std::string("st"),
                                  std::string("strasenn"), std::string("xyz"), long_word}) {
    for (const std::uint8_t language : {0, 1, 3}) {
      const FuzzAlgos algos = FuzzAlgos::from_language(language);
      const Stringx prepared = algos.prep_userword(typed);
      const auto want = dict.fuzzy_search_reference(prepared.bytes(), algos.rules(), {});
      const auto got = dict.fuzzy_search(typed, {}, language, FuzzyThreads::Caller);
      ASSERT_EQ(got.size(), want.size()) << typed << " " << int{language};
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].entry.k(), want[i].entry.k());
        EXPECT_EQ(got[i].cost, want[i].cost);
      }
    }
  }
}

// A block of 32 entries spanning 64 KiB or more gets no index; the search
// then measures every entry on its own and still answers the same.
TEST(WordzestSearchDifferential, DictionaryWithoutIndex) {
  std::vector<ZestEntry> entries;
  for (int i = 0; i < 40; ++i) {
    entries.push_back({std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i) +
                           std::string(5000, 'x'),
                       0});
    entries.push_back({"hus" + std::to_string(i), 0});
  }
  const Wordzest dict = testsupport::build_wordzest(std::move(entries));
  EXPECT_EQ(dict.index_bytes(), 0u);
  const FuzzAlgos sv = FuzzAlgos::from_language(0);
  const Stringx typed = sv.prep_userword("hus");
  const auto want = dict.fuzzy_search_reference(typed.bytes(), sv.rules(), {});
  ASSERT_FALSE(want.empty());
  for (const FuzzyThreads threads : {FuzzyThreads::Caller, FuzzyThreads::Pool}) {
    const auto got = dict.fuzzy_search("hus", {}, 0, threads);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].entry.k(), want[i].entry.k());
      EXPECT_EQ(got[i].cost, want[i].cost);
    }
    std::size_t visited = 0;
    dict.fuzzy_visit("hus", {}, 0, [&](const WordzestWord& w, std::uint64_t cost) {
      EXPECT_EQ(w.k(), want[visited].entry.k());
      EXPECT_EQ(cost, want[visited].cost);
      ++visited;
    }, threads);
    EXPECT_EQ(visited, want.size());
    EXPECT_EQ(dict.fuzzy_hits(typed.bytes(), sv.rules(), {}, threads).size(), want.size());
  }
}

}  // namespace
}  // namespace wordloom
