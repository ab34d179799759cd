// The frame state of one compiled script function: its call-trace record,
// the copy-on-write owner and its entry on the collector's owner stack, set
// on entry and put back on every exit, a script exception included.
#pragma once

#include <cstdint>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/runtime_error.h"

class CInstance;

class CompiledCallScope {
 public:
  CompiledCallScope(const char* name, CInstance* self, int32_t line = 0)
      : record_{g_CallTraceHead, name, line}, saved_owner_(CurrentArrayOwner) {
    g_CallTraceHead = &record_;
    CurrentArrayOwner = self;
    // The object base sits at the start of every self.
    GCOwner_Push(reinterpret_cast<KKObjectBase*>(self));
  }
  ~CompiledCallScope() {
    GCOwner_PopOne();
    ArrayOwner_Restore(saved_owner_);
    CallTrace_Restore(record_.previous);
  }
  CompiledCallScope(const CompiledCallScope&) = delete;
  CompiledCallScope& operator=(const CompiledCallScope&) = delete;

  // Compiled code keeps the record's line current as it runs.
  void SetLine(int32_t line) { record_.line = line; }

 private:
  CallTraceRecord record_;
  void* saved_owner_;
};
