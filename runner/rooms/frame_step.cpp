// The frame step: the draw pass clears the frame to the window colour, then
// the collector takes its step.
#include "runner/rooms/frame_step.h"

#include "runner/data/options.h"
#include "runner/foundation/gc.h"
#include "runner/rooms/graphics_device.h"
#include "runner/rooms/run_globals.h"

void Run_Frame() {
  if (g_RunGlobals.draw_events_enabled) {
    Draw_Clear(0xFF000000u | (uint32_t(g_GameOptions.window_colour) & 0xFFFFFFu));
  }
  GC_CollectGenerations(-1);
}
