// Base64 throughput of the codec against libmodpbase64 and memcpy. Every figure counts the
// binary bytes, so encode and decode rows compare. Rows named "Fresh" return a new string each
// time, so they include taking fresh memory from the kernel (the page faults of ~64 MB); the
// others write into a buffer that is already there, as the peer's own C interface does.
// On a shared machine interleave the repetitions, so that rows meet the same load:
//   base64_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <modp_b64.h>

#include <cstring>
#include <random>
#include <string>

#include "base64/base64.h"

namespace {

constexpr std::size_t kBytes = 48u << 20;  // 48 MB of binary data, 64 MB of text

const std::string& Binary() {
  static const std::string kBinary = [] {
    std::mt19937_64 random(1);
    std::string b(kBytes, '\0');
    for (std::size_t i = 0; i + 8 <= b.size(); i += 8) {
      const auto word = random();
      std::memcpy(&b[i], &word, 8);
    }
    return b;
  }();
  return kBinary;
}

const std::string& Text() {
  static const std::string kText = norvane::ToBase64(Binary());
  return kText;
}

// The text in 76-column lines ended by eol, as MIME writers break it.
std::string Lines(const char* eol) {
  std::string out;
  const std::string& text = Text();
  for (std::size_t i = 0; i < text.size(); i += 76) out.append(text, i, 76).append(eol);
  return out;
}

void BM_Memcpy(benchmark::State& state) {
  std::string out(kBytes, '\0');
  for (auto _ : state) {
    std::memcpy(out.data(), Binary().data(), kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ModpEncode(benchmark::State& state) {
  std::string out(modp_b64_encode_len(kBytes), '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(modp_b64_encode(out.data(), Binary().data(), kBytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_AppendToBase64(benchmark::State& state) {
  std::string out;
  norvane::AppendToBase64(out, Binary());  // takes the memory once, as the peer's buffer does
  for (auto _ : state) {
    out.clear();
    norvane::AppendToBase64(out, Binary());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ModpEncodeFresh(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(modp::b64_encode(Binary()));
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ToBase64Fresh(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(norvane::ToBase64(Binary()));
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ModpDecode(benchmark::State& state) {
  const std::string& text = Text();
  std::string out(modp_b64_decode_len(text.size()), '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(modp_b64_decode(out.data(), text.data(), text.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_AppendFromBase64(benchmark::State& state, const std::string& text) {
  std::string out;
  norvane::AppendFromBase64(out, text);  // takes the memory once, as the peer's buffer does
  for (auto _ : state) {
    out.clear();
    norvane::AppendFromBase64(out, text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_FromBase64(benchmark::State& state) {
  BM_AppendFromBase64(state, Text());
}

void BM_FromBase64Lines(benchmark::State& state, const char* eol) {
  BM_AppendFromBase64(state, Lines(eol));
}

void BM_ModpDecodeFresh(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(modp::b64_decode(Text()));
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_FromBase64Fresh(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(norvane::FromBase64(Text()));
  state.SetBytesProcessed(state.iterations() * kBytes);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModpEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendToBase64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModpDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromBase64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FromBase64Lines, lf76, "\n")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FromBase64Lines, crlf76, "\r\n")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModpEncodeFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToBase64Fresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModpDecodeFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromBase64Fresh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
