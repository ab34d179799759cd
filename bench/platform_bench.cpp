// The per-frame platform hooks (the platform tick and the Steam pump with
// the library absent) against a pair of empty calls, and the digest rows
// on a 1 MiB text against the MD5 and SHA-1 cores called directly.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "runner/base/md5.h"
#include "runner/base/memory_manager.h"
#include "runner/base/sha1.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/services/builtins_platform.h"
#include "runner/services/platform_state.h"
#include "runner/services/steam.h"

namespace {

// Both digest rows and both direct cores hash this many bytes; e.g. 100 iterations report
// 104,857,600 bytes processed.
constexpr size_t kTextBytes = 1 << 20;

// Printable bytes without a zero, so the row hashes all of them.
const std::string& Text() {
  // Built on the first call and shared by every benchmark; each caller reaches it before its timed
  // loop, so the build is never timed.
  static const std::string text = [] {
    std::string t(kTextBytes, 'a');
    uint32_t x = 1;
    for (char& c : t) {
      x = x * 1664525u + 1013904223u;
      // Takes the generator's top byte, reduced mod 26, to pick a letter from 'a' to 'z'.
      c = char('a' + (x >> 24) % 26);
    }
    return t;
  }();
  return text;
}

// noinline and the memory clobber keep the body an actual call; the volatile pointers below make
// each call indirect, so the pair is the cost of two calls the compiler cannot fold.
__attribute__((noinline)) void Empty() { benchmark::ClobberMemory(); }
void (*volatile g_first)() = Empty;
void (*volatile g_second)() = Empty;

void BM_PlatformTickAndSteamProcess(benchmark::State& state) {
  for (auto _ : state) {
    Platform_Tick();
    Steam_Process();
  }
}
BENCHMARK(BM_PlatformTickAndSteamProcess);

void BM_EmptyCallPair(benchmark::State& state) {
  for (auto _ : state) {
    g_first();
    g_second();
  }
}
BENCHMARK(BM_EmptyCallPair);

// Resolves a builtin's index by name; index stays -1 unless the lookup sets it.
int32_t Row(const char* name) {
  // Runs once: pools on, threaded freeing off, and the text functions registered so their names
  // resolve.
  static bool registered = [] {
    MemoryManager::EnablePools();
    GC_SetThreadedFreeing(false);
    Platform_RegisterTextFunctions();
    return true;
  }();
  (void)registered;
  int32_t index = -1;
  Code_Function_Find(name, &index);
  return index;
}

void DigestRow(benchmark::State& state, const char* name) {
  const int32_t row = Row(name);
  // The argument is made once, outside the timed loop, so each iteration times only the builtin
  // call and the freeing of its result.
  RValue text;
  RValue_InitString(&text, Text().c_str());
  RValue* args[] = {&text};
  for (auto _ : state) {
    RValue result;
    RValue_SetUndefined(&result);
    VM_CallBuiltin(nullptr, nullptr, result, 1, row, args);
    benchmark::DoNotOptimize(result);
    RValue_Free(&result);
  }
  RValue_Free(&text);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}

void BM_Md5StringUtf8Row(benchmark::State& state) { DigestRow(state, "md5_string_utf8"); }
BENCHMARK(BM_Md5StringUtf8Row)->Unit(benchmark::kMicrosecond);

void BM_Md5Core(benchmark::State& state) {
  const std::string& text = Text();
  MD5Context context;
  for (auto _ : state) {
    MD5_Init(&context);
    MD5_Update(&context, text.data(), uint32_t(text.size()));
    MD5_Final(&context);
    benchmark::DoNotOptimize(context.digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}
BENCHMARK(BM_Md5Core)->Unit(benchmark::kMicrosecond);

void BM_Sha1StringUtf8Row(benchmark::State& state) { DigestRow(state, "sha1_string_utf8"); }
BENCHMARK(BM_Sha1StringUtf8Row)->Unit(benchmark::kMicrosecond);

void BM_Sha1Core(benchmark::State& state) {
  const std::string& text = Text();
  SHA1Context context;
  for (auto _ : state) {
    // Reset each iteration so every pass hashes the whole text from a fresh state.
    SHA1_Reset(&context);
    SHA1_Input(&context, text.data(), uint32_t(text.size()));
    benchmark::DoNotOptimize(SHA1_Result(&context));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}
BENCHMARK(BM_Sha1Core)->Unit(benchmark::kMicrosecond);

}  // namespace
