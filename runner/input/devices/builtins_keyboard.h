// The keyboard and mouse builtins.
#pragma once

// Written by device_mouse_dbclick_enable; nothing reads it here.
extern bool g_MouseDoubleClickEnabled;

// The rows in their order, the on-screen keyboard's only in the newer
// runtime.
void Keyboard_RegisterFunctions();
