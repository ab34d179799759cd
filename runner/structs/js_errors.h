// Raising the struct runtime's script errors from native code, and the flag
// that tells native callers a thrown script value is on its way to a handler.
#pragma once

// Set while a thrown script value travels to its handler; native code that
// sees it after a call returns at once, passing status 2 on.
extern bool g_ExceptionUnwinding;

// Raises a TypeError with the message; the calling native code returns at
// once afterwards without further effects.
void JS_ThrowTypeError(const char* message);
