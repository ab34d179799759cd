// The main thread's window-message pump as the interpreter sees it: long
// script loops call ProcessMessages so the window stays responsive. The
// window layer installs the pump; until it does, a pass does nothing.
#pragma once

using MessagePumpHook = void (*)();

// One pass of the installed pump.
void ProcessMessages();
// Null removes the pump.
void ProcessMessages_SetHook(MessagePumpHook hook);
