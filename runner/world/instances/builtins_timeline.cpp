// Timeline rows: queries and edits of the timeline table's timelines.
#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/method.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/world/instances/builtins_assets.h"
#include "runner/world/instances/timeline_table.h"

namespace {

// Argument 0 is looked up as a timeline index; null when missing.
CTimeLine* TimeLineArg(const RValue* args) { return TimeLine_Get(Arg_GetInt32(args, 0)); }

void F_TimeLineExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, TimeLine_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_TimeLineGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The name goes straight to RValue_SetString.
  RValue_SetString(&result, TimeLine_GetName(Arg_GetInt32(args, 0)));
}

void F_TimeLineAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, TimeLine_Add());
}

void F_TimeLineDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Answers 1 on success; a failed delete reports an error and leaves the result unset.
  if (!TimeLine_Delete(Arg_GetInt32(args, 0))) {
    VM_ReportErrorText("Trying to delete non-existing timeline.");
    return;
  }
  RValue_SetReal(&result, 1);
}

void F_TimeLineMomentClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Argument 1 is the moment's time; a missing timeline is ignored silently.
  if (CTimeLine* timeline = TimeLineArg(args)) timeline->DeleteMoment(Arg_GetInt32(args, 1));
}

void F_TimeLineClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (CTimeLine* timeline = TimeLineArg(args)) timeline->Clear();
}

void F_TimeLineMomentAdd(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  // Only logs; the three arguments are ignored.
  DebugOutputConsole->Output("timeline_moment_add :: deprecated function\n");
}

void F_TimeLineMomentAddScript(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CTimeLine* timeline = TimeLineArg(args);
  if (timeline == nullptr) return;
  const int32_t time = Arg_GetInt32(args, 1);
  // A callable argument 2 is turned into its function id; anything else is read as an integer
  // script index.
  const int32_t script =
      JS_IsCallable(&args[2]) ? Method_GetFunctionId(&args[2]) : Arg_GetInt32(args, 2);
  // An existing moment at this time gets its code replaced rather than a second moment added.
  if (timeline->FindMoment(time) < 0) {
    timeline->AddMoment(time, script);
  } else {
    timeline->SetMomentCode(time, script);
  }
}

void F_TimeLineSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTimeLine* timeline = TimeLineArg(args);
  // Answers the moment count, or -1 for a missing timeline.
  RValue_SetReal(&result, timeline != nullptr ? timeline->GetMomentCount() : -1);
}

void F_TimeLineMaxMoment(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CTimeLine* timeline = TimeLineArg(args);
  if (timeline == nullptr) {
    RValue_SetReal(&result, -1);
    return;
  }
  const int32_t count = timeline->GetMomentCount();
  // Answers the time of the moment at index count - 1. With moments at 10 and 30, the count is 2
  // and the answer is 30; an empty timeline answers 0 and a missing one -1.
  RValue_SetReal(&result, count > 0 ? timeline->GetMomentTime(count - 1) : 0);
}

}  // namespace

void Function_TimeLine_Register() {
  // timeline_name and timeline_get_name share one handler.
  static constexpr BuiltinRow kRows[] = {
      {"timeline_name", F_TimeLineGetName, 1},
      {"timeline_exists", F_TimeLineExists, 1},
      {"timeline_get_name", F_TimeLineGetName, 1},
      {"timeline_add", F_TimeLineAdd, 0},
      {"timeline_delete", F_TimeLineDelete, 1},
      {"timeline_moment_clear", F_TimeLineMomentClear, 2},
      {"timeline_clear", F_TimeLineClear, 1},
      {"timeline_moment_add", F_TimeLineMomentAdd, 3},
      {"timeline_moment_add_script", F_TimeLineMomentAddScript, 3},
      {"timeline_size", F_TimeLineSize, 1},
      {"timeline_max_moment", F_TimeLineMaxMoment, 1},
  };
  BuiltinRows_Register(kRows);
}
