// The window and clipboard rows of the miscellaneous group: window_handle,
// window_device and the clipboard builtins.
#pragma once

void Window_RegisterHandleFunctions();
void Window_RegisterClipboardFunctions();
