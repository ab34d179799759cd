// Builtin calls by index, and member get/set by variable id on structs of 8
// and 64 members against a std::unordered_map of values.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/variable_access.h"

namespace {

void EmptyBuiltin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

void BM_CallBuiltinByIndex(benchmark::State& state) {
  // The registration and lookup run once per process, since the static is initialised on first
  // use; every later run reuses the index, and `found` stays -1 if the lookup fails.
  static int32_t index = [] {
    Code_Function_Register("bench_empty", EmptyBuiltin, 0, false);
    int32_t found = -1;
    Code_Function_Find("bench_empty", &found);
    return found;
  }();
  RValue result;
  RValue_SetUndefined(&result);
  RValue argument;
  RValue_SetReal(&argument, 1.0);
  RValue* args[] = {&argument};
  for (auto _ : state) {
    // The builtin does nothing, so the measured time is the dispatch through the index with one
    // argument.
    VM_CallBuiltin(nullptr, nullptr, result, 1, index, args);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_CallBuiltinByIndex);

// A struct of n members, all numbers, named m0 .. m(n-1); ids in *ids.
KKObjectBase* MakeStruct(int n, std::vector<int32_t>* ids) {
  Code_Variable_Init(0, 0);
  RValue holder;
  RValue_SetUndefined(&holder);
  RValue_SetNewObject(&holder);
  for (int i = 0; i < n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%d", i);
    // The ids are pushed in member order, so `ids[i]` is the id of member `m<i>`.
    int32_t id = Code_Variable_FindOrAdd(name);
    ids->push_back(id);
    RValue_SetReal(holder.obj->GetOrCreateSlot(id), i);
  }
  return holder.obj;
}

void BM_StructGetSetById(benchmark::State& state) {
  std::vector<int32_t> ids;
  KKObjectBase* object = MakeStruct(int(state.range(0)), &ids);
  RValue value;
  RValue_SetUndefined(&value);
  size_t at = 0;
  for (auto _ : state) {
    int32_t id = ids[at];
    // `at` walks the ids round-robin: for n = 8 it visits 0..7 and then returns to 0, touching
    // every member in turn.
    at = at + 1 == ids.size() ? 0 : at + 1;
    Variable_GetValueDirect(object, id, WHOLE_VALUE_INDEX, &value, false, false);
    // Adding to `.real` without a type check relies on `MakeStruct` giving every member a real
    // value.
    value.real += 1.0;
    Variable_SetValueDirect(object, id, WHOLE_VALUE_INDEX, &value);
  }
  benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_StructGetSetById)->Arg(8)->Arg(64);

void BM_UnorderedMapGetSetById(benchmark::State& state) {
  std::unordered_map<int32_t, RValue> members;
  std::vector<int32_t> ids;
  for (int i = 0; i < state.range(0); ++i) {
    // The keys 100000 .. 100000+n-1 are distinct, so the map holds exactly n entries.
    ids.push_back(100000 + i);
    RValue_SetReal(&members[100000 + i], i);
  }
  size_t at = 0;
  for (auto _ : state) {
    int32_t id = ids[at];
    at = at + 1 == ids.size() ? 0 : at + 1;
    RValue value = members.find(id)->second;
    value.real += 1.0;
    // `operator[]` finds the existing entry here, because every id in `ids` was inserted above.
    members[id] = value;
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_UnorderedMapGetSetById)->Arg(8)->Arg(64);

}  // namespace
