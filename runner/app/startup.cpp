// The start-up sequence.
#include "runner/app/startup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dialog/dialog.h"
#include "platform/window/window.h"
#include "platform/window/window_message_box.h"
#include "runner/app/builtin_registration.h"
#include "runner/app/command_line.h"
#include "runner/app/entry.h"
#include "runner/app/main_loop.h"
#include "runner/app/main_window.h"
#include "runner/app/splash.h"
#include "runner/audio/builtins_audio.h"
#include "runner/base/console.h"
#include "runner/base/crc32.h"
#include "runner/base/memory_manager.h"
#include "runner/base/message_box.h"
#include "runner/base/message_pump.h"
#include "runner/base/temp_directory.h"
#include "runner/base/thread.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/code_constant.h"
#include "runner/core/script/vm_services.h"
#include "runner/core/structs/js_exception.h"
#include "runner/core/structs/js_services.h"
#include "runner/data/audio_services.h"
#include "runner/data/chunk_walk.h"
#include "runner/data/data_file.h"
#include "runner/data/game_header.h"
#include "runner/data/options.h"
#include "runner/debugger/debug_breakpoints.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_overlay.h"
#include "runner/debugger/profiler_dump.h"
#include "runner/graphics/sprites/background_table.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/input/devices/input_record.h"
#include "runner/input/window/display_install.h"
#include "runner/io/high_score.h"
#include "runner/io/load_save.h"
#include "runner/io/parameter_services.h"
#include "runner/io/socket.h"
#include "runner/particles/particle_draw.h"
#include "runner/particles/particle_system.h"
#include "runner/physics/physics_shape_checks.h"
#include "runner/render/builtin_images.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/data_textures.h"
#include "runner/render/display.h"
#include "runner/render/display_services.h"
#include "runner/render/draw_states.h"
#include "runner/render/frame.h"
#include "runner/services/builtins_platform.h"
#include "runner/services/dll_calls.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance_targets.h"
#include "runner/world/instances/joystick_events.h"
#include "runner/world/instances/room_ids.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/room_table.h"
#include "runner/world/rooms/run_globals.h"
#include "runner/world/rooms/run_state.h"
#include "runner/world/rooms/variables_game.h"

namespace {

constexpr int32_t kSplashFrames = 5;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// A runtime error can only be thrown on the main thread, where script code
// runs; another thread's failure is written out.
void ReportMemoryFailure(const char* text, bool) {
  if (Thread_IsMainThread()) {
    VM_ReportErrorText(text);
  } else {
    OutputConsole->Output("%s", text);
  }
}

// Under "-headless" no box is shown: the callers' console lines remain.
int32_t ShowBox(const char* text, const char* caption) {
  if (g_CommandLine.headless) return 0;
  GR_D3D_PreModalDialogHook();
  return Window_ShowMessageBox(text, caption) ? 1 : 0;
}

// The back end's boxes: where none can be shown the text goes to the
// output console, as without a display.
int32_t ShowDisplayBox(const char* text) {
  if (ShowBox(text, nullptr) != 0) return 1;
  const size_t length = std::strlen(text);
  OutputConsole->Output(length > 0 && text[length - 1] == '\n' ? "%s" : "%s\n", text);
  return 1;
}

void EndGameAtFrameEnd() {
  PendingRoom = ROOM_CHANGE_QUIT;
  Window_PostQuit();
}

bool ErrorToOutput(const char* text, bool) {
  OutputConsole->Output("%s\n", text);
  return true;
}

// The display's boxes, except under "-headless", where errors only reach
// the output; otherwise the error dialog is the one the input layer
// installed.
void InstallDialogs(bool headless) {
  if (!headless) g_DisplayServices.message_box = ShowDisplayBox;
  if (headless) g_ErrorServices.show_dialog = ErrorToOutput;
  // Headless runs never wait for a player: every dialog counts as cancelled.
  if (headless) PlatDialog_SetBackend(PlatDialog_None());
}

bool Fail(const char* message) {
  OutputConsole->Output("%s\n", message);
  Support_ShowMessageBox(message);
  return false;
}

// A header chunk (of any version) with contents: a file without one holds
// no game, and would only open an empty window that runs for ever.
bool HasGameHeader() {
  const DataImage data{g_LoadedGameData.image, uint64_t(std::max(g_LoadedGameData.size, 0))};
  ChunkWalk walk(data);
  ChunkHeader chunk;
  while (walk.Next(&chunk)) {
    if (chunk.length > 0 &&
        (Chunk_Is(chunk, "GEN8") || Chunk_Is(chunk, "GEN7") || Chunk_Is(chunk, "GENL"))) {
      return true;
    }
  }
  return false;
}

bool RunSequence() {
  SilentConsole->Output("Create Error Form\n");
  MemoryManager_Start();
  MemoryManagerMutex();
  if (!RareraLoadGame()) return false;
  SilentConsole->Output("Get Resolution\n");
  if (!ReadGameHeader(g_LoadedGameData.image, g_LoadedGameData.size)) {
    return Fail("Failed to read the game header");
  }
  if (!HasGameHeader()) {
    return Fail("The game file holds no header chunk (GEN8): there is no game in it");
  }
  SilentConsole->Output("Create Window\n");
  CreateMainWindow(g_GameHeader.window_width, g_GameHeader.window_height);
  SilentConsole->Output("Init Graphics\n");
  // Without a device nothing the game does could be seen: the start ends
  // here with the reason (exit code 1) instead of running blind.
  if (!InitGraphicsResources()) {
    return Fail(g_D3DDisplay.device == nullptr
                    ? "Failed to start the graphics: no graphics device could be made (OpenGL "
                      "3.3, on the window or off-screen)"
                    : "Failed to start the graphics");
  }
  SilentConsole->Output("IO Init\n");
  IO_OpenInputFile(g_CommandLine.record_input, g_CommandLine.playback_input,
                   g_CommandLine.input_file);
  SilentConsole->Output("Process Messages\n");
  ProcessMessages();
  SilentConsole->Output("Splash!\n");
  StartUp_ShowSplash();
  SilentConsole->Output("Start Frame\n");
  GR_D3D_BeginFrame();
  SilentConsole->Output("Part Create Textures\n");
  Particle_CreateShapeTextures();
  SilentConsole->Output("Debug Init Remote Interface\n");
  Debug_InitRemoteInterface();
  SilentConsole->Output("VM Init\n");
  Debug_InitBreakpoints();
  SilentConsole->Output("Create Load Form\n");
  SilentConsole->Output("Do The Work\n");
  return StartUp_DoTheWork();
}

}  // namespace

void StartUp_InstallServices() {
  JS_InstallServices();
  VM_InstallServices();
  Instances_InstallServices();
  Rooms_InstallServices();
  Render_InstallServices();
  DebugOverlay_InstallServices();
  StartUp_InstallDisplayServices();
  GR_D3D_SetBuiltinTextureTable(g_BuiltinImageTable, g_BuiltinImageTableSize);
  g_ErrorServices.end_game = EndGameAtFrameEnd;
  g_MessagePump = Run_PumpMessages;
  g_BuiltinRegistrar = InitVSLFunctions;
  g_MessageBox = ShowBox;
  // In from here on, with the other hooks that the check at the end of
  // App_InstallServices sees, rather than from the start of the subsystems.
  g_MemoryFailureCallback = ReportMemoryFailure;
  g_ParameterServices = {CommandLine_ParameterCount, CommandLine_Parameter};
}

void StartUp_InitSubsystems() {
  try {
    Platform_InitTempDirectory();
    Code_Constant_RegisterBuiltins();
    Particle_Init();
    Platform_RegisterConstants();
    InstallDialogs(g_CommandLine.headless);
    g_NoDirectInput = g_CommandLine.no_direct_input;
    g_network_debug = g_CommandLine.network_debug;
    Timing_Init();
    Crc32_InitTable();
    Variable_BuiltIn_Init();
    HighScore_Init();
    StartUp_InitRunGlobals();
    DeferredInstanceLists_Clear();
    ProcessMessages();
  } catch (KKVSLException& e) {
    VM_HandleUncaughtException(&e.value);
  }
}

bool StartUp_Run() {
  try {
    return RunSequence();
  } catch (KKVSLException& e) {
    VM_HandleUncaughtException(&e.value);
  }
}

bool StartUp_DoTheWork() {
  std::srand(unsigned(std::time(nullptr)));
  Crc32_InitTable();
  if (!LoadGameData()) {
    DebugOutputConsole->Output("Failed to load the game\n");
    return Fail("Failed to load the game");
  }
  Particle_FindShapeImages();
  Room_SetLastInstanceId(g_GameHeader.last_instance_id);
  Room_SetLastTileId(g_GameHeader.last_tile_id);
  g_MainWindow.alt_enter_switch = g_GameOptions.alt_enter;
  Variable_InitGlobalMarks();
  g_NoAudio = g_CommandLine.no_audio;
  DLL_SetCallsDisabled(g_CommandLine.no_external_calls);
  // The options file and the command line have both had their say.
  if (g_GameOptions.debug_mode) PhysicsWorld_InstallAssertHook();
  SilentConsole->Output("PrepareGame()\n");
  if (!PrepareGame()) return false;
  // With no first room there is nothing to start: refused with the reason.
  if (!Room_Exists(Room_First())) return Fail("The game file holds no room to start in");
  SilentConsole->Output("Run_Start\n");
  Run_Start();
  Audio_PostSystemStatusEvent();
  return true;
}

void Run_Start() {
  if (g_RunState == RUN_STATE_STOPPED) {
    g_RunState = RUN_STATE_RUNNING;
    StartGame();
  }
  g_RunState = RUN_STATE_RUNNING;
  g_DebuggerHold = false;
  Run_MainLoopEntry();
  // A quit asked for while the game started (a signal, the window closed)
  // was taken by an earlier message pump, before the game was set running:
  // the run ends before its first frame.
  if (g_QuitRequested) g_RunState = RUN_STATE_STOPPED;
  // A game built without debugging is never profiled.
  if (g_GameHeaderFlags.debug_byte == 0) {
    Profiler_Init(g_CommandLine.profile_dump_file, g_CommandLine.profile_dump_seconds);
  }
}

void StartUp_ShowSplash() {
  if (g_CommandLine.headless) return;
  for (int32_t i = 0; i < kSplashFrames; ++i) {
    GR_D3D_BeginFrame();
    GR_D3D_Clear(kOpaqueBlack, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH_STENCIL);
    Splash_Draw(i);
    GR_D3D_PresentFrame(true);
    ProcessMessages();
  }
  Splash_Draw(-1);
}

namespace {

// The display-mode option's codes; -1 where the option gives no value.
int32_t ResolutionWidth(int32_t code) {
  static constexpr int32_t kWidths[] = {320, 640, 800, 1024, 1280, 1600};
  return code >= 1 && code <= 6 ? kWidths[code - 1] : -1;
}
int32_t ResolutionHeight(int32_t code) {
  static constexpr int32_t kHeights[] = {240, 480, 600, 768, 1024, 1200};
  return code >= 1 && code <= 6 ? kHeights[code - 1] : -1;
}
int32_t RefreshRate(int32_t code) {
  static constexpr int32_t kRates[] = {60, 70, 85, 100, 120};
  return code >= 1 && code <= 5 ? kRates[code - 1] : -1;
}
int32_t ColourDepth(int32_t code) { return code == 1 ? 16 : code == 2 ? 32 : -1; }

}  // namespace

bool InitGraphicsResources() {
  const GameOptions& options = g_GameOptions;
  if (options.display_mode_switch) {
    GR_D3D_SetDisplayMode(ResolutionWidth(options.resolution), ResolutionHeight(options.resolution),
                          RefreshRate(options.refresh), ColourDepth(options.colour_depth));
  }
  SilentConsole->Output("GR_D3D_Init()\n");
  const MainWindowState& window = g_MainWindow;
  // A window that cannot carry an OpenGL context (the dummy driver of a
  // run without a display) is drawn for off-screen.
  const GpuBackend backend = {window.opengl ? GPU_BACKEND_GL_WINDOW : GPU_BACKEND_GL_HEADLESS,
                              window.opengl ? window.handle : nullptr};
  // Without a device the game would run drawing nothing.
  if (window.handle == nullptr ||
      !GR_D3D_Init(backend, g_GameHeader.window_width, g_GameHeader.window_height,
                   g_GameHeader.flag_word) ||
      g_D3DDisplay.device == nullptr) {
    return false;
  }
  SilentConsole->Output("Background_InitTextures()\n");
  Background_InitTextures();
  SilentConsole->Output("Sprite_InitTextures()\n");
  Sprite_InitTextures();
  GR_D3D_PostTextureInitHook();
  return true;
}

void StartUp_AfterLoop() { Profiler_Finish(); }
