// MessageScrambler over browser-message sizes: key derivation, scramble and
// descramble (each a single pass over the bytes).
#include <benchmark/benchmark.h>

#include <string>

#include "bridges/scrambler/message_scrambler.h"

namespace {

using bridges::MessageScrambler;

// The key text is derived into a key once, outside the timed loop, by each scramble benchmark;
// BM_KeyFromText times that derivation alone.
constexpr const char* kKeyText = "bG1tNSVVYXJ3MDpjeUNkdGhAeFZJ";

// Repeats a JSON fragment that holds multi-byte characters until it reaches at least `bytes`, then
// cuts to exactly `bytes`, so the end may fall inside a character.
std::string message(std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += R"({"text":"héllo wörld ✓ ","n":12345})";
  out.resize(bytes);
  return out;
}

void BM_KeyFromText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MessageScrambler::keyFromText(kKeyText));
}
BENCHMARK(BM_KeyFromText);

void BM_Scramble(benchmark::State& state) {
  const std::string key = MessageScrambler::keyFromText(kKeyText);
  const std::string text = message(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(MessageScrambler::scramble(text, key));
  // Throughput counts the requested size, state.range(0).
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
// Sizes 256 bytes, 16 KiB and 1 MiB.
BENCHMARK(BM_Scramble)->Arg(256)->Arg(16 << 10)->Arg(1 << 20);

void BM_Descramble(benchmark::State& state) {
  const std::string key = MessageScrambler::keyFromText(kKeyText);
  // Cut at a character boundary so the text descrambles to valid UTF-8.
  std::string text = message(static_cast<std::size_t>(state.range(0)));
  while (!bridges::isValidUtf8(text)) text.pop_back();
  // Scrambled once before the loop, so only descrambling is timed.
  const std::string scrambled = MessageScrambler::scramble(text, key);
  for (auto _ : state) benchmark::DoNotOptimize(MessageScrambler::descramble(scrambled, key));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Descramble)->Arg(256)->Arg(16 << 10)->Arg(1 << 20);

}  // namespace
