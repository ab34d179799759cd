// The standard objects' costly methods beside what a native program pays
// for the same work: Array.prototype.sort of 100,000 reals (default order
// and a comparator function) beside std::sort and Lua 5.4's table.sort
// (bench/array_sort.lua, run by lua5.4); String.prototype.replace of /a/g
// over a megabyte beside a bare pcre_exec loop and std::regex_replace;
// String.prototype.indexOf on a megabyte beside std::u16string_view::find;
// the global object set-up beside the builtin table's registration; a
// String object of 4,000 and of 40,000 characters made by new String, its
// time per character at both sizes. Each runner benchmark prints its time
// over its baseline's as a counter.
#include <benchmark/benchmark.h>
#include <pcre.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "runner/app/builtin_registration.h"
#include "runner/app/global_objects.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/script/code_function.h"
#include "runner/core/structs/js_string_helpers.h"
#include "tests/support/standard_objects.h"

namespace {

using namespace test_support;

constexpr int32_t kSortCount = 100000;
constexpr size_t kTextSize = 1 << 20;

// Mean nanoseconds of each baseline's run, for the runner's ratios.
double g_std_sort_ns = 0;
double g_pcre_loop_ns = 0;
double g_u16_find_ns = 0;
double g_registration_ns = 0;
double g_default_sort_ns = 0;
double g_replace_ns = 0;

double MeanNs(const benchmark::State& state, double total_ns) {
  return state.iterations() > 0 ? total_ns / double(state.iterations()) : 0;
}

// Runs `work` once as the iteration's manual time; its nanoseconds.
template <typename Work>
double Timed(benchmark::State& state, Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto end = std::chrono::steady_clock::now();
  const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
  state.SetIterationTime(ns / 1e9);
  return ns;
}

// The struct runtime's objects on a global object of the benchmark's own,
// kept as the loader keeps a game's: a root of the oldest generation with
// the container of permanent objects (the prototypes) as its member.
void StandardObjects() {
  static const bool made = [] {
    // Small blocks come from the size-class pools, as in a running game.
    MemoryManager::EnablePools();
    // No collector thread runs here: collections free on this thread.
    GC_SetThreadedFreeing(false);
    g_GameHeaderFlags.object_runtime = true;
    g_GameHeaderFlags.bytecode_format = 17;
    g_JSGlobalObject = NewPlain();
    g_JSGlobalScope = g_JSGlobalObject;
    g_pObjectContainer = new GCObjectContainer();
    g_JSGlobalObject->AddObjectMember("ObjectContainer", g_pObjectContainer, 0);
    g_GCGenerations[GC_GENERATION_COUNT - 1].AddToSet(g_JSGlobalObject);
    InitStandardObjects();
    return true;
  }();
  (void)made;
}

// The same reals on every side: a 64-bit linear congruential generator's
// high bits, as bench/array_sort.lua makes them.
std::vector<double> Reals() {
  std::vector<double> reals(kSortCount);
  uint64_t state = 1;
  for (double& x : reals) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    x = double(state >> 33) / double(1ull << 31);
  }
  return reals;
}

// An Array object of the reals, kept reachable from the global object.
KKObjectBase* ArrayOf(const std::vector<double>& reals) {
  RValue array = Undefined();
  JS_NewArrayObject(&array, nullptr, nullptr, int32_t(reals.size()));
  KKObjectBase* store = JS_Array_GetStore(array.obj);
  for (size_t i = 0; i < reals.size(); ++i) {
    RValue x = Real(reals[i]);
    JS_ArrayStore_Put(store, int64_t(i), &x);
  }
  g_JSGlobalObject->AddObjectMember("subject", array.obj, 0);
  return array.obj;
}

// The sign of a - b: the sort truncates a comparator's result, so the bare
// difference of two reals below 1 apart would compare them equal.
void Ascending(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const double a = RValue_ToReal(&args[0]);
  const double b = RValue_ToReal(&args[1]);
  RValue_SetReal(&result, a < b ? -1 : (a > b ? 1 : 0));
}

void BM_StdSort(benchmark::State& state) {
  const std::vector<double> reals = Reals();
  double total_ns = 0;
  for (auto _ : state) {
    std::vector<double> copy = reals;
    total_ns += Timed(state, [&] { std::sort(copy.begin(), copy.end()); });
    benchmark::DoNotOptimize(copy.data());
  }
  g_std_sort_ns = MeanNs(state, total_ns);
}
BENCHMARK(BM_StdSort)->UseManualTime()->Unit(benchmark::kMillisecond);

// Argument: 0 the default order (texts compared), 1 a comparator function.
void BM_ArraySort(benchmark::State& state) {
  StandardObjects();
  const std::vector<double> reals = Reals();
  KKObjectBase* comparator = JS_NewNativeFunction(Ascending, 2, false);
  g_JSGlobalObject->AddObjectMember("comparator", comparator, 0);
  double total_ns = 0;
  for (auto _ : state) {
    GC_CollectCore(4, 0, true);
    KKObjectBase* array = ArrayOf(reals);
    std::vector<RValue> args;
    if (state.range(0) == 1) args.push_back(ObjectValue(comparator));
    RValue sorted = Undefined();
    total_ns += Timed(state, [&] {
      sorted = CallMember(g_JSArrayPrototype, "sort", std::move(args), array);
    });
    RValue_Free(&sorted);
  }
  const double mean = MeanNs(state, total_ns);
  if (state.range(0) == 0) g_default_sort_ns = mean;
  if (g_std_sort_ns > 0) state.counters["over_std_sort"] = mean / g_std_sort_ns;
}
BENCHMARK(BM_ArraySort)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Lua 5.4's table.sort of the same reals (its default order: numbers), the
// mean of as many runs. The build copies the script beside this program, so
// that no path of the build is compiled in.
void BM_ArraySort_Lua(benchmark::State& state) {
  const std::filesystem::path script =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "array_sort.lua";
  const std::string command =
      "lua5.4 '" + script.string() + "' " + std::to_string(state.max_iterations);
  FILE* lua = popen(command.c_str(), "r");
  double lua_ms = 0;
  const bool read = lua != nullptr && std::fscanf(lua, "%lf", &lua_ms) == 1;
  const bool ended = lua != nullptr && pclose(lua) == 0;
  if (!read || !ended) {
    state.SkipWithError("lua5.4 did not run the script (scripts/setup installs it)");
    return;
  }
  for (auto _ : state) state.SetIterationTime(lua_ms / 1000.0);
  if (g_default_sort_ns > 0) state.counters["runner_over_lua"] = g_default_sort_ns / (lua_ms * 1e6);
}
BENCHMARK(BM_ArraySort_Lua)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A megabyte with an "a" in every ten bytes and a "needle" at its end.
std::string LongText() {
  std::string text;
  text.reserve(kTextSize);
  while (text.size() + 10 <= kTextSize - 6) text += "bcdefghija";
  text.append(kTextSize - 6 - text.size(), 'b');
  return text + "needle";
}

// The text the holders' toString gives (a String object would hold one
// member per character).
std::string g_holder_text;

void HolderText(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetString(&result, g_holder_text.c_str());
}

KKObjectBase* Holder() {
  KKObjectBase* holder = NewPlain();
  holder->AddObjectMember("toString", JS_NewNativeFunction(HolderText, 0, false),
                          JS_PROPERTY_HIDDEN);
  g_JSGlobalObject->AddObjectMember("holder", holder, 0);
  return holder;
}

void BM_PcreReplaceLoop(benchmark::State& state) {
  const std::string text = LongText();
  const char* error = nullptr;
  int offset = 0;
  pcre* code = pcre_compile("a", PCRE_JAVASCRIPT_COMPAT, &error, &offset, nullptr);
  double total_ns = 0;
  for (auto _ : state) {
    std::string out;
    total_ns += Timed(state, [&] {
      out.reserve(text.size());
      int from = 0;
      int vector[30];
      while (pcre_exec(code, nullptr, text.data(), int(text.size()), from, 0, vector, 30) > 0) {
        out.append(text, size_t(from), size_t(vector[0] - from));
        out += 'b';
        from = vector[1] == vector[0] ? vector[1] + 1 : vector[1];
      }
      out.append(text, size_t(from), std::string::npos);
    });
    benchmark::DoNotOptimize(out.data());
  }
  pcre_free(code);
  g_pcre_loop_ns = MeanNs(state, total_ns);
}
BENCHMARK(BM_PcreReplaceLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StdRegexReplace(benchmark::State& state) {
  const std::string text = LongText();
  const std::regex pattern("a");
  for (auto _ : state) benchmark::DoNotOptimize(std::regex_replace(text, pattern, "b"));
}
BENCHMARK(BM_StdRegexReplace)->Unit(benchmark::kMillisecond);

void BM_StringReplaceGlobal(benchmark::State& state) {
  StandardObjects();
  g_holder_text = LongText();
  KKObjectBase* holder = Holder();
  KKObjectBase* regexp = GlobalMember("RegExp");
  double total_ns = 0;
  for (auto _ : state) {
    GC_CollectCore(4, 0, true);
    RValue pattern = Construct(regexp, {String("a"), String("g")});
    RValue replaced = Undefined();
    total_ns += Timed(state, [&] {
      replaced = CallMember(g_JSStringPrototype, "replace", {pattern, String("b")}, holder);
    });
    if (RValue_Kind(&replaced) != KIND_STRING) state.SkipWithError("replace gave no string");
    RValue_Free(&replaced);
  }
  g_replace_ns = MeanNs(state, total_ns);
  if (g_pcre_loop_ns > 0) state.counters["over_pcre_loop"] = g_replace_ns / g_pcre_loop_ns;
  state.counters["ns_per_match"] = g_replace_ns / double(kTextSize / 10);
}
BENCHMARK(BM_StringReplaceGlobal)->UseManualTime()->Unit(benchmark::kMillisecond);

// Python's re.sub over the same text, the mean of as many runs (the script
// beside this program, as the Lua one).
void BM_StringReplaceGlobal_Python(benchmark::State& state) {
  const std::filesystem::path script =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "regex_replace.py";
  const std::string command =
      "python3 '" + script.string() + "' " + std::to_string(state.max_iterations);
  FILE* python = popen(command.c_str(), "r");
  double python_ms = 0;
  const bool read = python != nullptr && std::fscanf(python, "%lf", &python_ms) == 1;
  const bool ended = python != nullptr && pclose(python) == 0;
  if (!read || !ended) {
    state.SkipWithError("python3 did not run the script (scripts/setup installs it)");
    return;
  }
  for (auto _ : state) state.SetIterationTime(python_ms / 1000.0);
  if (g_replace_ns > 0) state.counters["runner_over_python"] = g_replace_ns / (python_ms * 1e6);
}
BENCHMARK(BM_StringReplaceGlobal_Python)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_U16StringViewFind(benchmark::State& state) {
  const std::string text = LongText();
  const std::u16string wide(text.begin(), text.end());
  const std::u16string needle = u"needle";
  double total_ns = 0;
  for (auto _ : state) {
    size_t at = 0;
    total_ns += Timed(state, [&] { at = std::u16string_view(wide).find(needle); });
    benchmark::DoNotOptimize(at);
  }
  g_u16_find_ns = MeanNs(state, total_ns);
}
BENCHMARK(BM_U16StringViewFind)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The method takes the UTF-16 view of `this` on every call: that is counted.
void BM_StringIndexOf(benchmark::State& state) {
  StandardObjects();
  g_holder_text = LongText();
  KKObjectBase* holder = Holder();
  double total_ns = 0;
  for (auto _ : state) {
    RValue at = Undefined();
    total_ns += Timed(state, [&] {
      at = CallMember(g_JSStringPrototype, "indexOf", {String("needle")}, holder);
    });
    if (RValue_ToReal(&at) != double(kTextSize - 6)) state.SkipWithError("needle not found");
  }
  if (g_u16_find_ns > 0) state.counters["over_u16_find"] = MeanNs(state, total_ns) / g_u16_find_ns;
}
BENCHMARK(BM_StringIndexOf)->UseManualTime()->Unit(benchmark::kMicrosecond);

// new String of a text of that many characters; the object is dropped and
// collected outside the timing.
void BM_NewString(benchmark::State& state) {
  StandardObjects();
  const auto length = size_t(state.range(0));
  const std::string text(length, 'x');
  KKObjectBase* constructor = GlobalMember("String");
  double total_ns = 0;
  for (auto _ : state) {
    GC_CollectCore(4, 0, true);
    RValue made = Undefined();
    total_ns += Timed(state, [&] { made = Construct(constructor, {String(text.c_str())}); });
    if (RValue_Kind(&made) != KIND_OBJECT) state.SkipWithError("new String made no object");
    RValue_Free(&made);
  }
  state.counters["ns_per_character"] = MeanNs(state, total_ns) / double(length);
}
BENCHMARK(BM_NewString)->Arg(4000)->Arg(40000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BuiltinRegistration(benchmark::State& state) {
  double total_ns = 0;
  for (auto _ : state) {
    Code_Function_Free();
    total_ns += Timed(state, [] { InitVSLFunctions(); });
  }
  g_registration_ns = MeanNs(state, total_ns);
}
BENCHMARK(BM_BuiltinRegistration)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Every initialiser, run again over the global object as a game that
// restarts runs it, "bl" over the whole builtin table among them.
void BM_InitGlobalObjects(benchmark::State& state) {
  StandardObjects();
  if (g_BuiltinFunctionCount == 0) InitVSLFunctions();
  double total_ns = 0;
  for (auto _ : state) {
    GC_CollectCore(4, 0, true);
    total_ns += Timed(state, [] { JS_InitGlobalObjects(); });
  }
  if (g_registration_ns > 0) {
    state.counters["over_registration"] = MeanNs(state, total_ns) / g_registration_ns;
  }
}
BENCHMARK(BM_InitGlobalObjects)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
