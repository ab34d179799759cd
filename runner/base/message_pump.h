// The main thread's window-message pump as the runtime sees it: long
// script loops and the precise sleep run a pass so that the window stays
// responsive. The window layer's pump is installed at start-up; until it
// is, a pass does nothing.
#pragma once

using MessagePumpHook = void (*)();
extern MessagePumpHook g_MessagePump;

// One pass of the installed pump.
void ProcessMessages();
