// Registers every builtin group in its fixed order while the first loading
// pass reads the header, writing each group's label to the start-up trace.
#pragma once

void InitVSLFunctions();

// Rows a test program adds to a group ("Sound..") after the group's own;
// null removes them, an unknown label does nothing.
void BuiltinGroup_SetRegistrar(const char* label, void (*registrars)());
