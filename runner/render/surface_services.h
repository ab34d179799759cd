// What the back end asks of the surfaces, which live above it: the views
// install both entries (Views_InstallServices); null: nothing above.
#pragma once

struct SurfaceServices {
  // The surface table, whose textures the whole texture table's release
  // takes with it, empties.
  void (*forget_all)();
  // Frees every surface: at the display reset, when the device is made
  // again and at shutdown.
  void (*free_all)();
};
extern SurfaceServices g_SurfaceServices;
