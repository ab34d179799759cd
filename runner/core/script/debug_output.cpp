/*
 * Writes a value's text to the output console, splitting long texts into pieces. When the game
 * keeps the debugger link on, the same text is also queued as a type-1 link message. Commands are
 * matched by prefix against a keyword table, and the first match runs. Every command goes to the
 * memory trace and, when the link is on, to the message queue. The overlay call sets or clears
 * only the shown bit of the overlay flags.
 */
#include "runner/core/script/debug_output.h"

#include <cstdint>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/resource_counts.h"
#include "runner/core/script/target_services.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_variable_ref.h"

namespace {

constexpr int32_t kWholeLineBytes = 1024;
constexpr int32_t kPieceBytes = 1023;
constexpr int32_t kFirstTextBytes = 256;

// A game built for debugging with the newer runtime keeps the link on.
bool QueuesForDebugger() {
  return g_GameHeaderFlags.newer_runtime && g_GameHeaderFlags.debug_byte == 0;
}

void WriteLine(const char* text) {
  auto length = int64_t(std::strlen(text));
  if (length <= kWholeLineBytes) {
    OutputConsole->Output("%s\n", text);
    return;
  }
  // The last piece always holds 1 to 1023 bytes. A length of 1025 gives one full piece and then 2
  // bytes, and 2046 gives one full piece and then 1023.
  int64_t pieces = (length - 1) / kPieceBytes;
  for (int64_t i = 0; i < pieces; ++i) {
    OutputConsole->Output("%.*s", kPieceBytes, text + i * kPieceBytes);
  }
  OutputConsole->Output("%s\n", text + pieces * kPieceBytes);
}

void PrintResourceCounts() {
  struct Count {
    const char* line;
    ResourceCountLine count;
  };
  // The printed order is the data structures, then the instance count, then the other resources.
  const Count before_instances[] = {
      {"DS Lists: %d\n", RESOURCE_DS_LISTS},   {"DS Maps: %d\n", RESOURCE_DS_MAPS},
      {"DS Queues: %d\n", RESOURCE_DS_QUEUES}, {"DS Grids: %d\n", RESOURCE_DS_GRIDS},
      {"DS Priority: %d\n", RESOURCE_DS_PRIORITY}, {"DS Stacks: %d\n", RESOURCE_DS_STACKS},
      {"MP Grids: %d\n", RESOURCE_MP_GRIDS},
  };
  const Count after_instances[] = {
      {"Sprites: %d\n", RESOURCE_SPRITES},
      {"Surfaces: %d\n", RESOURCE_SURFACES},
      {"Paths: %d\n", RESOURCE_PATHS},
      {"Buffers: %d\n", RESOURCE_BUFFERS},
      {"Fonts: %d\n", RESOURCE_FONTS},
      {"Rooms: %d\n", RESOURCE_ROOMS},
      {"Timelines: %d\n", RESOURCE_TIMELINES},
      {"Audio Emitters: %d\n", RESOURCE_AUDIO_EMITTERS},
      {"Particle Systems: %d\n", RESOURCE_PARTICLE_SYSTEMS},
      {"Particle Types: %d\n", RESOURCE_PARTICLE_TYPES},
      {"Particle Emitters: %d\n", RESOURCE_PARTICLE_EMITTERS},
  };
  DebugOutputConsole->Output("Resource Counts\n");
  for (const Count& c : before_instances) {
    DebugOutputConsole->Output(c.line, ResourceCounts_Get(c.count));
  }
  int32_t instances = g_TargetServices.room_instance_count();
  // A negative count leaves the Instances line out.
  if (instances >= 0) DebugOutputConsole->Output("Instances: %d\n", instances);
  for (const Count& c : after_instances) {
    DebugOutputConsole->Output(c.line, ResourceCounts_Get(c.count));
  }
}

struct Keyword {
  const char* word;
  // A command matches when its first compared bytes equal the word's. Longer commands still match,
  // and DumpMemory compares only six bytes.
  size_t compared;
  void (*act)();
};

const Keyword kKeywords[] = {
    {"DumpMemory", 6, [] { MemoryManager::DumpMemory(); }},
    {"VMTraceOn", 9, [] { g_VMTrace = true; }},
    {"VMTraceOff", 10, [] { g_VMTrace = false; }},
    {"VMBadRefsIgnore", 15, [] { g_VMBadRefsIgnore = true; }},
    {"VMBadRefsCrash", 14, [] { g_VMBadRefsIgnore = false; }},
    {"MultithreadGCOn", 15, [] { GC_SetThreadedFreeingRequested(true); }},
    {"MultithreadGCOff", 15, [] { GC_SetThreadedFreeingRequested(false); }},
    {"OutputDebugOn", 13, [] { Console_SetDebuggerOutput(true); }},
    {"OutputDebugOff", 14, [] { Console_SetDebuggerOutput(false); }},
    // No command switches it off again.
    {"BreakOnError", 12, [] { g_ErrorBreakOnError = true; }},
    {"ResourceCounts", 14, PrintResourceCounts},
};

}  // namespace

void Debug_ShowMessageValue(const RValue* value) {
  const char* text = "";
  GrowingText made = {nullptr, nullptr, 0};
  if (RValue_Kind(value) == KIND_STRING) {
    if (value->str != nullptr && value->str->text != nullptr) text = value->str->text;
  } else {
    // A non-string value is rendered into a growing buffer that starts at 256 bytes.
    made.base = static_cast<char*>(CodeMain_Alloc(kFirstTextBytes));
    made.base[0] = '\0';
    made.pos = made.base;
    made.capacity = kFirstTextBytes;
    // Freed also when the text of the value raises an error.
    struct FreeMade {
      GrowingText* text;
      ~FreeMade() { CodeMain_Free(text->base); }
    } free_made{&made};
    RValue_AppendText(&made, value);
    WriteLine(made.base);
    if (QueuesForDebugger()) Debug_AddMessage(1, "%s", made.base);
    return;
  }
  // A string value with no text prints an empty line.
  WriteLine(text);
  if (QueuesForDebugger()) Debug_AddMessage(1, "%s", text);
}

void Debug_RunCommand(const char* command) {
  // Every command is traced, whether it matches a keyword or not.
  MemoryManager::TraceEvent("%s", command);
  for (const Keyword& k : kKeywords) {
    if (std::strncmp(command, k.word, k.compared) == 0) {
      k.act();
      break;
    }
  }
  // The command is queued for the link whether or not it matched.
  if (QueuesForDebugger()) Debug_AddMessage(1, "%s", command);
}

void Debug_ShowOverlay(bool show) {
  if (show) {
    // Only the shown bit changes. The audio view bits in the same word are kept.
    DebugOverlayFlags |= DEBUG_OVERLAY_SHOWN;
  } else {
    DebugOverlayFlags &= ~DEBUG_OVERLAY_SHOWN;
  }
}
