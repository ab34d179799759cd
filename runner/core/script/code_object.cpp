// Code objects: construction from a compiled entry or a CODE entry, the
// code list and code array, and the execute call.
#include "runner/core/script/code_object.h"

#include <climits>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/profiler.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_chunk.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/method.h"
#include "runner/core/script/vm_arguments.h"
#include "runner/core/script/vm_core.h"

// Head of the code list. CCode(int32_t) pushes each new object here, and the destructor unlinks
// it. g_CodeListCount follows those pushes and unlinks.
CCode* g_CodeList = nullptr;
int32_t g_CodeListCount = 0;

namespace {

// From this bytecode format on, a CODE entry carries locals, arguments and
// flags, and points at a shared block of code.
constexpr int32_t kCurrentEntryFormat = 15;
// A current-format entry is five 32-bit words: name offset, length, counts, position and start. An
// old entry has only the name offset and length, so 8 bytes.
constexpr uint64_t kCurrentEntrySize = 20;
constexpr uint64_t kOldEntrySize = 8;

// While false, Code_Execute returns true at once and runs nothing.
bool g_execution_enabled = true;

// The code array is a growable array of pointers. Code_Add appends to it, Code_GetByIndex reads
// it, and Code_Free deletes its objects and frees it. The capacity counts pointers, not bytes.
CCode** g_code_array = nullptr;
int32_t g_code_array_count = 0;
int32_t g_code_array_capacity = 0;

// These split the counts word: the low half is the locals count and the high half is the argument
// word.
uint16_t Low16(uint32_t word) { return uint16_t(word & 0xFFFF); }
uint16_t High16(uint32_t word) { return uint16_t(word >> 16); }

// Binds code to CODE entry `entry` at image offset `at`. Every offset the
// entry holds is checked against the image; a malformed entry gives the
// fault and leaves code untouched.
const char* LoadEntry(CCode* code, uint32_t at, uint32_t entry) {
  const DataImage& image = g_CodeChunkTables.image;
  bool current = g_GameHeaderFlags.bytecode_format >= kCurrentEntryFormat;
  // The whole fixed part is checked before any of its words is read.
  if (!DataImage_Contains(image, at, current ? kCurrentEntrySize : kOldEntrySize)) {
    return "entry outside the data file";
  }
  uint32_t name_offset = 0, length = 0, counts = 0, position = 0, start = 0;
  DataImage_ReadU32(image, at, &name_offset);
  DataImage_ReadU32(image, at + 4, &length);
  const char* name = nullptr;
  // A zero name offset leaves the name null. A nonzero offset must resolve to text inside the
  // image.
  if (name_offset != 0 && (name = DataImage_Text(image, name_offset)) == nullptr) {
    return "name outside the data file";
  }
  // The locals and argument words sit at offset 8 in both layouts; before
  // the current format they are the first bytes of the code itself.
  DataImage_ReadU32(image, at + 8, &counts);
  // In the old layout the code starts right after the length word, so the counts word just read is
  // its first four bytes.
  int64_t code_at = int64_t(at) + 8;
  if (current) {
    DataImage_ReadU32(image, at + 12, &position);
    DataImage_ReadU32(image, at + 16, &start);
    // The position is signed and relative to the position word's own offset, at + 12. For example,
    // at = 1000 and position = -200 give code_at = 812. The 64-bit sum lets a result below zero be
    // refused instead of wrapping.
    code_at = int64_t(at) + 12 + int32_t(position);
  }
  // Lengths above INT32_MAX are refused because VMBuffer keeps its size as int32_t.
  if (length > uint32_t(INT32_MAX) || code_at < 0 ||
      !DataImage_Contains(image, uint64_t(code_at), length)) {
    return "bytecode outside the data file";
  }
  // A start equal to the length is accepted.
  if (start > length) return "start offset past the end of its bytecode";

  // Nothing is written to code until every check has passed, which is why a fault leaves it
  // untouched.
  code->name = name;
  code->bytecode = new VMBuffer(int32_t(length), Low16(counts), High16(counts),
                                image.base + code_at);
  if (current) {
    code->start_offset = int32_t(start);
    code->locals_count = Low16(counts);
    // The high half holds the argument count in its low 13 bits and the three flag bits above
    // them. For example, 0x2003 gives argument_count 3 and flags 1. The constructor flag comes
    // from bit 31 of the entry number.
    code->argument_count = High16(counts) & 0x1FFF;
    code->flags = uint32_t(High16(counts) >> 13) | (entry & CODE_FLAG_CONSTRUCTOR);
  }
  return nullptr;
}

}  // namespace

CCode::CCode(int32_t entry) {
  constant_value.i64 = 0;
  constant_value.flags = 0;
  constant_value.kind = KIND_NUMBER;
  // Bit 31, the constructor flag, is masked out of the stored index.
  index = entry & INT32_MAX;
  if (g_GameHeaderFlags.compiled_mode) {
    // Compiled code keeps no bytecode. Code_Execute calls the row's function instead.
    compiled_entry = CompiledCode_GetRow(index);
    if (compiled_entry != nullptr) {
      name = compiled_entry->name;
    } else {
      DebugOutputConsole->Output("CCode :: code entry %d is not in the compiled-code table\n",
                                 index);
    }
  } else if (index < g_CodeChunkTables.count) {
    uint32_t at = CodeChunk_EntryOffset(index);
    // An entry offset of 0 loads nothing and reports nothing, which leaves code without a body.
    const char* fault = at != 0 ? LoadEntry(this, at, uint32_t(entry)) : nullptr;
    if (fault != nullptr) {
      DebugOutputConsole->Output("CCode :: bad code entry %d: %s\n", index, fault);
    }
  }
  // The object is pushed whether or not its entry loaded.
  next = g_CodeList;
  g_CodeList = this;
  ++g_CodeListCount;
}

// This constructor does not push onto the code list. The destructor's search therefore finds
// nothing and leaves the count unchanged.
CCode::CCode(const char* code_name, VMBuffer* code_bytes) : bytecode(code_bytes), name(code_name) {
  constant_value.i64 = 0;
  constant_value.flags = 0;
  constant_value.kind = KIND_NUMBER;
  index = -1;
}

CCode::~CCode() {
  // Walking pointers to links lets the head and an inner node be unlinked by the same assignment.
  for (CCode** link = &g_CodeList; *link != nullptr; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      --g_CodeListCount;
      break;
    }
  }
  // The hook runs before the buffer is deleted, so the code pointer and size it receives are still
  // live.
  if (bytecode != nullptr && g_DebugBreakHooks.code_freed != nullptr) {
    g_DebugBreakHooks.code_freed(bytecode->code, bytecode->size);
  }
  delete bytecode;
  delete debug_info;
  RValue_Free(&constant_value);
}

KKObjectBase* CCode::GetStaticObject() {
  if (static_object == nullptr) static_object = StaticObject_Create();
  return static_object;
}

int32_t Code_EntryCount() {
  return g_GameHeaderFlags.compiled_mode ? CompiledCode_Count() : g_CodeChunkTables.count;
}

int32_t Code_Add(int32_t entry) {
  if (g_code_array_count + 1 > g_code_array_capacity) {
    // Capacity grows by half, rounded up: 10 becomes 15, and 1 becomes 2. From 0 the formula gives
    // 0, so the first growth sizes the array to the entry count.
    int32_t capacity = (3 * g_code_array_capacity + 1) / 2;
    if (capacity == 0) capacity = Code_EntryCount();
    // With an entry count of 0 the capacity stays 0 and no allocation happens.
    if (capacity > g_code_array_capacity) {
      g_code_array = static_cast<CCode**>(
          MM_ReAlloc(g_code_array, uint64_t(capacity) * sizeof(CCode*)));
      g_code_array_capacity = capacity;
    }
  }
  // If the array is still null, nothing is appended and 0 is returned.
  if (g_code_array == nullptr) return 0;
  CCode* code = nullptr;
  // A null slot is still appended, so array indices keep matching entry numbers.
  if ((g_GameHeaderFlags.has_code_chunk || g_GameHeaderFlags.compiled_mode) && entry != -1) {
    code = new CCode(entry);
  }
  g_code_array[g_code_array_count] = code;
  return g_code_array_count++;
}

CCode* Code_GetByIndex(int32_t index) {
  return index >= 0 && index < g_code_array_count ? g_code_array[index] : nullptr;
}

void Code_Free() {
  // Deleting each object also unlinks it from the code list through the destructor.
  for (int32_t i = 0; i < g_code_array_count; ++i) delete g_code_array[i];
  MM_Free(g_code_array);
  g_code_array = nullptr;
  g_code_array_count = 0;
  g_code_array_capacity = 0;
}

void Code_SetExecutionEnabled(bool enabled) { g_execution_enabled = enabled; }
bool Code_IsExecutionEnabled() { return g_execution_enabled; }

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result) {
  if (!g_execution_enabled) return true;
  // Clears any pending error before the code runs.
  g_ErrorPending = false;
  if (code->kind == CODE_KIND_RUNNABLE) {
    if (code->compiled_entry != nullptr) {
      code->compiled_entry->function(self, other, *result, 0, nullptr);
    } else if (code->bytecode != nullptr && code->bytecode->size != 0) {
      // The profiler scope is tagged with the entry index and ends with this branch.
      ProfilerScope profiled(PROFILER_KIND_CODE, uint32_t(code->index));
      // The interpreter receives the caller's current arguments through g_CurrentArgCount and
      // g_CurrentArgs.
      VM_ExecuteCode(code, self, other, result, nullptr, g_CurrentArgCount, g_CurrentArgs,
                     nullptr);
    }
  } else if (code->kind == CODE_KIND_CONSTANT) {
    RValue_Copy(result, &code->constant_value);
  }
  // The result is always true. Any other kind writes nothing to result.
  return true;
}

bool Code_ExecuteChecked(CInstance* self, CInstance* other, CCode* code, RValue* result) {
  return Code_Execute(self, other, code, result);
}

bool Code_ExecuteOrErrorText(CInstance* self, CInstance* other, CCode* code, RValue* result) {
  return Code_Execute(self, other, code, result);
}
