// Prediction in a child of a process that forks while other threads of it are
// predicting: the child has none of the pool's workers, and its searches must
// still end, with the same candidates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/langdata.h"
#include "testsupport/wordsource.h"
#include "testsupport/wordzest_builder.h"
#include "zeph/include/zeph.h"
#include "zeph/tests/handles.h"

namespace {

using zeph_test::Engine;
using zeph_test::Result;

// An English model whose dictionary is long enough (9 000 entries, past the
// 8 192 from which the phonetic search splits it into blocks on the pool)
// and holds the words that the misspellings below are found as.
testsupport::Bytes pooled_model() {
  std::vector<std::string> words = testsupport::synthetic_words(9000, 5);
  for (const char* w : {"receive", "separate", "neighbour", "friends"}) words.emplace_back(w);
  std::vector<testsupport::ZestEntry> dict;
  dict.reserve(words.size());
  for (const std::string& w : words) dict.push_back({w, 0x60});
  const std::vector<std::uint8_t> blob = testsupport::build_wordzest_blob(dict);
  testsupport::AlbumSpec s;
  s.date = "2025-01-02T03:04:05Z";
  s.language = 1;
  s.wp2z = testsupport::DictionarySpec{std::string(blob.begin(), blob.end()), dict.size()};
  return testsupport::album_bytes(s);
}

Engine engine_with(const testsupport::Bytes& model) {
  Engine z(zeph_new());
  if (zeph_load_language_from_buf(z.get(), model.data(), model.size()) != 0) z.reset();
  return z;
}

Result predict(Zeph* z, const char* text) {
  ZephPredictOptions o{};
  o.variant = 1;
  o.max_candidates = 10;
  return Result(zeph_predict(z, &o, text));
}

bool offers(const ZephPredictResult& r, const std::string& word) {
  for (std::uint32_t i = 0; i < r.count; ++i) {
    if (r.candidates[i].word == word) return true;
  }
  return false;
}

// What a child reports in its exit status.
enum ChildExit : int { kFound = 0, kNoLanguage = 1, kNotFound = 2 };

// In the child: a new engine, the model, one prediction of a misspelt word.
[[noreturn]] void predict_in_child(const testsupport::Bytes& model) {
  const Engine z = engine_with(model);
  if (!z) ::_exit(kNoLanguage);
  const Result r = predict(z.get(), "I recieve");
  ::_exit(r && offers(*r, "receive") ? kFound : kNotFound);
}

TEST(Fork, ChildPredictsWhileTheParentsThreadsSearch) {
  const testsupport::Bytes model = pooled_model();
  {
    const Engine z = engine_with(model);
    ASSERT_TRUE(z);
    const Result r = predict(z.get(), "I recieve");
    ASSERT_TRUE(offers(*r, "receive"));
  }

  // Threads that keep the pool busy, each on its own engine, so that a fork
  // finds workers in the middle of a search.
  constexpr int kBusyThreads = 3;
  const char* const kTexts[] = {"I recieve", "a seperate", "the nieghbour", "my freinds"};
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  std::vector<std::thread> busy;
  for (int t = 0; t < kBusyThreads; ++t) {
    busy.emplace_back([&, t] {
      const Engine z = engine_with(model);
      for (std::size_t i = static_cast<std::size_t>(t); !stop.load(); ++i) {
        const Result r = predict(z.get(), kTexts[i % std::size(kTexts)]);
        if (i == static_cast<std::size_t>(t)) started.fetch_add(1);
      }
    });
  }
  while (started.load() < kBusyThreads) std::this_thread::yield();

  // Forks until kChecked children have predicted. A child ends within a
  // fraction of a second; one still running after 10 s (room for a loaded
  // machine) is killed and ends the run: one is enough to fail, and the next
  // would only add its wait. A child held up by the sanitizer's own
  // allocator (see testsupport::waits_on_sanitizer_lock) proves nothing and
  // is not counted.
  constexpr int kChecked = 30;
  const testsupport::ForkedRun run =
      testsupport::fork_children(kChecked, [&] { predict_in_child(model); }, std::chrono::seconds(10));
  stop.store(true);
  for (std::thread& t : busy) t.join();
  EXPECT_EQ(run.failure, "");
  EXPECT_EQ(run.checked, kChecked);
}

}  // namespace
