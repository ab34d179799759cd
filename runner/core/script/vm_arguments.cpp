// The current argument array and count.
#include "runner/core/script/vm_arguments.h"

RValue* g_CurrentArgs = nullptr;
int32_t g_CurrentArgCount = 0;
