// The collector builtins: requesting a collection, switching collection on
// and off, the slice budget, and the statistics struct.
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/structs/js_object.h"

namespace {

// The top generation of the collection gc_collect asks for.
constexpr int32_t kRequestedGeneration = 3;

void F_GCCollect(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int32_t /*argc*/,
                 RValue* /*args*/) {
  // Runs at the end of the frame, even while collection is disabled.
  g_GC.collect_requested = true;
  g_GC.next_top_generation = kRequestedGeneration;
}

void F_GCEnable(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int32_t /*argc*/,
                RValue* args) {
  GC_SetEnabled(Arg_GetBool(args, 0));
}

void F_GCIsEnabled(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int32_t /*argc*/,
                   RValue* /*args*/) {
  RValue_SetReal(&result, GC_IsEnabled() ? 1.0 : 0.0);
}

void F_GCGetStats(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int32_t /*argc*/,
                  RValue* /*args*/) {
  JS_NewPlainObject(&result);
  KKObjectBase* stats = result.obj;
  // The last collection's figures only when the last driver run completed it.
  int32_t top = g_GC.last_top_generation;
  const GCGeneration* last = g_GC.collected_this_frame && top >= 0 && top < GC_GENERATION_COUNT
                                 ? &g_GCGenerations[top]
                                 : nullptr;
  stats->AddRealMember("objects_touched", last != nullptr ? last->touched : 0,
                       JS_PROPERTY_DEFAULT);
  stats->AddRealMember("objects_collected", last != nullptr ? last->collected : 0,
                       JS_PROPERTY_DEFAULT);
  stats->AddRealMember("traversal_time", last != nullptr ? double(last->traversal_time) : 0.0,
                       JS_PROPERTY_DEFAULT);
  stats->AddRealMember("collection_time", double(GC_GetThreadBusyTime()), JS_PROPERTY_DEFAULT);
  stats->AddRealMember("gc_frame", g_GC.gc_frame, JS_PROPERTY_DEFAULT);
  stats->AddRealMember("generation_collected", top, JS_PROPERTY_DEFAULT);
  stats->AddRealMember("num_generations", GC_GENERATION_COUNT, JS_PROPERTY_DEFAULT);

  int32_t counts[GC_GENERATION_COUNT] = {};
  for (int32_t i = 0; i < g_GCObjectList.capacity; ++i) {
    const KKObjectBase* object = g_GCObjectList.objects[i];
    if (object != nullptr && object->generation >= 0 && object->generation < GC_GENERATION_COUNT) {
      ++counts[object->generation];
    }
  }
  RValue per_generation;
  RValue_SetUndefined(&per_generation);
  RValue_GetWritableElement(&per_generation, GC_GENERATION_COUNT - 1);
  for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
    RValue_SetReal(per_generation.arr->GetItem(g), counts[g]);
  }
  stats->AddValueMember("num_objects_in_generation", &per_generation, JS_PROPERTY_DEFAULT);
  RValue_Free(&per_generation);
}

void F_GCTargetFrameTime(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/,
                         int32_t /*argc*/, RValue* args) {
  GC_SetTargetFrameTime(Arg_GetInt64(args, 0));
}

void F_GCGetTargetFrameTime(RValue& result, CInstance* /*self*/, CInstance* /*other*/,
                            int32_t /*argc*/, RValue* /*args*/) {
  RValue_SetInt64(&result, GC_GetTargetFrameTime());
}

}  // namespace

void Function_GC_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"gc_collect", F_GCCollect, 0},
      {"gc_enable", F_GCEnable, 1},
      {"gc_is_enabled", F_GCIsEnabled, 0},
      {"gc_get_stats", F_GCGetStats, 0},
      {"gc_target_frame_time", F_GCTargetFrameTime, 1},
      {"gc_get_target_frame_time", F_GCGetTargetFrameTime, 1},
  };
  BuiltinRows_Register(kRows);
}
