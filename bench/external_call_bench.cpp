// external_call of a two-double function of a native library, through the
// builtin row (arguments copied, the row checked, the shape's thunk) and
// through the shape table alone (DLL_Call), side by side with a direct call
// through the same function pointer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/io/save_area.h"
#include "runner/services/builtins_external.h"
#include "runner/services/dll_calls.h"

namespace {

// The library copied into a game folder of its own; its row.
int32_t AddRow() {
  static const int32_t row = [] {
    MemoryManager::EnablePools();
    GC_SetThreadedFreeing(false);
    static char folder[] = "/tmp/external_call_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    // The library stays mapped once loaded; the folder goes at exit.
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(folder, error);
    });
    std::filesystem::copy_file(EXTERNAL_ADD_LIBRARY, std::string(folder) + "/add.so");
    SaveArea_SetGameFile((std::string(folder) + "/game.win").c_str());
    External_RegisterFunctions();
    const int32_t flags[DLL_ARGUMENT_SLOTS] = {};
    const int32_t id = DLL_Define("add.dll", "fx_add", 0, 2, flags, 0);
    if (id < 0) std::abort();
    return id;
  }();
  return row;
}

void BM_ExternalCallRow(benchmark::State& state) {
  const int32_t id = AddRow();
  int32_t index = -1;
  Code_Function_Find("external_call", &index);
  RValue values[3];
  RValue_SetReal(&values[0], id);
  RValue_SetReal(&values[1], 40);
  RValue_SetReal(&values[2], 2);
  RValue* args[] = {&values[0], &values[1], &values[2]};
  for (auto _ : state) {
    RValue result;
    RValue_SetUndefined(&result);
    VM_CallBuiltin(nullptr, nullptr, result, 3, index, args);
    benchmark::DoNotOptimize(result.real);
  }
}
BENCHMARK(BM_ExternalCallRow);

void BM_DllCallShapeTable(benchmark::State& state) {
  const int32_t id = AddRow();
  RValue args[2];
  RValue_SetReal(&args[0], 40);
  RValue_SetReal(&args[1], 2);
  for (auto _ : state) {
    RValue result;
    RValue_SetUndefined(&result);
    DLL_Call(id, 2, args, &result);
    benchmark::DoNotOptimize(result.real);
  }
}
BENCHMARK(BM_DllCallShapeTable);

void BM_DirectCall(benchmark::State& state) {
  using Add = double (*)(double, double);
  Add volatile add = reinterpret_cast<Add>(DLLTable_Row(AddRow())->address);
  double a = 40;
  double b = 2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(add(a, b));
  }
}
BENCHMARK(BM_DirectCall);

}  // namespace
