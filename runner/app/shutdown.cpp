// Shutdown, in the order the modules depend on each other: the code and
// object tables before the game data they point into, the graphics and
// the window, then the buffers (after everything that holds buffer
// indices), before the collector's last collection.
#include "runner/app/shutdown.h"

#include "platform/joystick/legacy_joystick.h"
#include "platform/window/window.h"
#include "runner/app/command_line.h"
#include "runner/audio/audio_main.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/profiler.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/code_constant.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/structs/js_exception.h"
#include "runner/data/data_file.h"
#include "runner/ds/ds_entry.h"
#include "runner/graphics/sprites/background_table.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/graphics/sprites/text.h"
#include "runner/input/devices/gestures.h"
#include "runner/input/devices/input_state.h"
#include "runner/io/allowed_paths.h"
#include "runner/io/buffer.h"
#include "runner/io/builtins_file.h"
#include "runner/io/builtins_network.h"
#include "runner/io/high_score.h"
#include "runner/io/kept_saves.h"
#include "runner/io/request_context.h"
#include "runner/io/save_area.h"
#include "runner/particles/particle_system.h"
#include "runner/physics/physics_fixture.h"
#include "runner/physics/physics_joint.h"
#include "runner/physics/physics_shape_checks.h"
#include "runner/render/display.h"
#include "runner/render/native_shader.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_buffer.h"
#include "runner/render/vertex_format.h"
#include "runner/services/achievements.h"
#include "runner/services/dll_calls.h"
#include "runner/services/push_notifications.h"
#include "runner/services/steam.h"
#include "runner/views/gif/gif_recording.h"
#include "runner/views/saves/game_save.h"
#include "runner/world/instances/collision_events.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance_snapshots.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/motion_grid.h"
#include "runner/world/instances/object_lists.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/timeline_table.h"
#include "runner/world/rooms/layer_draw_depth.h"
#include "runner/world/rooms/layer_services.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/room_table.h"
#include "runner/world/rooms/run_globals.h"

void Shutdown_FreeAll() {
  try {
    Gesture_Shutdown();
    AchievementCache_Flush();
    Network_FreeAll();
    Steam_Shutdown();
    // Files still open are written back while the save area is known.
    Function_File_Free();
    // The game's last chance for the saves that failed while it ran.
    KeptSaves_RetryAll();
    HighScore_Save();
    LoadSave_FreeAllowedPaths();
    Code_Function_Free();
    // Systems leave the current room's layers before the rooms go.
    Particle_FreeAll();
    LoadGame_Reset();
    Gif_FreeAll();
    MotionGrid_FreeAll();
    Room_Free();
    Instance_FreeAll();
    FixtureRegistry_FreeAll();
    JointRegistry_FreeAll();
    PhysicsWorld_RemoveAssertHook();
    // It leaves its class's lists while the classes exist.
    LayerScript_ForgetInstance();
    CollisionTree_Free();
    InstanceSnapshots_Reset();
    CollisionEvents_Free();
    Run_FreeCarryList();
    ObjectLists_Free();
    Object_Free();
    Push_FreeAll();
    g_LayerServices.free_sequences();
    TimeLine_FreeAll();
    Code_Free();
    Variable_BuiltIn_Clear();
    Variable_BuiltIn_FreeWorkingDirectory();
    Code_Constant_Free();
    // Sprites, textures and sounds use the game data's blocks in place:
    // they go first.
    Audio_Shutdown();
    Sprite_Free();
    GR_Text_Shutdown();
    Font_Free();
    Background_Free();
    GR_Texture_FreeAll();
    FreeGameData();
    // The extensions went with the game data: their libraries go now.
    DLLTable_SetLength(0);
    NativeShader_FreeAll();
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    Profiler_Free();
    GR_D3D_Release();
    LegacyJoystick_Shutdown();
    IO_Shutdown();
    Window_Destroy();
    // Waiting requests go with their maps before the structures themselves.
    HttpRequests_FreeAll();
    DS_FreeAll();
    Buffer_FreeAll();
    GC_ShutdownHook();
    GC_Shutdown();
    GC_Collect();
    GC_ResetGenerations();
  } catch (KKVSLException& e) {
    VM_HandleUncaughtException(&e.value);
  }
}

void StartUp_ResetRunGlobals() {
  RunGlobals_Free();
  MM_Free(g_CommandLine.game_file);
  g_CommandLine.game_file = nullptr;
  DataFile_SetGamePath(nullptr);
  SaveArea_Reset();
  FrameState_Reset();
  Console_SetNewerRuntimeMode(false);
  GC_Collect();
  KKObjectBase_FreePools();
}
