#include "runner/app/app_install.h"

#include "runner/app/startup.h"
#include "runner/audio/audio_install.h"
#include "runner/drawing/draw_state.h"
#include "runner/input/input_install.h"
#include "runner/particles/particles_install.h"
#include "runner/physics/physics_world.h"
#include "runner/sequences/sequences_install.h"
#include "runner/services/extension.h"
#include "runner/services/services_install.h"
#include "runner/sprites/background_table.h"
#include "runner/sprites/builtins_resource.h"
#include "runner/sprites/font_table.h"
#include "runner/sprites/sprite_table.h"
#include "runner/sprites/texture_group.h"
#include "runner/views/views_install.h"

void App_InstallServices() {
  // The core, the world, the back end (whose textures the texture groups'
  // chunk row remaps after) and the shell's own entries.
  StartUp_InstallServices();
  Extension_InstallServices();
  Audio_InstallServices();
  Sequences_InstallServices();
  Sprites_InstallServices();
  Fonts_InstallServices();
  Backgrounds_InstallServices();
  Resource_InstallServices();
  TextureGroups_InstallServices();
  Draw_InitCirclePrecision();
  Input_InstallServices();
  Particles_InstallServices();
  Physics_InstallServices();
  Views_InstallServices();
  Services_InstallServices();
}
