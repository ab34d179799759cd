// debug_get_callstack: the call records of compiled code as texts.
#include <cstdio>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/vm_debug_info.h"

namespace {

constexpr int32_t kDefaultDepth = 100;

// "name" for a record without line, else "name:line" with the line 1-based.
void RecordText(RValue* out, const CallTraceRecord* record) {
  const char* name = record->what != nullptr ? record->what : "";
  if (record->line < 0) {
    RValue_InitString(out, name);
    return;
  }
  size_t size = std::strlen(name) + 16;
  auto* text = static_cast<char*>(MM_AllocNoZero(size));
  std::snprintf(text, size, "%s:%d", name, record->line + 1);
  RValue_InitString(out, text);
  MM_Free(text);
}

}  // namespace

void F_DebugGetCallstack(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int32_t argc,
                         RValue* args) {
  int32_t max = argc > 0 ? Arg_GetInt32(args, 0) : kDefaultDepth;
  // A negative depth lists nothing rather than asking for a negative size.
  if (max < 0) max = 0;
  int32_t records = 0;
  for (const CallTraceRecord* r = g_CallTraceHead; r != nullptr && records < max; r = r->previous) {
    ++records;
  }
  RefDynamicArrayOfRValue* array = Array_New();
  // Zero bytes are the number 0: the closing element stays so.
  array->items = static_cast<RValue*>(MemoryManager::Alloc(uint64_t(records + 1) * sizeof(RValue),
                                                           "Files/Code/VM_Exec", 12378, true));
  array->length = records + 1;
  const CallTraceRecord* record = g_CallTraceHead;
  for (int32_t i = 0; i < records; ++i, record = record->previous) {
    RecordText(&array->items[i], record);
  }
  result.arr = array;
  result.flags = 0;
  result.kind = KIND_ARRAY;
}
