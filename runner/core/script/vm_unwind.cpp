// The unwinding state of interpreted code.
#include "runner/core/script/vm_unwind.h"

RValue g_ThrownValue = {};
VMContext* g_UnwindTarget = nullptr;
uint8_t* g_UnwindStackPosition = nullptr;
int32_t g_UnwindArgCount = 0;
RValue* g_UnwindArgs = nullptr;
