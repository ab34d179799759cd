// The defaults of the draw pass's data.
#include "runner/input/devices/view_services.h"

#include "runner/base/hook_tables.h"
#include "runner/render/display.h"

namespace {

// Keep-aspect is false here, so ReadSurface never letterboxes while these defaults are installed.
void BackBufferSurface(int32_t* width, int32_t* height, bool* keep_aspect, bool* enabled) {
  *width = g_D3DDisplay.back_buffer_width;
  *height = g_D3DDisplay.back_buffer_height;
  *keep_aspect = false;
  *enabled = true;
}

void Nothing() {}

void Unscaled(float* sx, float* sy) {
  *sx = 1.0f;
  *sy = 1.0f;
}

bool NoCamera(int32_t, float*) { return false; }

void SameAsWindow(float x, float y, float* gui_x, float* gui_y) {
  *gui_x = x;
  *gui_y = y;
}

// Initializers are positional: they must follow the member order of ViewServices. The name list
// below must follow that same order.
constexpr ViewServices kDefaults = {BackBufferSurface, Nothing, Unscaled, NoCamera, NoCamera,
                                    SameAsWindow};

}  // namespace

ViewServices g_ViewServices = kDefaults;
const HookTable kViewServicesHooks("g_ViewServices", g_ViewServices, kDefaults,
                                   {"application_surface", "enable_application_surface",
                                    "port_scale", "camera_inverse_view_projection",
                                    "camera_view_projection", "window_to_gui"});

// Drops every installed function, not just some of them.
void ViewServices_Reset() { g_ViewServices = kDefaults; }
