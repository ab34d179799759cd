// The debug overlay as the back end calls it: when the display starts,
// around every scene and when the display shuts down. The overlay lives
// above the back end and installs its entries at start-up; until then they
// do nothing.
#pragma once

struct OverlayServices {
  void (*init)();
  // At the start of every scene.
  void (*scene_begin)();
  // At the end of every scene, before the batch is flushed.
  void (*scene_end)();
  // When the display shuts down, its textures' objects with it.
  void (*release)();
};
extern OverlayServices g_OverlayServices;
