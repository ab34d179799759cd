// The profiler's record and its hot path: a call tree of builtins, code
// objects and engine stages, timed per frame with the profiler's own time
// taken out. Call sites test `profilingActive` first, so a profiler that is
// off costs one flag test. The dump and the debugger's read live above.
#pragma once

#include <cstdint>

enum ProfilerKind : uint32_t {
  PROFILER_KIND_BUILTIN = 0,
  PROFILER_KIND_CODE = 1,
  PROFILER_KIND_STAGE = 6,
};

// Engine stage markers (kind 6); ProfilerStage_Name gives their names.
enum ProfilerStage : uint32_t {
  PROFILER_HANDLE_COLLISION = 0,
  PROFILER_COLLISION_INSTANCE = 1,
  PROFILER_COMPUTE_BOUNDING_BOX = 2,
  PROFILER_PRECISE_COLLISION = 3,
  PROFILER_HANDLE_STEP = 4,
  PROFILER_HANDLE_INSTANCE_MOVEMENT = 5,
  PROFILER_PHYSICS_WORLD_UPDATE = 6,
  PROFILER_UPDATE_ACTIVE_LISTS = 7,
  PROFILER_HANDLE_ALARM = 8,
  PROFILER_HANDLE_MOUSE = 9,
  PROFILER_HANDLE_OTHER = 10,
  PROFILER_PARTICLES_UPDATE_ALL = 11,
  PROFILER_DRAW_ROOM = 12,
  PROFILER_DRAW_THE_ROOM = 13,
  PROFILER_SPRITE_DRAW = 15,
  PROFILER_SPRITE_DRAW_SIMPLE = 16,
  PROFILER_ROOM_SPEED_SYNC = 20,
  PROFILER_DO_A_STEP = 21,
  PROFILER_START_FRAME = 25,
  PROFILER_END_FRAME = 26,
  PROFILER_STAGE_COUNT = 27,
};

struct ProfilerNode {
  uint32_t key;  // kind << 28 | id
  uint64_t calls;
  uint64_t total;  // µs
  int32_t first_child;
  int32_t next_sibling;
  int32_t since_capture;  // µs since the last capture
};

struct ProfilerCallEntry {
  uint32_t kind;
  uint32_t id;
  int32_t node;
  int64_t start;  // profiler time: wall time less the overhead
};

struct Profiler {
  int64_t overhead;  // µs spent in Profiler_Push this frame
  int64_t lastOverhead;  // the previous frame's, for the main loop's pacing
  ProfilerCallEntry* callStack;
  int32_t callCount, callCapacity;
  ProfilerNode* nodes;
  int32_t nodeCount, nodeCapacity;
  bool initialised, enabled, paused, inFrame, captureMode, dumpMode;
  char* dumpPath;
  int64_t lastDumpTime;
  char** codeNames;
  int32_t codeNameCount;
  int32_t dumpInterval;  // seconds
  int32_t frameCount;
  int32_t builtinCount, codeCount;
  int64_t frameStartTime;
  uint64_t frameTotal, wallTotal;
  int64_t stepStart;
  uint64_t stepTotal;
  int64_t lastStepTime;
  int32_t currentNode;
  int32_t* captureBuffer;
  int32_t captureCapacity, captureCount;
};

extern Profiler g_Profiler;
extern bool profilingActive;
// Writes the dump when a periodic one falls due; set by whoever starts the
// profiler in dump mode.
extern void (*g_ProfilerDump)();

// Sets up the tables and flags of a fresh profiler. The path (owned by the
// profiler from now on, freed with it) selects dump mode.
void Profiler_Setup(char* dump_path, int32_t interval, bool capture_mode, int32_t builtin_count,
                    int32_t code_count);
void Profiler_Free();
void Profiler_SetEnabled(bool on);
void Profiler_SetPaused(bool on);
void Profiler_FrameStart();
void Profiler_FrameEnd();
void Profiler_StepStart();
void Profiler_StepEnd();
void Profiler_Push(uint32_t kind, uint32_t id);
void Profiler_Pop();
// Closes the innermost call when a profiled call is left by an exception.
inline void Profiler_EndScope() {
  if (profilingActive) Profiler_Pop();
}
int32_t Profiler_FindOrAddNode(uint32_t kind, uint32_t id);
void Profiler_Reset();
// Orders by total time, largest first (a qsort comparison).
int Profiler_CompareNodes(const void* a, const void* b);
const char* ProfilerStage_Name(uint32_t id);

// Tests replace the clock; null restores it.
void Profiler_SetClock(int64_t (*now)());

// A profiled section for as long as the scope lives, opened and closed only
// while profiling is on.
class ProfilerScope {
 public:
  ProfilerScope(uint32_t kind, uint32_t id) {
    if (profilingActive) Profiler_Push(kind, id);
  }
  ~ProfilerScope() { Profiler_EndScope(); }
  ProfilerScope(const ProfilerScope&) = delete;
  ProfilerScope& operator=(const ProfilerScope&) = delete;
};
