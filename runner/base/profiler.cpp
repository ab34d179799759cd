// The profiler's call tree and frame accounting. Nodes live in one flat
// table linked by indices; node 0 is the root, and a call repeated under the
// same parent reuses its node, so the table grows only with new call paths.
#include "runner/base/profiler.h"

#include <cstdlib>
#include <cstring>

#include "runner/base/hook_tables.h"
#include "runner/base/memory_manager.h"
#include "runner/base/timing.h"

// Zero until Profiler_Setup; Profiler_Free returns it to this state.
Profiler g_Profiler = {};
// True only from a FrameStart that found the profiler initialised, enabled and unpaused, until
// SetEnabled(false), SetPaused(true), Setup, Free or a refused FrameStart.
bool profilingActive = false;
void (*g_ProfilerDump)() = nullptr;
const Hook kProfilerDumpHook("g_ProfilerDump", g_ProfilerDump, nullptr,
                             "set when profiling starts");

namespace {

// The call stack starts at 10 entries and grows by 10; the node table starts at 128 and doubles;
// the capture buffer starts at 32768 ints.
constexpr int32_t kStackStart = 10;
constexpr int32_t kStackGrowth = 10;
constexpr int32_t kNodesStart = 128;
constexpr int32_t kCaptureStart = 32768;
// An id keeps its low 28 bits; the top 4 bits of a key hold the kind.
constexpr uint32_t kIdMask = 0x0FFFFFFF;

int64_t (*g_now)() = Timing_Time;

// Indexed by stage id; it holds 27 names, including ids the enum does not list.
const char* const kStageNames[PROFILER_STAGE_COUNT] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision",
    "HandleStep", "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists",
    "HandleAlarm", "HandleMouse", "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom",
    "DrawTheRoom", "GraphicsFlush", "SpriteDraw", "SpriteDrawSimple", "SoundTick",
    "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep", "RoundTrip",
    "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame"};

void AddRoot() {
  g_Profiler.nodes[0] = {0, 0, 0, -1, -1, 0};
  g_Profiler.nodeCount = 1;
  g_Profiler.currentNode = 0;
}

// Room for `more` capture entries, doubling.
void ReserveCapture(int32_t more) {
  Profiler& p = g_Profiler;
  int64_t capacity = p.captureCapacity > 0 ? p.captureCapacity : kCaptureStart;
  // With no buffer yet, capacity starts at 32768 but fails the equality test, so a buffer is
  // allocated even when that is room enough.
  if (capacity == p.captureCapacity && capacity - p.captureCount >= more) return;
  while (capacity - p.captureCount < more) capacity *= 2;
  p.captureBuffer = static_cast<int32_t*>(
      MM_ReAlloc(p.captureBuffer, size_t(capacity) * sizeof(int32_t)));
  p.captureCapacity = int32_t(capacity);
}

void CaptureFrame(int64_t frame_time) {
  Profiler& p = g_Profiler;
  const int32_t n = p.nodeCount;
  // The frame time, the step time and the node count make 3 ints, and each node adds 3 more.
  ReserveCapture(3 * n + 3);
  int32_t* out = p.captureBuffer + p.captureCount;
  *out++ = int32_t(frame_time);
  *out++ = int32_t(p.lastStepTime);
  *out++ = n;
  // With only the root, the header still carries n = 1 but no node records follow.
  if (n > 1) {
    for (int32_t i = 0; i < n; ++i) {
      ProfilerNode& node = p.nodes[i];
      *out++ = int32_t((node.key & kIdMask) + (node.key >> 28) * 100000);
      *out++ = node.since_capture;
      node.since_capture = 0;
      *out++ = int32_t((uint32_t(node.next_sibling) << 16) | (uint32_t(node.first_child) & 0xFFFF));
    }
  }
  p.captureCount = int32_t(out - p.captureBuffer);
}

}  // namespace

void Profiler_SetClock(int64_t (*now)()) { g_now = now != nullptr ? now : Timing_Time; }

const char* ProfilerStage_Name(uint32_t id) {
  return id < PROFILER_STAGE_COUNT ? kStageNames[id] : nullptr;
}

void Profiler_Setup(char* dump_path, int32_t interval, bool capture_mode, int32_t builtin_count,
                    int32_t code_count) {
  // Earlier tables are freed first, which also clears enabled and the dump hook.
  Profiler_Free();
  Profiler& p = g_Profiler;
  p.initialised = true;
  p.dumpMode = dump_path != nullptr;
  p.captureMode = capture_mode;
  p.dumpPath = dump_path;
  p.dumpInterval = interval;
  p.callCapacity = kStackStart;
  p.callStack = static_cast<ProfilerCallEntry*>(
      MM_Alloc(size_t(kStackStart) * sizeof(ProfilerCallEntry)));
  p.nodeCapacity = kNodesStart;
  p.nodes = static_cast<ProfilerNode*>(
      MM_Alloc(size_t(kNodesStart) * sizeof(ProfilerNode)));
  AddRoot();
  profilingActive = false;
  p.builtinCount = builtin_count;
  p.codeCount = code_count;
  if (capture_mode) {
    p.captureCapacity = kCaptureStart;
    p.captureBuffer =
        static_cast<int32_t*>(MM_Alloc(size_t(kCaptureStart) * sizeof(int32_t)));
  }
  // Outside dump mode the profiler stays disabled until Profiler_SetEnabled(true).
  if (p.dumpMode) p.enabled = true;
}

void Profiler_Free() {
  Profiler& p = g_Profiler;
  MM_Free(p.callStack);
  MM_Free(p.nodes);
  MM_Free(p.captureBuffer);
  MM_Free(p.dumpPath);
  for (int32_t i = 0; i < p.codeNameCount; ++i) MM_Free(p.codeNames[i]);
  MM_Free(p.codeNames);
  p = Profiler{};
  profilingActive = false;
  g_ProfilerDump = nullptr;
}

void Profiler_SetEnabled(bool on) {
  g_Profiler.enabled = on;
  if (!on) profilingActive = false;
}

void Profiler_SetPaused(bool on) {
  g_Profiler.paused = on;
  if (on) profilingActive = false;
}

void Profiler_FrameStart() {
  Profiler& p = g_Profiler;
  // Profiling needs the tables, whatever a debugger asks for.
  if (!p.initialised || !p.enabled || p.paused) {
    profilingActive = false;
    // A zero start stops the next active frame from adding the idle gap to wallTotal.
    p.frameStartTime = 0;
    return;
  }
  profilingActive = true;
  p.inFrame = true;
  p.lastOverhead = p.overhead;
  p.overhead = 0;
  // Pushes left open last frame are dropped, and new calls hang from the root again.
  p.callCount = 0;
  p.currentNode = 0;
  const int64_t now = g_now();
  if (p.frameStartTime != 0) p.wallTotal += uint64_t(now - p.frameStartTime);
  p.frameStartTime = now;
}

void Profiler_FrameEnd() {
  Profiler& p = g_Profiler;
  p.inFrame = false;
  if (!profilingActive) return;
  const int64_t now = g_now();
  // Start 1000, end 1600 and overhead 40 give 560.
  const int64_t frame_time = now - p.overhead - p.frameStartTime;
  ++p.frameCount;
  p.frameTotal += uint64_t(frame_time);
  if (p.captureMode) CaptureFrame(frame_time);
  if (p.dumpMode && p.dumpInterval >= 1) {
    // The first frame end only starts the clock; an interval of 5 dumps once more than 5000000
    // ticks have passed.
    if (p.lastDumpTime == 0) p.lastDumpTime = now;
    if (now - p.lastDumpTime > int64_t(p.dumpInterval) * 1000000) {
      if (g_ProfilerDump != nullptr) g_ProfilerDump();
      p.lastDumpTime = now;
    }
  }
}

int32_t Profiler_FindOrAddNode(uint32_t kind, uint32_t id) {
  Profiler& p = g_Profiler;
  // Kind 6 with id 21 gives 0x60000015.
  const uint32_t key = (kind << 28) | (id & kIdMask);
  int32_t last = -1;
  // Only the current node's children are searched; last keeps the tail so a new child is appended
  // after its siblings.
  for (int32_t child = p.nodes[p.currentNode].first_child; child >= 0;
       child = p.nodes[child].next_sibling) {
    if (p.nodes[child].key == key) return child;
    last = child;
  }
  // The table grows while one slot is still spare, so with 128 slots it doubles once nodeCount
  // reaches 127.
  if (p.nodeCount >= p.nodeCapacity - 1) {
    p.nodeCapacity *= 2;
    p.nodes = static_cast<ProfilerNode*>(
        MM_ReAlloc(p.nodes, size_t(p.nodeCapacity) * sizeof(ProfilerNode)));
  }
  const int32_t index = p.nodeCount++;
  p.nodes[index] = {key, 0, 0, -1, -1, 0};
  if (last < 0) {
    p.nodes[p.currentNode].first_child = index;
  } else {
    p.nodes[last].next_sibling = index;
  }
  return index;
}

void Profiler_Push(uint32_t kind, uint32_t id) {
  Profiler& p = g_Profiler;
  const int64_t t0 = g_now();
  const int32_t node = Profiler_FindOrAddNode(kind, id);
  p.currentNode = node;
  if (p.callCount == p.callCapacity) {
    p.callCapacity += kStackGrowth;
    p.callStack = static_cast<ProfilerCallEntry*>(MM_ReAlloc(
        p.callStack, size_t(p.callCapacity) * sizeof(ProfilerCallEntry)));
  }
  ProfilerCallEntry& entry = p.callStack[p.callCount++];
  entry = {kind, id, node, 0};
  // The push's own time goes into the overhead, and the start is stored with the overhead taken
  // out. t1 = 5000 with overhead 30 stores 4970; a Pop at 5200 with overhead 50 records 5200 - 50
  // - 4970 = 180.
  const int64_t t1 = g_now();
  p.overhead += t1 - t0;
  entry.start = t1 - p.overhead;
}

void Profiler_Pop() {
  Profiler& p = g_Profiler;
  // A push made before profiling stopped and started again in a new frame
  // has no entry left to close.
  if (p.callCount == 0) return;
  const int64_t t = g_now();
  const ProfilerCallEntry& entry = p.callStack[--p.callCount];
  const int32_t elapsed = int32_t(t - p.overhead - entry.start);
  ProfilerNode& node = p.nodes[entry.node];
  node.calls += 1;
  node.total += uint64_t(int64_t(elapsed));
  node.since_capture += elapsed;
  // The current node returns to the enclosing call's node, or to the root when none is open.
  p.currentNode = p.callCount > 0 ? p.callStack[p.callCount - 1].node : 0;
}

void Profiler_StepStart() {
  Profiler& p = g_Profiler;
  p.stepStart = g_now() - p.overhead;
  p.lastStepTime = 0;
  // The step becomes a node under whichever node is current.
  Profiler_Push(PROFILER_KIND_STAGE, PROFILER_DO_A_STEP);
}

void Profiler_StepEnd() {
  Profiler& p = g_Profiler;
  Profiler_Pop();
  const int64_t elapsed = g_now() - (p.overhead + p.stepStart);
  p.stepTotal += uint64_t(elapsed);
  p.lastStepTime = elapsed;
}

void Profiler_Reset() {
  Profiler& p = g_Profiler;
  p.frameCount = 0;
  p.frameTotal = 0;
  p.stepTotal = 0;
  p.wallTotal = 0;
  p.callCount = 0;
  // Only the root is kept; node storage, capture data and overhead stay. Before Setup there is no
  // table to write.
  if (p.nodes != nullptr) AddRoot();
}

int Profiler_CompareNodes(const void* a, const void* b) {
  const uint64_t ta = static_cast<const ProfilerNode*>(a)->total;
  const uint64_t tb = static_cast<const ProfilerNode*>(b)->total;
  // Larger totals sort first; equal totals compare as 0.
  return ta > tb ? -1 : (ta < tb ? 1 : 0);
}
