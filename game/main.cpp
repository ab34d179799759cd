// The game's program: the runner with the compiled game linked in. The
// services of the layers above the world are installed here, where every
// layer is in reach; the entry installs those of the layers below.
#include "game/compiled_code.h"
#include "runner/audio/audio_install.h"
#include "runner/data/link_record.h"
#include "runner/drawing/draw_state.h"
#include "runner/input/input_install.h"
#include "runner/rooms/entry.h"
#include "runner/sequences/sequences_install.h"
#include "runner/services/extension.h"
#include "runner/services/services_install.h"
#include "runner/sprites/background_table.h"
#include "runner/sprites/builtins_resource.h"
#include "runner/sprites/font_table.h"
#include "runner/sprites/sprite_table.h"
#include "runner/sprites/texture_group.h"
#include "runner/views/views_install.h"

int main(int argc, char** argv) {
  LinkRecord_SetLinkFunction(LinkCompiledCode);
  Extension_InstallServices();
  Services_InstallServices();
  Audio_InstallServices();
  Sequences_InstallServices();
  Sprites_InstallServices();
  Fonts_InstallServices();
  Backgrounds_InstallServices();
  Resource_InstallServices();
  TextureGroups_InstallServices();
  Draw_InitCirclePrecision();
  Input_InstallServices();
  Views_InstallServices();
  return WinMain(argc, argv);
}
