// The state that moves control from a throw to its handler in interpreted
// code. The exception runtime sets it when it picks a handler; the
// interpreter's loops read it after every instruction and resume there.
// The flag is g_ExceptionUnwinding, which native callers of functions test
// as well.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"
#include "runner/core/structs/js_errors.h"

struct VMContext;

// The pending thrown value; holds its references until the resume moves it
// onto the stack (it is then the number 0 with flag word 0).
extern RValue g_ThrownValue;
// The activation whose frame holds the handler.
extern VMContext* g_UnwindTarget;
// Where the target's stack pointer continues (the thrown value goes just
// below it).
extern uint8_t* g_UnwindStackPosition;
// The argument state of the protected region, made current at the resume.
extern int32_t g_UnwindArgCount;
extern RValue* g_UnwindArgs;
