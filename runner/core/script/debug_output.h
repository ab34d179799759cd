// What the debug builtins do: a value's text written to the output console
// (and queued for the debugger link when the game allows it), and the
// keyword commands that switch runtime diagnostics.
#pragma once

struct RValue;

// Texts of up to 1024 bytes go out as one line; longer ones in pieces of
// 1023 bytes, the line break after the last.
void Debug_ShowMessageValue(const RValue* value);
// The first keyword the command begins with acts; anything else does
// nothing.
void Debug_RunCommand(const char* command);
void Debug_ShowOverlay(bool show);
