// The tokenizer on every keystroke: the context of the caret from the text
// before it, and the classification of single tokens.
//   build/bench/tokenizer_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "wordloom/src/candidate.h"
#include "wordloom/src/tokenizer.h"

namespace {

using wordloom::TokenType;
using wordloom::Tokenizer;

// 100 characters of ordinary prose, caret at the end of a half-typed word.
const std::string kProse =
    "When the morning came, we all walked down to the harbour and watched the small boats come in with fi";
// 100 characters with the token kinds that run the most patterns.
const std::string kMixed =
    "Mail: a.b@example.com or see www.example.org/x, e.g. on 12.05 at 10:30 (about 1,500 SEK)... ok? Yess";

void BM_TokenizeProse(benchmark::State& state) {
  const Tokenizer tok({"e.g.", "i.e.", "etc."});
  for (auto _ : state) benchmark::DoNotOptimize(tok.tokenize(kProse));
  state.SetLabel(std::to_string(kProse.size()) + " chars");
}
BENCHMARK(BM_TokenizeProse);

void BM_TokenizeMixed(benchmark::State& state) {
  const Tokenizer tok({"e.g.", "i.e.", "etc."});
  for (auto _ : state) benchmark::DoNotOptimize(tok.tokenize(kMixed));
}
BENCHMARK(BM_TokenizeMixed);

// A long document before the caret: only its last 100 characters are read.
void BM_TokenizeLongText(benchmark::State& state) {
  const Tokenizer tok;
  std::string text;
  while (text.size() < 100000) text += kProse + " ";
  text += "fis";
  for (auto _ : state) benchmark::DoNotOptimize(tok.tokenize(text));
}
BENCHMARK(BM_TokenizeLongText);

// The costliest shape for the splitting: one 100-character chunk that loses
// a punctuation character at a time from its end, each step classifying the
// rest again.
void BM_TokenizePunctuationRun(benchmark::State& state) {
  const Tokenizer tok;
  const std::string text = "wait" + std::string(96, ')');
  for (auto _ : state) benchmark::DoNotOptimize(tok.tokenize(text));
}
BENCHMARK(BM_TokenizePunctuationRun);

// Per token, whole and partial, over tokens of every kind.
void BM_Classify(benchmark::State& state) {
  const bool partial = state.range(0) != 0;
  const std::vector<std::string> tokens = {
      "harbour", "fis", "12", "1,500", "a.b@example.com", "www.example.org", ".com",
      "A.", "e.", "...", "(", "10:30", "SEK)", "3com", "h\xC3\xA4r",
  };
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TokenType::classify(tokens[i], partial));
    if (++i == tokens.size()) i = 0;
  }
}
BENCHMARK(BM_Classify)->Arg(0)->Arg(1);

void BM_Tokens(benchmark::State& state) {
  const Tokenizer tok;
  for (auto _ : state) {
    std::size_t n = 0;
    for (const auto& t : tok.tokens(kMixed)) n += t.text.size();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_Tokens);

void BM_CandidateSetFill(benchmark::State& state) {
  std::vector<std::string> words;
  for (int i = 0; i < 400; ++i) words.push_back("word" + std::to_string(i));
  for (auto _ : state) {
    auto set = wordloom::CandidateSet::from({0, 40, 0});
    for (std::size_t i = 0; i < words.size(); ++i) {
      set.update(wordloom::Candidate{words[i], i % 3, 0, static_cast<std::uint8_t>(i * 37), 1, 0});
    }
    benchmark::DoNotOptimize(set.size());
  }
}
BENCHMARK(BM_CandidateSetFill);

}  // namespace
