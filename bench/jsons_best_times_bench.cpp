// The best-times file "hs.sav": a save (encode, encipher, atomic write-back)
// and a load (read, decipher, decode) of the game's table through the
// JSON-struct library, beside the floor of writing the same 184 bytes
// straight through the platform's atomic write (write, sync, rename).
// The frame budget they are measured against is 16.7 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game/jsons/jsons_functions.h"
#include "platform/os/file.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/structs/js_globals.h"
#include "runner/io/save_area.h"
#include "tests/game/jsons/jsons_game.h"

namespace {

// The best-times table as JSON text; it is decoded once per `Strings` and the decoded value is
// what each save writes.
const char kBestTimes[] =
    "{\"easy\":{\"hours\":0,\"minutes\":59,\"seconds\":59},"
    "\"norm\":{\"hours\":0,\"minutes\":59,\"seconds\":59},"
    "\"hard\":{\"hours\":0,\"minutes\":59,\"seconds\":59}}";

// Set up once and cached: loads the test game image (aborting if it fails), makes a fresh temp
// root with a random suffix, points XDG_DATA_HOME at it and hands the project name and game file
// to the save area. Returns the project folder made under that root.
std::filesystem::path& SaveFolder() {
  static std::filesystem::path folder = [] {
    static std::vector<uint8_t> image;
    if (!JsonsGame_Load(image)) std::abort();
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("jsons_bench_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root / SAVE_AREA_RUNNER_FOLDER / "hexbees");
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    SaveArea_SetProject("hexbees", false);
    SaveArea_SetGameFile((root / "data.win").c_str());
    return root / SAVE_AREA_RUNNER_FOLDER / "hexbees";
  }();
  return folder;
}

CInstance* Self() { return JS_AsSelf(g_JSGlobalObject); }

// Calls a compiled script function with the global object as both self and other; the caller owns
// the returned value and must free it.
RValue CallOnce(CompiledScriptFunction function, std::vector<RValue*> args) {
  RValue result;
  RValue_SetUndefined(&result);
  function(Self(), Self(), result, int32_t(args.size()), args.data());
  return result;
}

// The arguments shared by every save and load. The constructor calls `SaveFolder` first, so the
// game is loaded before any string is made or `Jsons_Decode` runs.
struct Strings {
  RValue name, key, json, bests;
  Strings() {
    SaveFolder();
    RValue_InitString(&name, "hs.sav");
    RValue_InitString(&key, "h");
    RValue_InitString(&json, kBestTimes);
    bests = CallOnce(Jsons_Decode, {&json});
  }
  ~Strings() {
    for (RValue* v : {&name, &key, &json, &bests}) RValue_Free(v);
  }
};

void Save(Strings& s) {
  RValue ignored = CallOnce(Jsons_SaveEncrypted, {&s.name, &s.bests, &s.key});
  RValue_Free(&ignored);
}

void Load(Strings& s) {
  RValue loaded = CallOnce(Jsons_LoadEncrypted, {&s.name, &s.key});
  RValue_Free(&loaded);
}

// Runs a full collection off the clock on every 256th call (count 256, 512, …), so garbage from
// the calls does not pile up between runs.
void CollectNowAndThen(benchmark::State& state, int64_t& count) {
  if (++count % 256 != 0) return;
  state.PauseTiming();
  GC_CollectCore(4, 0, true);
  state.ResumeTiming();
}

void BM_BestTimesSave(benchmark::State& state) {
  Strings s;
  int64_t count = 0;
  for (auto _ : state) {
    Save(s);
    CollectNowAndThen(state, count);
  }
}
BENCHMARK(BM_BestTimesSave)->Unit(benchmark::kMicrosecond);

void BM_BestTimesLoad(benchmark::State& state) {
  Strings s;
  // Saves once before timing, so the file that each load reads already exists.
  Save(s);
  int64_t count = 0;
  for (auto _ : state) {
    Load(s);
    CollectNowAndThen(state, count);
  }
}
BENCHMARK(BM_BestTimesLoad)->Unit(benchmark::kMicrosecond);

void BM_BestTimesSaveAndLoad(benchmark::State& state) {
  Strings s;
  int64_t count = 0;
  for (auto _ : state) {
    Save(s);
    Load(s);
    CollectNowAndThen(state, count);
  }
}
BENCHMARK(BM_BestTimesSaveAndLoad)->Unit(benchmark::kMicrosecond);

// The floor: the file's 184 bytes written, synced and renamed into place.
void BM_AtomicWriteFloor(benchmark::State& state) {
  // The floor writes into the same save folder, so its file lands next to hs.sav.
  const std::string path = (SaveFolder() / "floor.sav").string();
  const std::string bytes(184, 'A');
  for (auto _ : state) {
    // A non-zero return marks the run as failed; the loop still finishes its iterations.
    if (PlatFile_WriteAtomic(path.c_str(), bytes.data(), bytes.size()) != 0) {
      state.SkipWithError("the atomic write failed");
    }
  }
}
BENCHMARK(BM_AtomicWriteFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
