// The platform services over the display and the graphics device: the
// adapter's description, the screen's DPI and the back buffer's size.
#pragma once

#include <cstdint>

// A new ds_map of the adapter's "video_adapter_*" and "video_d3d11_*" keys
// (the device's objects stay with it: their pointers are 0); its index.
int32_t Platform_GetOSInfo();
// The screen's dots per inch; 96 when the display reports none.
float Platform_GetDisplayDpiX();
float Platform_GetDisplayDpiY();
// The game window's back buffer.
double Platform_GetBrowserWidth();
double Platform_GetBrowserHeight();
