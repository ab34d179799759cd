// Raising the struct runtime's script errors from native code, throwing a
// script value, and the flag that tells native callers a thrown script value
// is on its way to a handler.
#pragma once

#include "runner/core/foundation/rvalue.h"

// Set while a thrown script value travels to its handler; native code that
// sees it after a call returns at once, passing status 2 on.
extern bool g_ExceptionUnwinding;

// Throws a copy of the value as a script exception (the script `throw` of
// compiled code): strings and arrays take a reference, an object is recorded
// against the top of the collector's owner stack.
[[noreturn]] void JS_ThrowValue(const RValue* value);

// Raise an error object of the type with the message. Without the object
// runtime a TypeError is a plain runtime error instead, which returns while
// errors are suppressed; the calling native code then returns at once
// without further effects.
void JS_ThrowRangeError(const char* message);
void JS_ThrowReferenceError(const char* message);
void JS_ThrowSyntaxError(const char* message);
void JS_ThrowTypeError(const char* message);
