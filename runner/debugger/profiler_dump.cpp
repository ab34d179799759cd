// The profiler's start with the game's settings, the dump text and the
// debugger's read of the call tree and the captured frames.
#include "runner/debugger/profiler_dump.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/profiler.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/data/data_file.h"
#include "runner/io/load_save.h"

namespace {

// kPlatform indexes kPlatformNames; the dump header prints "?" for any index past the table's 19
// names.
constexpr int32_t kPlatform = 0;
constexpr int32_t kSavePathCapacity = 4096;

const char* const kPlatformNames[] = {
    "Win32", "MacOSX", "PSP", "iOS", "Android", "Symbian", "Linux", "WindowsPhone", "Tizen",
    "Windows8Native", "WiiU", "3DS", "PSVita", "BB10", "PS4", "XboxOne", "PS3", "Xbox360",
    "Windows UWP"};

// Open only inside Profiler_Dump; Profiler_PrintLine writes nothing while it is null.
FILE* g_dump_file = nullptr;

bool HasFolder(const char* path) {
  return std::strchr(path, '/') != nullptr || std::strchr(path, '\\') != nullptr;
}

char* DumpPathOf(const char* path) {
  if (HasFolder(path)) return String_Duplicate(path);
  std::vector<char> mapped(kSavePathCapacity);
  LoadSave_MapToSavePath(mapped.data(), kSavePathCapacity, path);
  return String_Duplicate(mapped[0] != '\0' ? mapped.data() : path);
}

// The code names are copied once, at the first dump: the code list may be
// gone by the last one. A code object's profiler id is its entry number.
void BuildCodeNames() {
  // The table is sized to the highest code index plus one, so code objects with indexes 0, 3 and 7
  // give 8 slots.
  Profiler& p = g_Profiler;
  if (p.codeNames != nullptr) return;
  int32_t count = 0;
  for (int32_t i = 0; i < g_CodeListCount; ++i) {
    const CCode* code = Code_GetByIndex(i);
    if (code != nullptr && code->index >= count) count = code->index + 1;
  }
  if (count <= 0) return;
  p.codeNames = static_cast<char**>(MM_Alloc(size_t(count) * sizeof(char*)));
  p.codeNameCount = count;
  for (int32_t i = 0; i < g_CodeListCount; ++i) {
    const CCode* code = Code_GetByIndex(i);
    if (code == nullptr || code->index < 0 || code->name == nullptr) continue;
    // A second code object with the same index replaces the first one's copy.
    MM_Free(p.codeNames[code->index]);
    p.codeNames[code->index] = String_Duplicate(code->name);
  }
}

// Keys hold the kind in the top four bits and the id in the low 28. Stage names are formatted into
// the caller's marker buffer, in brackets; a builtin is named only when its id is within both the
// profiler's and the game's builtin counts.
const char* NameOf(uint32_t key, char* marker, size_t marker_size) {
  const uint32_t kind = key >> 28;
  const uint32_t id = key & 0x0FFFFFFF;
  const Profiler& p = g_Profiler;
  if (kind == PROFILER_KIND_STAGE) {
    const char* name = ProfilerStage_Name(id);
    std::snprintf(marker, marker_size, "[%s]", name != nullptr ? name : "?");
    return marker;
  }
  if (kind == PROFILER_KIND_CODE) {
    const bool named = int64_t(id) < p.codeNameCount && p.codeNames[id] != nullptr;
    return named ? p.codeNames[id] : "<?>";
  }
  if (kind == PROFILER_KIND_BUILTIN && int64_t(id) < p.builtinCount &&
      int64_t(id) < g_BuiltinFunctionCount) {
    return g_BuiltinFunctions[id].name;
  }
  return "<?>";
}

// Calls and times summed by key, in order of first appearance.
std::vector<ProfilerNode> MergedRecords() {
  const Profiler& p = g_Profiler;
  std::vector<ProfilerNode> records;
  // Node 0 is left out; the search over the records already built makes the merge quadratic in the
  // node count.
  for (int32_t i = 1; i < p.nodeCount; ++i) {
    const ProfilerNode& node = p.nodes[i];
    bool found = false;
    for (ProfilerNode& record : records) {
      if (record.key != node.key) continue;
      record.calls += node.calls;
      record.total += node.total;
      found = true;
      break;
    }
    if (!found) records.push_back({node.key, node.calls, node.total, -1, -1, 0});
  }
  return records;
}

// Averages over no frames print as 0.00.
double PerFrame(double value) {
  // Totals are in microseconds and shown as milliseconds: a frame total of 50000 over 10 frames
  // prints 50000 / 1000 / 10 = 5.00.
  const int32_t frames = g_Profiler.frameCount;
  return frames > 0 ? value / frames : 0.0;
}

void DumpNow() { Profiler_Dump(); }

}  // namespace

// Capture mode is chosen only when no dump path is given and the game is not of the newer runtime;
// the dump hook is installed either way.
void Profiler_Init(const char* dump_path, int32_t interval) {
  char* path = dump_path != nullptr ? DumpPathOf(dump_path) : nullptr;
  const bool capture = dump_path == nullptr && !g_GameHeaderFlags.newer_runtime;
  Profiler_Setup(path, interval, capture, g_BuiltinFunctionCount, g_CodeListCount);
  g_ProfilerDump = DumpNow;
}

void Profiler_Finish() {
  const Profiler& p = g_Profiler;
  if (p.initialised && p.dumpMode && p.dumpPath != nullptr) Profiler_Dump();
}

void Profiler_PrintLine(const char* format, ...) {
  if (g_dump_file == nullptr) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  // 1022 leaves room for at most 1021 characters and the terminator; the line end is added
  // separately, so the "%s\n" header line is followed by a blank line.
  std::vsnprintf(line, 1022, format, args);
  va_end(args);
  std::fputs(line, g_dump_file);
  std::fputc('\n', g_dump_file);
}

void Profiler_Dump() {
  Profiler& p = g_Profiler;
  if (p.dumpPath == nullptr) return;
  // A fresh save area has no folder yet.
  LoadSave_CreateFileDirectories(p.dumpPath);
  // Mode "w" truncates, so each dump rewrites the file with the totals since start.
  g_dump_file = LoadSave_fopenUTF8(p.dumpPath, "w");
  OutputConsole->Output("Dumping profile data to %s\n", p.dumpPath);
  if (g_dump_file == nullptr) {
    OutputConsole->Output("...FAILED to open file\n");
    return;
  }
  BuildCodeNames();
  std::vector<ProfilerNode> records = MergedRecords();
  if (!records.empty()) {
    std::qsort(records.data(), records.size(), sizeof(ProfilerNode), Profiler_CompareNodes);
  }

  const char* game = g_LoadedGameData.game_file != nullptr ? g_LoadedGameData.game_file : "";
  const char* platform = kPlatform <= 18 ? kPlatformNames[kPlatform] : "?";
  Profiler_PrintLine("%s (%s)\n", game, platform);
  Profiler_PrintLine("%-30s %d", "Frame Count:", p.frameCount);
  Profiler_PrintLine("%-30s %d", "Frame total ms:", int32_t(p.frameTotal / 1000));
  Profiler_PrintLine("%-30s %.2f", "Average frame time(ms):",
                     PerFrame(double(p.frameTotal) / 1000));
  Profiler_PrintLine("%-30s %.2f", "Average step time(ms):",
                     PerFrame(double(p.stepTotal) / 1000));
  Profiler_PrintLine("%s", "");
  Profiler_PrintLine("%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
  char marker[64];
  for (const ProfilerNode& record : records) {
    // Records with no calls show 0 per call; the 0.001 factors turn microseconds into
    // milliseconds.
    const double per_call = record.calls > 0 ? double(record.total) / double(record.calls) : 0.0;
    Profiler_PrintLine("%-50s %-12.3f %-12.3f %.3f", NameOf(record.key, marker, sizeof marker),
                       PerFrame(double(record.total)) * 0.001, per_call * 0.001,
                       PerFrame(double(record.calls)));
  }
  std::fclose(g_dump_file);
  g_dump_file = nullptr;
}

void Profiler_SendToDebugger(IBuffer* reply) {
  Profiler& p = g_Profiler;
  // While a frame is open, or before the first frame, only a 0 frame count is sent and nothing is
  // reset.
  if (p.inFrame || p.frameCount == 0) {
    reply->WriteNumber(BUFFER_S32, 0);
    return;
  }
  reply->WriteNumber(BUFFER_S32, p.frameCount);
  reply->WriteNumber(BUFFER_F32, double(p.frameTotal) / 1000);
  reply->WriteNumber(BUFFER_F32, double(p.stepTotal) / 1000);
  reply->WriteNumber(BUFFER_F32, double(p.wallTotal) / 1000);
  const int32_t n = p.nodeCount;
  reply->WriteNumber(BUFFER_S32, n);
  // The node count is always written, but the nodes themselves only when there are at least two.
  if (n > 1) {
    for (int32_t i = 0; i < n; ++i) {
      const ProfilerNode& node = p.nodes[i];
      // Re-encodes the key as id + kind × 100000, so kind 2 with id 5 is sent as 200005.
      reply->WriteNumber(BUFFER_U32, (node.key & 0x0FFFFFFF) + (node.key >> 28) * 100000);
      reply->WriteNumber(BUFFER_U32, uint32_t(node.calls));
      reply->WriteNumber(BUFFER_U32, uint32_t(node.total));
      reply->WriteNumber(BUFFER_S32, node.first_child);
      reply->WriteNumber(BUFFER_S32, node.next_sibling);
    }
  }
  if (p.captureMode) {
    reply->WriteNumber(BUFFER_U32, 1);
    // The captured words go out once: the count is cleared after writing.
    reply->WriteRawData(p.captureBuffer, 4, p.captureCount);
    p.captureCount = 0;
  } else {
    reply->WriteNumber(BUFFER_U32, 0);
  }
  // Clears the totals just sent, so each read covers the frames since the previous one.
  Profiler_Reset();
}
