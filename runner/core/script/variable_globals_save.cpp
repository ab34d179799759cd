// The global variables in saved games: the game's global variables (ids
// 100000 up to the global-variable count) as serialised values, then the
// global-variable marks as s32 values.
#include <algorithm>
#include <cstring>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/variable_access.h"
#include "runner/core/script/variable_member.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"


namespace {

void WriteS32(IBuffer* buffer, int32_t n) {
  RValue v;
  RValue_SetReal(&v, double(n));
  buffer->Write(BUFFER_S32, &v);
}

// False when the buffer has nothing more to give.
bool ReadS32(IBuffer* buffer, int32_t* n) {
  RValue v;
  RValue_SetUndefined(&v);
  bool read = buffer->Read(BUFFER_S32, &v) == 0;
  if (read) *n = RValue_ToInt32(&v);
  RValue_Free(&v);
  return read;
}

int32_t GlobalCount() { return std::max(g_GlobalVariableCount, 0); }

}  // namespace

void Variable_WriteGlobals(IBuffer* buffer) {
  KKObjectBase* global = g_JSGlobalObject;
  int32_t count = GlobalCount();
  WriteS32(buffer, count);
  RValue unset;
  VariableValue_SetUnset(&unset);
  for (int32_t i = 0; i < count; ++i) {
    const RValue* member =
        global != nullptr ? global->FindSlot(VARIABLE_ID_INSTANCE_BASE + i) : nullptr;
    RValue_WriteToBuffer(member != nullptr ? member : &unset, buffer);
  }
  int32_t marks = g_GlobalVariableMarks != nullptr ? g_GlobalVariableMarkCount : 0;
  WriteS32(buffer, marks);
  for (int32_t i = 0; i < marks; ++i) WriteS32(buffer, g_GlobalVariableMarks[i]);
}

void Variable_ReadGlobals(IBuffer* buffer) {
  int32_t stored = 0;
  if (!ReadS32(buffer, &stored)) return;
  int32_t count = GlobalCount();
  if (stored != count) VM_ReportError("Save game format has changed");

  KKObjectBase* global = g_JSGlobalObject;
  for (int32_t i = 0; i < count; ++i) {
    if (global == nullptr) {
      RValue discarded;
      RValue_SetUndefined(&discarded);
      RValue_ReadFromBuffer(&discarded, buffer);
      RValue_Free(&discarded);
      continue;
    }
    GCOwnerScope owner(global);
    RValue* member = global->GetOrCreateSlot(VARIABLE_ID_INSTANCE_BASE + i);
    bool was_unset = RValue_Kind(member) == KIND_UNSET;
    uint32_t flags = member->flags;
    RValue_ReadFromBuffer(member, buffer);
    member->flags = was_unset ? uint32_t(JS_PROPERTY_DEFAULT) : flags;
  }

  // The stored count is not trusted: the marks keep their full size, marks
  // beyond it are read and dropped, and a short buffer ends the list.
  int32_t marks = 0;
  if (!ReadS32(buffer, &marks)) return;
  if (g_GlobalVariableMarks == nullptr) Variable_InitGlobalMarks();
  std::memset(g_GlobalVariableMarks, 0, size_t(g_GlobalVariableMarkCount));
  for (int32_t i = 0; i < marks; ++i) {
    int32_t mark = 0;
    if (!ReadS32(buffer, &mark)) break;
    if (i < g_GlobalVariableMarkCount) g_GlobalVariableMarks[i] = mark != 0 ? 1 : 0;
  }
}
