// Throughput of CRC-32, MD5, SHA-1 and Base64 over a 1 MiB buffer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runner/base/base64.h"
#include "runner/base/crc32.h"
#include "runner/base/md5.h"
#include "runner/base/sha1.h"

namespace {

// One MiB, 1,048,576 bytes: the length every digest pass reads and the factor behind each
// bytes-processed figure.
constexpr int32_t kBytes = 1 << 20;

std::vector<uint8_t> Input() {
  // Each call rebuilds the buffer from the same seed, so every benchmark hashes the very same
  // bytes.
  std::vector<uint8_t> bytes(kBytes);
  uint32_t x = 1;
  for (auto& b : bytes) {
    // This step wraps modulo 2^32 through uint32_t arithmetic. With x = 1 it gives 1015568748,
    // whose top byte is 60, so the first byte is 60.
    x = x * 1664525u + 1013904223u;
    // Only the top eight bits are kept, because the low bits of a power-of-two generator repeat
    // with short periods.
    b = uint8_t(x >> 24);
  }
  return bytes;
}

void BM_Crc32(benchmark::State& state) {
  // The table is set up before the timed loop, so the loop times only the pass over the buffer.
  Crc32_InitTable();
  const std::vector<uint8_t> input = Input();
  for (auto _ : state) benchmark::DoNotOptimize(Crc32_Buffer(input.data(), kBytes));
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Md5(benchmark::State& state) {
  const std::vector<uint8_t> input = Input();
  MD5Context context;
  for (auto _ : state) {
    // The context is reset on every pass; without that, later passes would continue the previous
    // digest instead of hashing the same MiB from a fresh state.
    MD5_Init(&context);
    MD5_Update(&context, input.data(), kBytes);
    MD5_Final(&context);
    benchmark::DoNotOptimize(context.digest);
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Sha1(benchmark::State& state) {
  const std::vector<uint8_t> input = Input();
  SHA1Context context;
  for (auto _ : state) {
    SHA1_Reset(&context);
    SHA1_Input(&context, input.data(), kBytes);
    benchmark::DoNotOptimize(SHA1_Result(&context));
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

// Both Base64 figures count the raw (decoded) bytes.
void BM_Base64Encode(benchmark::State& state) {
  const std::vector<uint8_t> input = Input();
  // Four characters per started group of three bytes, plus one spare character: (1048576 + 2) / 3
  // * 4 + 1 = 1398105.
  std::vector<char> text(size_t(kBytes + 2) / 3 * 4 + 1);
  for (auto _ : state) {
    Base64_Encode(input.data(), kBytes, text.data());
    // Nothing reads the encoded text, so this makes its writes count as observed and keeps the
    // encoding from being removed.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Base64Decode(benchmark::State& state) {
  const std::vector<uint8_t> input = Input();
  std::vector<char> text(size_t(kBytes + 2) / 3 * 4 + 1);
  Base64_Encode(input.data(), kBytes, text.data());
  std::vector<uint8_t> out(kBytes + 1);
  for (auto _ : state) {
    Base64_Decode(text.data(), kBytes + 1, out.data(), false);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

}  // namespace

BENCHMARK(BM_Crc32);
BENCHMARK(BM_Md5);
BENCHMARK(BM_Sha1);
BENCHMARK(BM_Base64Encode);
BENCHMARK(BM_Base64Decode);
