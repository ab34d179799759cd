// The data-structure builtins through their rows, as compiled code calls
// them: ds_grid_get and ds_grid_set in their checking and release-mode
// forms beside DSGrid_SetCell called directly, and ds_list_add and
// ds_list_find_value beside a std::vector<RValue>.
#include <benchmark/benchmark.h>

#include <vector>

#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/ds/builtins_ds.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_table.h"

namespace {

// Each grid pass covers 64 x 64 = 4,096 cells.
constexpr int32_t kSide = 64;

int32_t Row(const char* name) {
  // The registration runs once per process, on the first lookup of any benchmark, and stays
  // outside every timed loop.
  static bool registered = false;
  if (!registered) {
    Function_Data_Structures_Register();
    DsPriority_RegisterBuiltins();
    DsGrid_RegisterBuiltins();
    registered = true;
  }
  int32_t row = -1;
  Code_Function_Find(name, &row);
  return row;
}

// One call of a row with real arguments; the result is released.
void Call(int32_t row, RValue* args, int32_t argc) {
  // The array always points at four slots, whatever argc is, so callers must pass an array of at
  // least four RValues; each caller's args[4] does.
  RValue* pointers[4] = {&args[0], &args[1], &args[2], &args[3]};
  RValue result;
  // The result starts undefined so the builtin writes into a known state. The free below releases
  // whatever the call stored there.
  RValue_SetUndefined(&result);
  VM_CallBuiltin(nullptr, nullptr, result, argc, row, pointers);
  benchmark::DoNotOptimize(result.real);
  RValue_Free(&result);
}

// Every cell of a 64 x 64 grid written, then read, through the rows.
void GridRows(benchmark::State& state, bool checks) {
  const int32_t grid = DsGrid_Create(kSide, kSide);
  // The grid rows are registered in the chosen mode before their rows are looked up and timed; the
  // call at the end puts back the checking form for later benchmarks.
  Function_Data_Structures_RegisterAccessors(checks);
  const int32_t set = Row("ds_grid_set");
  const int32_t get = Row("ds_grid_get");
  RValue args[4];
  // Slot 0 holds the grid id for the whole run. The get reuses slots 0 to 2 with argc 3, so the
  // value in slot 3 only feeds the set.
  RValue_SetReal(&args[0], grid);
  for (auto _ : state) {
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) {
        RValue_SetReal(&args[1], x);
        RValue_SetReal(&args[2], y);
        RValue_SetReal(&args[3], x + y);
        Call(set, args, 4);
        Call(get, args, 3);
      }
    }
  }
  // There are two calls per cell: 4,096 x 2 = 8,192 items per iteration.
  state.SetItemsProcessed(state.iterations() * kSide * kSide * 2);
  Function_Data_Structures_RegisterAccessors(true);
  // This releases the grid made by DsGrid_Create above, and anything else still alive.
  DS_FreeAll();
}

void BM_GridRowsChecking(benchmark::State& state) { GridRows(state, true); }
BENCHMARK(BM_GridRowsChecking);

void BM_GridRowsRelease(benchmark::State& state) { GridRows(state, false); }
BENCHMARK(BM_GridRowsRelease);

// The same cells through the storage's own cell store and a plain read.
void BM_GridDirect(benchmark::State& state) {
  // The grid is a local object with no id, so no lookup by id or argument conversion enters the
  // time.
  CDS_Grid grid(kSide, kSide);
  RValue value;
  for (auto _ : state) {
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) {
        RValue_SetReal(&value, x + y);
        DSGrid_SetCell(&grid, x, y, &value);
        benchmark::DoNotOptimize(grid.CellAt(x, y)->real);
      }
    }
  }
  // It uses the same count as the row version, so the two figures compare per cell operation.
  state.SetItemsProcessed(state.iterations() * kSide * kSide * 2);
}
BENCHMARK(BM_GridDirect);

constexpr int32_t kItems = 4096;

// A list of 4096 numbers filled through ds_list_add, then every item read
// through ds_list_find_value.
void BM_ListRows(benchmark::State& state) {
  const int32_t add = Row("ds_list_add");
  const int32_t find = Row("ds_list_find_value");
  RValue args[4];
  for (auto _ : state) {
    // The list is created and destroyed inside every iteration, so both costs are timed, unlike
    // BM_ListRowsCleared, which keeps one list.
    const int32_t list = DsList_Create();
    RValue_SetReal(&args[0], list);
    for (int32_t i = 0; i < kItems; ++i) {
      RValue_SetReal(&args[1], i);
      Call(add, args, 2);
    }
    for (int32_t i = 0; i < kItems; ++i) {
      RValue_SetReal(&args[1], i);
      // The find at index i reads the value i that the i-th add appended.
      Call(find, args, 2);
    }
    DsList_DestroyIndex(list);
  }
  state.SetItemsProcessed(state.iterations() * kItems * 2);
  DS_FreeAll();
}
BENCHMARK(BM_ListRows);

void BM_ListRowsCleared(benchmark::State& state) {
  const int32_t add = Row("ds_list_add");
  const int32_t find = Row("ds_list_find_value");
  const int32_t clear = Row("ds_list_clear");
  RValue args[4];
  // A single list serves every iteration; the clear row at the end of each iteration empties it,
  // so each round adds onto an empty list.
  RValue_SetReal(&args[0], DsList_Create());
  for (auto _ : state) {
    for (int32_t i = 0; i < kItems; ++i) {
      RValue_SetReal(&args[1], i);
      Call(add, args, 2);
    }
    for (int32_t i = 0; i < kItems; ++i) {
      RValue_SetReal(&args[1], i);
      Call(find, args, 2);
    }
    Call(clear, args, 1);
  }
  state.SetItemsProcessed(state.iterations() * kItems * 2);
  DS_FreeAll();
}
BENCHMARK(BM_ListRowsCleared);

void BM_ListVector(benchmark::State& state) {
  for (auto _ : state) {
    // The vector is rebuilt with no reserve, so its growth reallocations are timed just as the
    // list's are.
    std::vector<RValue> items;
    for (int32_t i = 0; i < kItems; ++i) {
      RValue v;
      RValue_SetReal(&v, i);
      items.push_back(v);
    }
    for (int32_t i = 0; i < kItems; ++i) {
      RValue copy;
      RValue_SetUndefined(&copy);
      RValue_Copy(&copy, &items[size_t(i)]);
      benchmark::DoNotOptimize(copy.real);
    }
  }
  state.SetItemsProcessed(state.iterations() * kItems * 2);
}
BENCHMARK(BM_ListVector);

}  // namespace
