// The frame stages' registry.
#include "runner/world/rooms/frame_stages.h"

#include "runner/base/console.h"

namespace {

// The shape of a stage's function: RUN takes nothing, ASK returns a bool, and RUN_ON acts on one
// instance and returns a bool.
enum StageKind : uint8_t { KIND_RUN, KIND_ASK, KIND_RUN_ON };

struct StageInfo {
  const char* name;
  StageKind kind;
};

// The table is indexed by FrameStage value, so its order must match the enum; names and kinds are
// looked up by stage.
constexpr StageInfo kStages[FRAME_STAGE_COUNT] = {
    {"render state", KIND_RUN},       {"queued load", KIND_RUN},
    {"input", KIND_RUN},              {"platform tick", KIND_RUN},
    {"window active", KIND_ASK},      {"layers", KIND_RUN},
    {"sequence begin step", KIND_RUN}, {"begin step", KIND_RUN},
    {"network", KIND_RUN},            {"steam", KIND_RUN},
    {"timelines", KIND_RUN},          {"alarms", KIND_RUN},
    {"keyboard", KIND_RUN},           {"joystick", KIND_RUN},
    {"mouse", KIND_RUN},              {"sequence update", KIND_RUN},
    {"sequence step", KIND_RUN},      {"step", KIND_RUN},
    {"sequence broadcasts", KIND_RUN}, {"friction and gravity", KIND_RUN_ON},
    {"follow path", KIND_RUN_ON},     {"other events", KIND_RUN},
    {"async", KIND_RUN},              {"collisions", KIND_RUN},
    {"sequence end step", KIND_RUN},  {"end step", KIND_RUN},
    {"particles", KIND_RUN},          {"draw", KIND_RUN},
};

// Constant-initialised, so layers may register before any other static.
constinit FrameStageRow g_rows[FRAME_STAGE_COUNT] = {};
// Debug builds name an empty stage once, the first time the frame runs it.
constinit bool g_reported[FRAME_STAGE_COUNT] = {};

bool Valid(FrameStage stage) { return stage >= 0 && stage < FRAME_STAGE_COUNT; }

// A row that sets several functions is classed by the first one found, in the order ask, run_on,
// run.
StageKind KindOf(const FrameStageRow& row) {
  if (row.ask != nullptr) return KIND_ASK;
  if (row.run_on != nullptr) return KIND_RUN_ON;
  return KIND_RUN;
}

void ReportEmpty(FrameStage stage) {
#ifndef NDEBUG
  if (g_reported[stage]) return;
  g_reported[stage] = true;
  DebugOutputConsole->Output("Frame stage \"%s\" has no handler\n", kStages[stage].name);
#else
  (void)stage;
#endif
}

}  // namespace

void FrameStages_Register(const FrameStageRow* rows, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const FrameStageRow& row = rows[i];
    // An empty row passes the kind check, so registering it clears the stage back to doing
    // nothing.
    const bool empty = row.run == nullptr && row.ask == nullptr && row.run_on == nullptr;
    // A stage out of range, or a kind that does not match, is skipped with a message, and the rest
    // of the batch still registers.
    if (!Valid(row.stage) || (!empty && KindOf(row) != kStages[row.stage].kind)) {
      OutputConsole->Output("INTERNAL ERROR: frame stage row %d of the wrong kind\n",
                            int32_t(row.stage));
      continue;
    }
    g_rows[row.stage] = row;
  }
}

void FrameStage_Run(FrameStage stage) {
  // The stage must be below FRAME_STAGE_COUNT, because it indexes g_rows without a check.
  if (void (*run)() = g_rows[stage].run) {
    run();
  } else {
    ReportEmpty(stage);
  }
}

bool FrameStage_Ask(FrameStage stage) {
  if (bool (*ask)() = g_rows[stage].ask) return ask();
  ReportEmpty(stage);
  // An unregistered ask answers true, so the window counts as active and the frame is not frozen.
  return true;
}

bool FrameStage_RunOn(FrameStage stage, CInstance* instance) {
  if (bool (*run_on)(CInstance*) = g_rows[stage].run_on) return run_on(instance);
  ReportEmpty(stage);
  // An unregistered per-instance stage answers false, so no path-end event follows.
  return false;
}

void FrameStages_Reset() {
  for (int32_t i = 0; i < FRAME_STAGE_COUNT; ++i) {
    // Each row keeps its own stage number with all functions null, and the reported flags clear so
    // debug builds can report an empty stage again.
    g_rows[i] = FrameStageRow{FrameStage(i)};
    g_reported[i] = false;
  }
}
