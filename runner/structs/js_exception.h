// Script exceptions: the struct that runtime errors throw.
#pragma once

#include <cstdint>

#include "runner/foundation/rvalue.h"

// out becomes a new exception struct with members message, longMessage,
// script, line and stacktrace (an array of the call-stack texts).
void VM_CreateExceptionStruct(RValue* out, const char* message, const char* long_message,
                              const char* script, int32_t line, const char* const* stack,
                              int32_t count);
