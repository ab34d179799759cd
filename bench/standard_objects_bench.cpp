// JSON.parse on texts of 8 KB and 64 KB beside json-c's json_tokener_parse
// alone (what the conversion into script objects costs on top) and the
// JSON-struct library's jsons_decode of the same texts; JS_YearFromTime at
// 0 and at the time limit, beside the year-by-year search from 1970 it
// replaces.
#include <benchmark/benchmark.h>
#include <json-c/json_object.h>
#include <json-c/json_tokener.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/jsons/jsons_functions.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_time_value.h"
#include "runner/ds/js_json_object.h"
#include "tests/game/jsons/jsons_game.h"
#include "tests/support/standard_objects.h"

namespace {

// The test game of the JSON-struct library (its global object), with the
// standard objects made on it.
void Game() {
  static std::vector<uint8_t> image;
  static const bool loaded = [] {
    if (!JsonsGame_Load(image)) return false;
    g_GameHeaderFlags.object_runtime = true;
    test_support::InitStandardObjects();
    JS_InitJSONObject();
    return true;
  }();
  if (!loaded) std::abort();
}

// Best-times records, repeated to the size asked.
std::string Text(size_t size) {
  const std::string record =
      "{\"easy\":{\"hours\":0,\"minutes\":1,\"seconds\":23.5},\"name\":\"h\xC3\xA9llo\"}";
  std::string text = "[";
  while (text.size() + record.size() + 2 < size) text += record + ",";
  text += record + "]";
  return text;
}

CInstance* Self() { return JS_AsSelf(g_JSGlobalObject); }

void CollectNowAndThen(benchmark::State& state, int64_t& count) {
  if (++count % 256 != 0) return;
  state.PauseTiming();
  GC_CollectCore(4, 0, true);
  state.ResumeTiming();
}

void BM_JSONParse(benchmark::State& state) {
  Game();
  KKObjectBase* parse = test_support::MemberObject(test_support::GlobalMember("JSON"), "parse");
  RValue text;
  RValue_InitString(&text, Text(size_t(state.range(0))).c_str());
  int64_t count = 0;
  for (auto _ : state) {
    RValue result;
    RValue_SetUndefined(&result);
    JS_CallFunction(Self(), Self(), &result, parse, 1, &text);
    RValue_Free(&result);
    CollectNowAndThen(state, count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  RValue_Free(&text);
}
BENCHMARK(BM_JSONParse)->Arg(8 << 10)->Arg(64 << 10);

void BM_JsonCTokenerParse(benchmark::State& state) {
  const std::string text = Text(size_t(state.range(0)));
  for (auto _ : state) {
    json_object* parsed = json_tokener_parse(text.c_str());
    if (parsed == nullptr) state.SkipWithError("json-c refused the text");
    json_object_put(parsed);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_JsonCTokenerParse)->Arg(8 << 10)->Arg(64 << 10);

void BM_JsonsDecode(benchmark::State& state) {
  Game();
  RValue text;
  RValue_InitString(&text, Text(size_t(state.range(0))).c_str());
  RValue* args[1] = {&text};
  int64_t count = 0;
  for (auto _ : state) {
    RValue result;
    RValue_SetUndefined(&result);
    Jsons_Decode(Self(), Self(), result, 1, args);
    RValue_Free(&result);
    CollectNowAndThen(state, count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  RValue_Free(&text);
}
BENCHMARK(BM_JsonsDecode)->Arg(8 << 10)->Arg(64 << 10);

// The search the estimate replaced: one year at a time from 1970.
double YearFromTimeByStepping(double t) {
  double year = 1970;
  if (JS_TimeFromYear(year) <= t) {
    while (JS_TimeFromYear(year + 1) <= t) year += 1;
  } else {
    while (JS_TimeFromYear(year) > t) year -= 1;
  }
  return year;
}

// Argument 0: the time 0; 1: the time limit, 8.64e15.
double TimeOf(const benchmark::State& state) { return state.range(0) == 0 ? 0 : JS_TIME_LIMIT; }

void BM_YearFromTime(benchmark::State& state) {
  // Read through a volatile each time: DoNotOptimize on a double loses
  // its value with this compiler.
  volatile double source = TimeOf(state);
  double year = 0;
  for (auto _ : state) {
    year = JS_YearFromTime(source);
    benchmark::DoNotOptimize(year);
  }
  state.counters["year"] = year;
}
BENCHMARK(BM_YearFromTime)->Arg(0)->Arg(1);

void BM_YearFromTimeByStepping(benchmark::State& state) {
  // Read through a volatile each time: DoNotOptimize on a double loses
  // its value with this compiler.
  volatile double source = TimeOf(state);
  double year = 0;
  for (auto _ : state) {
    year = YearFromTimeByStepping(source);
    benchmark::DoNotOptimize(year);
  }
  state.counters["year"] = year;
}
BENCHMARK(BM_YearFromTimeByStepping)->Arg(0)->Arg(1);

}  // namespace
