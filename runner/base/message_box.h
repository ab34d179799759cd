// Modal message boxes for the runtime's fatal and start-up messages. The
// window layer's box is installed at start-up (it shows nothing under
// "-headless"); until then, and where it cannot show one, nothing is shown
// and the callers' console lines are the only trace.
#pragma once

#include <cstdint>

// The box's result; 0 when none was shown.
using MessageBoxHook = int32_t (*)(const char* text, const char* caption);
extern MessageBoxHook g_MessageBox;

// A modal box with the UTF-8 text; a null caption stands for the window's.
int32_t MessageBox_Show(const char* text, const char* caption);
// A modal, topmost box with the UTF-8 text under the window's caption; the
// box's result, 0 when none was shown.
int32_t Support_ShowMessageBox(const char* text);
