/*
 * Answers platform queries from the display state. The OS-info call builds a ds_map under the
 * data-structure lock, with the adapter's description and zeros for every other key. The DPI calls
 * ask the window layer and fall back to 96. The browser size is the back buffer's size.
 */
#include "runner/input/window/os_services.h"

#include <initializer_list>

#include "platform/window/display_dpi.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_lock.h"
#include "runner/render/display.h"

namespace {

constexpr float kDefaultDpi = 96;

float Dpi(bool vertical) {
  float x = 0;
  float y = 0;
  // A failed query, or a zero or negative value on either axis, gives 96 for both axes, not only
  // for the bad one.
  if (!PlatWindow_GetDisplayDpi(&x, &y) || x <= 0 || y <= 0) return kDefaultDpi;
  return vertical ? y : x;
}

}  // namespace

int32_t Platform_GetOSInfo() {
  // The lock is held for the whole build, so the map is created and filled as one step.
  DsLock lock;
  const int32_t map = DsMap_Create();
  const GpuAdapterDesc& adapter = g_D3DDisplay.adapter;
  DsMap_AddString(map, "video_adapter_description", adapter.description);
  // Only the description is real; every key listed here is added with the value 0.
  for (const char* key :
       {"video_adapter_vendorid", "video_adapter_deviceid", "video_adapter_subsysid",
        "video_adapter_revision", "video_adapter_dedicatedvideomemory",
        "video_adapter_dedicatedsystemmemory", "video_adapter_sharedsystemmemory",
        "video_d3d11_device", "video_d3d11_context", "video_d3d11_swapchain"}) {
    DsMap_AddReal(map, key, 0);
  }
  return map;
}

float Platform_GetDisplayDpiX() { return Dpi(false); }
float Platform_GetDisplayDpiY() { return Dpi(true); }

double Platform_GetBrowserWidth() { return g_D3DDisplay.back_buffer_width; }
double Platform_GetBrowserHeight() { return g_D3DDisplay.back_buffer_height; }
