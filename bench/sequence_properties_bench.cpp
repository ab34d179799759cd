// Sequence objects' properties read and written as compiled code does (by
// variable id): "headPosition" of a sequence instance and "posx" of an
// evaluated node through their class's shared prototype, beside a plain
// struct member by id; and a whole "tracks" read of 100 tracks.
#include <benchmark/benchmark.h>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/variable_access.h"
#include "runner/core/script/variable_struct.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "runner/sequences/tracks/track_eval_node.h"

namespace {

template <typename T>
T* Kept(T* object) {
  GC_AddGlobalRoot(object);
  return object;
}

void GetSet(benchmark::State& state, KKObjectBase* object, int32_t id) {
  RValue value;
  RValue_SetUndefined(&value);
  for (auto _ : state) {
    Variable_GetValueDirect(object, id, WHOLE_VALUE_INDEX, &value, false, false);
    value.real += 1.0;
    Variable_SetValueDirect(object, id, WHOLE_VALUE_INDEX, &value);
  }
  benchmark::DoNotOptimize(value);
}

// The baseline: an ordinary member of a plain struct.
void BM_PlainMemberGetSet(benchmark::State& state) {
  Code_Variable_Init(0, 0);
  RValue holder;
  RValue_SetUndefined(&holder);
  RValue_SetNewObject(&holder);
  const int32_t id = Code_Variable_FindOrAdd("headPosition");
  RValue_SetReal(holder.obj->GetOrCreateSlot(id), 0.0);
  GetSet(state, holder.obj, id);
}
BENCHMARK(BM_PlainMemberGetSet);

void BM_InstanceHeadPositionGetSet(benchmark::State& state) {
  auto* instance = Kept(new CSequenceInstance());
  GetSet(state, instance, VariableStruct_ReadId("headPosition"));
}
BENCHMARK(BM_InstanceHeadPositionGetSet);

void BM_NodePosxGetSet(benchmark::State& state) {
  auto* node = Kept(new TrackEvalNode());
  GetSet(state, node, VariableStruct_ReadId("posx"));
}
BENCHMARK(BM_NodePosxGetSet);

void BM_SequenceTracksRead100(benchmark::State& state) {
  auto* sequence = Kept(new CSequence());
  for (int32_t i = 0; i < 100; ++i) sequence->AddTrack(new CSequenceGraphicTrack());
  const int32_t id = VariableStruct_ReadId("tracks");
  RValue value;
  RValue_SetUndefined(&value);
  for (auto _ : state) {
    Variable_GetValueDirect(sequence, id, WHOLE_VALUE_INDEX, &value, false, false);
    benchmark::DoNotOptimize(value);
    RValue_Free(&value);
  }
}
BENCHMARK(BM_SequenceTracksRead100);

}  // namespace
