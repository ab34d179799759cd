// The text and array builtins on large inputs, called by row as compiled
// code calls them, each beside the same work done with the standard
// library: string_length, string_pos, string_copy and string_replace_all
// on a 1 MB text, array_sort of a million reals.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/array_edit.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtins_math.h"
#include "runner/core/script/code_function.h"

namespace {

constexpr size_t kTextBytes = 1 << 20;
constexpr int32_t kSortCount = 1000000;

// 1 MB of words with "needle" once, near the end.
std::string MakeText() {
  std::string text;
  const char* words[] = {"hexagon ", "bee ", "flag ", "clock ", "lives ", "ab "};
  // Fixed seed, so every run builds the same text.
  std::mt19937 random(1);
  while (text.size() < kTextBytes - 64) text += words[random() % 6];
  text += "needle ";
  while (text.size() < kTextBytes) text += 'z';
  return text;
}

const std::string& Text() {
  // Built on first use and shared by every text benchmark, so its construction is never timed.
  static const std::string text = MakeText();
  return text;
}

int32_t Row(const char* name) {
  // The one-time setup runs in a function-local static initializer before the first row lookup;
  // the row stays -1 if the lookup leaves it unset.
  static bool registered = [] {
    MemoryManager::EnablePools();
    GC_SetThreadedFreeing(false);
    Function_Math_Register();
    return true;
  }();
  (void)registered;
  int32_t index = -1;
  Code_Function_Find(name, &index);
  return index;
}

// Calls the row with the arguments and releases the result.
void Call(int32_t row, std::vector<RValue>& args) {
  // Room for 8 arguments only; every caller here passes at most 3.
  RValue* pointers[8];
  for (size_t i = 0; i < args.size(); ++i) pointers[i] = &args[i];
  RValue result;
  RValue_SetUndefined(&result);
  VM_CallBuiltin(nullptr, nullptr, result, int32_t(args.size()), row, pointers);
  benchmark::DoNotOptimize(result);
  // The result is released each pass so returned strings and arrays do not pile up across
  // iterations.
  RValue_Free(&result);
}

RValue TextValue(const char* text) {
  RValue v;
  RValue_InitString(&v, text);
  return v;
}

RValue Number(double x) {
  RValue v;
  RValue_SetReal(&v, x);
  return v;
}

void Release(std::vector<RValue>& args) {
  for (RValue& v : args) RValue_Free(&v);
}

void BM_StringLength(benchmark::State& state) {
  int32_t row = Row("string_length");
  std::vector<RValue> args = {TextValue(Text().c_str())};
  for (auto _ : state) Call(row, args);
  Release(args);
}
BENCHMARK(BM_StringLength)->Unit(benchmark::kMicrosecond);

// The same count over a std::string: bytes that start a character.
void BM_StdStringCharacterCount(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    // Counts bytes that are not UTF-8 continuation bytes (top bits 10); on this all-ASCII text
    // that equals the byte count.
    auto n = std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; });
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_StdStringCharacterCount)->Unit(benchmark::kMicrosecond);

void BM_StringPos(benchmark::State& state) {
  int32_t row = Row("string_pos");
  // The substring comes first and the text second.
  std::vector<RValue> args = {TextValue("needle"), TextValue(Text().c_str())};
  for (auto _ : state) Call(row, args);
  Release(args);
}
BENCHMARK(BM_StringPos)->Unit(benchmark::kMicrosecond);

void BM_StdStringFind(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(text.find("needle"));
}
BENCHMARK(BM_StdStringFind)->Unit(benchmark::kMicrosecond);

void BM_StringCopy(benchmark::State& state) {
  int32_t row = Row("string_copy");
  // Copies 1000 characters starting at position kTextBytes / 2.
  std::vector<RValue> args = {TextValue(Text().c_str()), Number(kTextBytes / 2), Number(1000)};
  for (auto _ : state) Call(row, args);
  Release(args);
}
BENCHMARK(BM_StringCopy)->Unit(benchmark::kMicrosecond);

void BM_StdStringSubstr(benchmark::State& state) {
  const std::string& text = Text();
  // Starts at kTextBytes / 2 - 1, one before the position given to string_copy.
  for (auto _ : state) benchmark::DoNotOptimize(text.substr(kTextBytes / 2 - 1, 1000));
}
BENCHMARK(BM_StdStringSubstr)->Unit(benchmark::kMicrosecond);

void BM_StringReplaceAll(benchmark::State& state) {
  int32_t row = Row("string_replace_all");
  std::vector<RValue> args = {TextValue(Text().c_str()), TextValue("bee"), TextValue("wasp")};
  for (auto _ : state) Call(row, args);
  Release(args);
}
BENCHMARK(BM_StringReplaceAll)->Unit(benchmark::kMicrosecond);

void BM_StdStringReplaceAll(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    // Searching resumes just past each match (at + 3), so matches never overlap; in "bee bee" they
    // are found at 0 and 4.
    for (size_t at; (at = text.find("bee", from)) != std::string::npos; from = at + 3) {
      out.append(text, from, at - from);
      out += "wasp";
    }
    // Appends the tail after the last match, or the whole text if there was none.
    out.append(text, from, std::string::npos);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_StdStringReplaceAll)->Unit(benchmark::kMicrosecond);

std::vector<double> RandomReals() {
  std::vector<double> reals(kSortCount);
  std::mt19937_64 random(3);
  // A fixed seed gives the same million reals in [0, 1000) to both sort benchmarks.
  std::uniform_real_distribution<double> uniform(0, 1000);
  for (double& x : reals) x = uniform(random);
  return reals;
}

void BM_ArraySort(benchmark::State& state) {
  int32_t row = Row("array_sort");
  const std::vector<double> reals = RandomReals();
  RValue array;
  // The array value is assembled by hand and then given kSortCount slots.
  array.arr = Array_New();
  array.flags = 0;
  array.kind = KIND_ARRAY;
  Array_Resize(array.arr, kSortCount);
  // args[0] is a copy of the struct and shares array.arr, so the refill below is what the builtin
  // sorts.
  std::vector<RValue> args = {array, Number(1)};
  for (auto _ : state) {
    state.PauseTiming();
    // Refilled with timing paused in each pass because the sort leaves the items ordered.
    for (int32_t i = 0; i < kSortCount; ++i) RValue_SetReal(&array.arr->items[i], reals[size_t(i)]);
    state.ResumeTiming();
    Call(row, args);
  }
  Release(args);
  // Releases the arguments, including the array copy, then runs a collection.
  GC_CollectCore(4, 0, true);
}
BENCHMARK(BM_ArraySort)->Unit(benchmark::kMillisecond);

void BM_StdSort(benchmark::State& state) {
  const std::vector<double> reals = RandomReals();
  std::vector<double> items;
  for (auto _ : state) {
    state.PauseTiming();
    // The copy is untimed, so each pass sorts the same unsorted input.
    items = reals;
    state.ResumeTiming();
    std::sort(items.begin(), items.end());
    benchmark::DoNotOptimize(items.data());
  }
}
BENCHMARK(BM_StdSort)->Unit(benchmark::kMillisecond);

}  // namespace
