// The builtin groups. A group's label is written before its registrars run,
// also for a group none of whose families is part of the runner yet.
#include "runner/app/builtin_registration.h"

#include <array>
#include <cstring>

#include "runner/audio/builtins_audio.h"
#include "runner/base/console.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/script/builtins_math.h"
#include "runner/core/script/builtins_misc.h"
#include "runner/ds/builtins_ds.h"
#include "runner/graphics/drawing/builtins_draw.h"
#include "runner/graphics/drawing/builtins_motion_grid.h"
#include "runner/graphics/sprites/builtins_resource.h"
#include "runner/input/devices/builtins_gamepad.h"
#include "runner/input/devices/builtins_interaction.h"
#include "runner/io/buffer.h"
#include "runner/io/builtins_file.h"
#include "runner/io/builtins_network.h"
#include "runner/io/ds_map_secure.h"
#include "runner/io/high_score.h"
#include "runner/particles/builtins_particle.h"
#include "runner/physics/builtins_physics.h"
#include "runner/render/builtins_3d.h"
#include "runner/render/shader_table.h"
#include "runner/render/vertex_buffer.h"
#include "runner/render/vertex_format.h"
#include "runner/sequences/skeletons/builtins_skeleton.h"
#include "runner/sequences/tracks/builtins_layer_sequence.h"
#include "runner/sequences/tracks/builtins_sequence.h"
#include "runner/services/builtins_other_platforms.h"
#include "runner/services/builtins_platform.h"
#include "runner/services/steam.h"
#include "runner/views/saves/game_save.h"
#include "runner/views/screen/builtins_camera.h"
#include "runner/views/screen/builtins_graphics.h"
#include "runner/views/screen/builtins_layer.h"
#include "runner/world/rooms/builtins_game.h"

namespace {

// The graphics rows up to the surfaces, the skeletons', the rest of the
// drawing rows, then the camera rows.
void RegisterGraphicGroup() {
  Graphics_RegisterFunctions();
  Skeleton_RegisterFunctions();
  Draw_RegisterSkeletonFlagFunctions();
  Draw_RegisterVectorFunctions();
  Camera_RegisterFunctions();
}

// InitVaelFunctions ends with the language rows; the Windows 8 and UWP rows,
// then the layer rows follow, the sequence elements' among them.
void RegisterVaelGroup() {
  InitVaelFunctions();
  InitWin8Functions();
  Layer_RegisterFunctions();
  LayerBackground_RegisterFunctions();
  LayerSprite_RegisterFunctions();
  LayerSequence_RegisterFunctions();
  LayerTile_RegisterFunctions();
  Tilemap_RegisterFunctions();
  Tileset_RegisterFunctions();
}

// The resource rows, the sequences' and curves' (newer runtime only) among
// them.
void RegisterResourceGroup() {
  Function_Resource_Register();
  if (g_GameHeaderFlags.newer_runtime) Sequence_RegisterFunctions();
  Function_Tag_Register();
}

// The shader and vertex-format rows, then the platform's.
void RegisterShadersGroup() {
  Shader_RegisterBuiltins();
  VertexFormat_RegisterBuiltins();
  InitSteamFunctions();
  InitPushFunctions();
}

// The buffer rows (with those reading vertex buffers), then the vertex
// buffers'.
void RegisterBuffersGroup() {
  Buffer_Manager_Register();
  Vertex_RegisterBufferRows();
  Buffer_RegisterCompressionFunctions();
  Vertex_RegisterBuiltins();
}

// The secure map rows read and write files and buffers, which sit above the
// data structures: they take their place after the map rows.
void RegisterDsGroup() {
  Function_Data_Structures_Register();
  DsMapSecure_Register();
  DsPriority_RegisterBuiltins();
  DsGrid_RegisterBuiltins();
}

// The game rows, then those that sit above them: the motion-planning
// grids (they draw), saving and loading the game.
void RegisterGameGroup() {
  Function_Game_Register();
  MotionGrid_RegisterFunctions();
  GameSave_RegisterFunctions();
}

struct BuiltinGroup {
  const char* label;
  void (*registrars)();
};

constexpr std::array<BuiltinGroup, 19> kGroups = {{
    {"HighScore..", HighScore_Load},
    {"Game..", RegisterGameGroup},
    {"Math..", Function_Math_Register},
    {"Graphic..", RegisterGraphicGroup},
    {"Action..", nullptr},
    {"File..", Function_File_Register},
    {"Resource..", RegisterResourceGroup},
    {"Interaction..", Interaction_RegisterFunctions},
    {"3D..", GPUBuiltins_Register},
    {"Particle..", Function_Particle_Register},
    {"Misc..", Function_Misc_Register},
    {"DS..", RegisterDsGroup},
    {"Sound..", Audio_Register},
    {"Physics..", Function_Physics_Register},
    {"Gamepad..", Gamepad_Init},
    {"Buffers..", RegisterBuffersGroup},
    {"Networking..", Network_Register},
    {"Shaders..", RegisterShadersGroup},
    {"Vael..", RegisterVaelGroup},
}};

// The rows test programs add after a group's own.
std::array<void (*)(), kGroups.size()> g_added = {};

}  // namespace

void BuiltinGroup_SetRegistrar(const char* label, void (*registrars)()) {
  for (size_t i = 0; i < kGroups.size(); ++i) {
    if (std::strcmp(kGroups[i].label, label) == 0) g_added[i] = registrars;
  }
}

void InitVSLFunctions() {
  for (size_t i = 0; i < kGroups.size(); ++i) {
    SilentConsole->Output("%s", kGroups[i].label);
    if (kGroups[i].registrars != nullptr) kGroups[i].registrars();
    if (g_added[i] != nullptr) g_added[i]();
  }
  SilentConsole->Output("Fini\n");
}
