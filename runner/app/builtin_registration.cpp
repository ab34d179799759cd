// The builtin groups, and every family registrar in the one order of the
// builtin table: a row's index is the function number compiled code calls
// it by, so the order lives here and nowhere else. Families of one folder
// may register several tables of their own in turn; nothing outside this
// file calls a family of another folder. A group's label is written before
// its registrars run, also for the two groups that register no rows.
#include "runner/app/builtin_registration.h"

#include <array>
#include <cstring>

#include "runner/audio/builtins_audio.h"
#include "runner/base/console.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/script/builtins_math.h"
#include "runner/core/script/builtins_misc.h"
#include "runner/core/script/builtins_script.h"
#include "runner/core/script/builtins_variable.h"
#include "runner/core/script/js_builtins.h"
#include "runner/ds/builtins_ds.h"
#include "runner/ds/builtins_json.h"
#include "runner/graphics/drawing/builtins_draw.h"
#include "runner/graphics/drawing/builtins_motion_grid.h"
#include "runner/graphics/sprites/builtins_resource.h"
#include "runner/graphics/sprites/builtins_sprite_draw.h"
#include "runner/graphics/sprites/builtins_text.h"
#include "runner/input/devices/builtins_display.h"
#include "runner/input/devices/builtins_gamepad.h"
#include "runner/input/devices/builtins_interaction.h"
#include "runner/input/window/builtins_window.h"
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
#include "runner/services/achievements.h"
#include "runner/services/builtins_achievements.h"
#include "runner/services/builtins_device_mouse.h"
#include "runner/services/builtins_external.h"
#include "runner/services/builtins_other_platforms.h"
#include "runner/services/builtins_platform.h"
#include "runner/services/platform_state.h"
#include "runner/services/steam.h"
#include "runner/views/gif/gif_recording.h"
#include "runner/views/saves/game_save.h"
#include "runner/views/screen/builtins_camera.h"
#include "runner/views/screen/builtins_graphics.h"
#include "runner/views/screen/builtins_layer.h"
#include "runner/world/instances/builtins_assets.h"
#include "runner/world/instances/builtins_event.h"
#include "runner/world/instances/builtins_instance_families.h"
#include "runner/world/rooms/builtins_instance.h"
#include "runner/world/rooms/builtins_room.h"
#include "runner/world/rooms/room_commands.h"

namespace {

// Instances, collisions, motion, room control, geometry, then the
// motion-planning grids (they draw) and saving and loading the game.
void Function_Game_Register() {
  Function_Instance_Register();
  Function_Collision_Register();
  Function_CollisionShape_Register();
  Function_Motion_Register();
  Function_MotionPlan_Register();
  Function_RoomControl_Register();
  Function_Geometry_Register();
  MotionGrid_RegisterFunctions();
  GameSave_RegisterFunctions();
}

// Display and window, the screen reads, draw state, colours, shapes,
// primitives, texture queries, text, sprites, surfaces; the skeletons', the
// skeleton and vector drawing flags, then the cameras, whose rows take their
// place here like every other row rather than ahead of all groups.
void Graphics_RegisterFunctions() {
  Display_RegisterFunctions();
  Window_RegisterControlFunctions();
  Screen_RegisterFunctions();
  DrawState_RegisterColourFunctions();
  Colour_RegisterFunctions();
  Draw_RegisterShapeFunctions();
  Draw_RegisterCircleFunctions();
  Draw_RegisterPrimitiveFunctions();
  Texture_RegisterQueryFunctions();
  Text_RegisterFontFunctions();
  Text_RegisterSizeFunctions();
  Text_RegisterDrawFunctions();
  Draw_RegisterSpriteFunctions();
  Draw_RegisterCornerIdFunction();
  Surface_RegisterFunctions();
  Skeleton_RegisterFunctions();
  Draw_RegisterSkeletonFlagFunctions();
  Draw_RegisterVectorFunctions();
  Camera_RegisterFunctions();
}

// The open files of a previous start are forgotten first. The JSON rows
// live with the data structures.
void Function_File_Register() {
  FileTables_Clear();
  FileBin_Register();
  FileText_Register();
  FileOps_Register();
  FileNames_Register();
  IniBuiltins_Register();
  Http_Register();
  JsonBuiltins_Register();
  Zip_Register();
  Csv_Register();
}

// The texture groups', sequences' and curves' rows only in the newer
// runtime.
void Function_Resource_Register() {
  Function_Sprite_Register();
  if (g_GameHeaderFlags.newer_runtime) Function_TextureGroup_Register();
  Function_Font_Register();
  Function_Script_Register();
  Function_Path_Register();
  Function_TimeLine_Register();
  Function_Object_Register();
  Function_Room_Register();
  Function_Asset_Register();
  if (g_GameHeaderFlags.newer_runtime) Sequence_RegisterFunctions();
  Function_Tag_Register();
}

// The external-call rows register only while the Steam flag is clear.
void Function_Misc_Register() {
  Function_Event_Register();
  External_RegisterFunctions();
  Window_RegisterHandleFunctions();
  Function_Debug_Register();
  Function_Gif_Register();
  Function_Alarm_Register();
  Function_Variable_Register();
  Function_GC_Register();
  Window_RegisterClipboardFunctions();
  Function_Date_Register();
  GameSpeed_RegisterFunctions();
  External_RegisterOptionFunctions();
}

// The secure map rows read and write files and buffers, which sit above the
// data structures: they take their place after the map rows.
void RegisterDsGroup() {
  Function_Data_Structures_Register();
  DsMapSecure_Register();
  DsPriority_RegisterBuiltins();
  DsGrid_RegisterBuiltins();
}

// The buffer rows (with those reading vertex buffers), then the vertex
// buffers'.
void RegisterBuffersGroup() {
  Buffer_Manager_Register();
  Vertex_RegisterBufferRows();
  Buffer_RegisterCompressionFunctions();
  Vertex_RegisterBuiltins();
}

// The shader and vertex-format rows, then the platform's.
void RegisterShadersGroup() {
  Shader_RegisterBuiltins();
  VertexFormat_RegisterBuiltins();
  InitSteamFunctions();
  InitPushFunctions();
}

// The platform's locks and achievement state come first; the language rows
// end it.
void InitVaelFunctions() {
  Platform_CreateMutexes();
  Achievement_CreateMutex();
  AchievementCache_Load();
  Achievement_InitPlatform();
  Platform_RegisterQueryFunctions();
  Platform_RegisterTextFunctions();
  Platform_RegisterAchievementFunctions();
  Platform_RegisterDeviceMouseFunctions();
  Platform_RegisterOtherPlatformFunctions();
  JS_RegisterLanguageBuiltins();
}

// The platform and language rows, the Windows 8 and UWP rows, then the layer
// rows, the sequence elements' among them.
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

struct BuiltinGroup {
  const char* label;
  void (*registrars)();
};

// "HighScore.." registers no rows: its turn loads the legacy best-times
// table that the highscore rows of "Interaction.." read and write.
// "Action.." has no rows.
constexpr std::array<BuiltinGroup, 19> kGroups = {{
    {"HighScore..", HighScore_Load},
    {"Game..", Function_Game_Register},
    {"Math..", Function_Math_Register},
    {"Graphic..", Graphics_RegisterFunctions},
    {"Action..", nullptr},
    {"File..", Function_File_Register},
    {"Resource..", Function_Resource_Register},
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
