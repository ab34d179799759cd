// The debug overlay as the back end calls it: when the display starts and
// around every scene (its release at display reset has nothing to do). The overlay lives above the back
// end and installs its entries at start-up; until then they do nothing.
#pragma once

struct OverlayServices {
  void (*init)();
  // At the start of every scene.
  void (*scene_begin)();
  // At the end of every scene, before the batch is flushed.
  void (*scene_end)();
};
extern OverlayServices g_OverlayServices;
