// The whole runner in this process, headless: SDL's dummy video driver and
// the off-screen OpenGL device, a game file built with the data-file
// writer, and a fake clock whose sleeps end the run after a number of
// frames. The start-up trace is compared line for line.
#include "runner/app/entry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/gpu_device.h"
#include "platform/net/net_socket.h"
#include "platform/window/window.h"
#include "platform/window/window_input.h"
#include "runner/app/command_line.h"
#include "runner/app/game_change.h"
#include "runner/app/main_loop.h"
#include "runner/base/console.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/array.h"
#include "runner/core/script/code_constant.h"
#include "runner/data/options.h"
#include "runner/debugger/debug_overlay.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_priority.h"
#include "runner/ds/ds_queue.h"
#include "runner/ds/ds_stack.h"
#include "runner/ds/ds_table.h"
#include "runner/input/devices/gamepad_device.h"
#include "runner/input/window/window_control.h"
#include "runner/io/async_event.h"
#include "runner/io/buffer.h"
#include "runner/io/high_score.h"
#include "runner/io/save_area.h"
#include "runner/io/socket.h"
#include "runner/io/socket_server.h"
#include "runner/io/socket_table.h"
#include "runner/render/debug_overlay_bars.h"
#include "runner/render/display.h"
#include "runner/render/view_projection.h"
#include "runner/world/rooms/frame_step.h"
#include "tests/support/builtin_call.h"
#include "tests/support/local_http_server.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/small_game.h"
#include "tests/support/virtual_joystick.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"

namespace {

using Args = std::vector<std::string>;

using test_support::LoopClock;

uint32_t WordAt(const std::vector<uint8_t>& image, size_t at) {
  return uint32_t(image[at]) | uint32_t(image[at + 1]) << 8 | uint32_t(image[at + 2]) << 16 |
         uint32_t(image[at + 3]) << 24;
}

RValue Real(double x) {
  RValue v;
  RValue_SetUndefined(&v);
  RValue_SetReal(&v, x);
  return v;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The memory total printed as the game starts differs from run to run.
std::string WithoutMemoryTotal(std::string text) {
  const size_t at = text.find("Total memory used = ");
  if (at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
  return text;
}

class RunnerTest : public test_support::WholeRunnerTest {
 protected:

  // A game file in the scratch folder; its image is kept for the trace.
  std::string WriteGame(const char* name, int32_t window_colour, int32_t width = 320,
                        int32_t height = 200) {
    datafile::DataFileWriter writer;
    datafile::Header header;
    header.debug_byte = debug_byte;
    header.project_name = project_name;
    header.window_width = width;
    header.window_height = height;
    header.room_order = {0};
    writer.Gen8(header);
    datafile::Options options;
    options.window_colour = window_colour;
    options.freeze_on_focus_loss = freeze_on_focus_loss;
    writer.Optn(options);
    writer.Strg();
    datafile::RoomRecord room;
    room.name = "rm_only";
    room.colour = uint32_t(window_colour);
    writer.Room({room});
    image = writer.Finish();
    return WriteGameFile(name, image);
  }

  // The start-up trace of one game file up to the main loop.
  std::string StartTrace(const std::string& path) const {
    const std::string folder_path = folder.path().string();
    std::string t;
    t += "Create Error Form\n";
    t += "RareraLoadGame: " + path + "\n";
    const std::string rule(73, '#');
    t += rule + "\n####!!!!$$$$$$ pwd - " + folder_path + "/\n" + rule + "\n";
    t += "RareraLoadGame() - " + path + "\n";
    t += "ZAV Game launching. Game file: " + path + "\n";
    t += "Checking if INIFile exists at " + folder_path + "/options.ini\n";
    t += "Reading File " + path + "\n";
    t += "Loaded File " + path + "(" + std::to_string(image.size()) + ")\n";
    t += "IFF wad found\n";
    t += "Get Resolution\n";
    t += "Get Header Information\n";
    t += "InitVSLFunctions\n";
    t += "HighScore..SavePrePend = " + folder_path + "/xdg/rarera/hexbees/\n";
    t += "Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle.."
         "Misc..DS..Sound..Physics..Gamepad..Buffers..Networking..Shaders..InitPushFunctions..."
         "Vael..Fini\n";
    t += "ID_STRG\n";
    t += "Create Window\nAdjustWindowRectEx\nRegisterClassEx\nCreateWindowEx\n";
    t += "Init Graphics\nGR_D3D_Init()\nBackground_InitTextures()\nSprite_InitTextures()\n";
    t += "IO Init\nProcess Messages\nSplash!\nStart Frame\nPart Create Textures\n";
    t += "Debug Init Remote Interface\nVM Init\nCreate Load Form\nDo The Work\n";
    t += "LoadGameData()\ninitialise everything!\n";
    for (size_t at = 8; at < image.size(); at += 8 + WordAt(image, at + 4)) {
      t += "Process Chunk: " + std::string(reinterpret_cast<const char*>(&image[at]), 4) + "   " +
           std::to_string(WordAt(image, at + 4)) + "\n";
    }
    t += "PrepareGame()\nCode_Constant_Prepare() \nScript_Prepare() \nTimeLine_Prepare() \n"
         "Object_Prepare() \nPreparing 0 objects:\n";
    t += "Room_Prepare() \nFinished PrepareGame() \nRun_Start\n";
    t += "**********************************.\nEntering main loop.\n"
         "**********************************.\n";
    return t;
  }

  test_support::ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
  // The save area, which start-up names as it reads the highscore table.
  test_support::ScopedEnv data_home{"XDG_DATA_HOME", (folder.path() / "xdg").c_str()};
  std::filesystem::path SaveArea() const {
    return folder.path() / "xdg" / SAVE_AREA_RUNNER_FOLDER / "hexbees";
  }
  std::string debug = (folder.path() / "debug.log").string();
  std::vector<uint8_t> image;
  bool freeze_on_focus_loss = false;
  uint8_t debug_byte = 1;
  std::string project_name = "hexbees";
};

// The frame stages that the debug log names as having no handler.
std::vector<std::string> EmptyStages(const std::string& log) {
  std::vector<std::string> stages;
  const std::string head = "Frame stage \"";
  for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
    const size_t from = at + head.size();
    stages.push_back(log.substr(from, log.find('"', from) - from));
  }
  return stages;
}

}  // namespace

// The run starts, steps its frames and quits when the window is asked to,
// with exit code 0; the trace holds every start step in order.
TEST_F(RunnerTest, StartsStepsFramesAndQuits) {
  const std::string game = WriteGame("game.win", 0x2AB5F2);
  static int32_t constants;
  static bool newer;
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep == 1) {
      constants = Code_Constant_Count();
      newer = g_GameHeaderFlags.newer_runtime;
    }
    if (sleep == 5) Window_PostQuit();
  };
  const int64_t ticks = MainLoop_TickCount();
  EXPECT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug}), 0);
  EXPECT_EQ(MainLoop_TickCount() - ticks, 5);
  // The constants were registered before the header was read: the first
  // start has the older runtime's set although the game is a newer one,
  // then the platform's own.
  EXPECT_TRUE(newer);
  EXPECT_EQ(constants, 599);
  EXPECT_EQ(Code_Constant_Count(), 0);
  EXPECT_EQ(WithoutMemoryTotal(FileText(out)),
            StartTrace(game) + "Not shutting down steam as it is not initialised\nScript_Free called\n");
  const std::string debug_text = FileText(debug);
  EXPECT_EQ(debug_text.rfind("Setting scheduler resolution to 1\n", 0), 0u) << debug_text;
  EXPECT_NE(debug_text.find("Unsetting previous scheduler resolution of 1\n"), std::string::npos);
}

// A quit asked for while the game starts, after the window exists (a
// signal, the window closed), outlives the start: the run ends before its
// first frame, with 0. The quit is posted once, as the first graphics
// device is made; should it be lost, the third frame's sleep ends the run
// instead.
TEST_F(RunnerTest, AQuitDuringStartUpEndsTheRunBeforeAFrame) {
  const std::string game = WriteGame("game.win", 0);
  static bool posted;
  posted = false;
  GR_D3D_SetDeviceFactory(
      [](const GpuBackend& backend, GpuDriverKind driver, IGpuDevice** device) {
        if (!posted) Window_PostQuit();
        posted = true;
        return Gpu_CreateDevice(backend, driver, device);
      });
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep == 3) Window_PostQuit();
  };
  const int64_t ticks = MainLoop_TickCount();
  const int code = Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug});
  GR_D3D_SetDeviceFactory(nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(MainLoop_TickCount() - ticks, 0);
  EXPECT_EQ(LoopClock::sleeps, 0);
}

// The data-structure rows registered at start-up are reached through the
// builtin table of the running game, and the game's end frees the
// structures of every kind, their collector proxies included.
TEST_F(RunnerTest, TheStructuresOfEveryKindGoWhenTheGameEnds) {
  const std::string game = WriteGame("game.win", 0);
  static double decoded;
  static double reloaded;
  static int32_t made;
  static bool released_store;
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep != 1) return;
    const auto live = [] {
      int32_t count = 0;
      for (int32_t kind = DS_KIND_MAP; kind <= DS_KIND_PRIORITY; ++kind) {
        count += DsTable_LiveCount(DsTable_Of(kind));
      }
      return count;
    };
    made = -live();
    using test_support::CallReal;
    using test_support::Real;
    using test_support::String;
    decoded = CallReal("json_decode", {String("{\"l\": [1, {\"m\": [2]}]}")});
    const double buffer = double(Buffer_Create(64, BUFFER_GROW, 1));
    CallReal("ds_map_secure_save_buffer", {Real(decoded), Real(buffer)});
    Buffer_Get(int32_t(buffer))->position = 0;
    reloaded = CallReal("ds_map_secure_load_buffer", {Real(buffer)});
    RValue array = test_support::ArrayValue(Array_New());
    const int32_t grid = DsGrid_Create(3, 3);
    static_cast<CDS_Grid*>(DsTable_Of(DS_KIND_GRID)->slots[grid])
        ->SetChecked(grid, DS_GRID_SET, 2, 2, &array);
    const int32_t stack = DsStack_Create();
    static_cast<CDS_Stack*>(DsTable_Of(DS_KIND_STACK)->slots[stack])->Push(&array);
    DsTable* queues = DsTable_Of(DS_KIND_QUEUE);
    const int32_t queue = DsTable_AllocIndex(queues);
    queues->slots[queue] = new CDS_Queue();
    static_cast<CDS_Queue*>(queues->slots[queue])->Enqueue(&array);
    DsTable* priorities = DsTable_Of(DS_KIND_PRIORITY);
    const int32_t priority = DsTable_AllocIndex(priorities);
    priorities->slots[priority] = new CDS_Priority();
    static_cast<CDS_Priority*>(priorities->slots[priority])->Add(&array, &array);
    RValue_Free(&array);
    // One of each kind through the builtin rows, filled through them too.
    const auto call = [](const char* name, std::initializer_list<RValue> values) {
      RValue result = test_support::CallRow(name, values);
      RValue_Free(&result);
    };
    const auto fresh_array = [] { return test_support::ArrayValue(Array_New()); };
    const double map = CallReal("ds_map_create");
    const double list = CallReal("ds_list_create");
    call("ds_list_add", {Real(list), fresh_array()});
    call("ds_map_add_list", {Real(map), String("l"), Real(list)});
    call("ds_stack_push", {Real(CallReal("ds_stack_create")), fresh_array()});
    call("ds_queue_enqueue", {Real(CallReal("ds_queue_create")), fresh_array()});
    call("ds_priority_add", {Real(CallReal("ds_priority_create")), fresh_array(), Real(1)});
    const double cells = CallReal("ds_grid_create", {Real(2), Real(2)});
    call("vsl_release_mode", {Real(1)});
    call("ds_grid_set", {Real(cells), Real(2), Real(0), fresh_array()});
    RValue got = test_support::CallRow("ds_grid_get", {Real(cells), Real(0), Real(1)});
    released_store = RValue_Kind(&got) == KIND_ARRAY;
    RValue_Free(&got);
    call("vsl_release_mode", {Real(0)});
    made += live();
    Window_PostQuit();
  };
  EXPECT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug}), 0);
  EXPECT_GE(decoded, 0.0);
  EXPECT_GT(reloaded, decoded);
  // Two maps and two lists decoded, as many loaded, one of each other kind,
  // then one of every kind through the rows.
  EXPECT_EQ(made, 4 + 4 + 4 + 6);
  // The release-mode row stored into cell 2 + 0 * 2, which is (0, 1).
  EXPECT_TRUE(released_store);
  EXPECT_TRUE(DebugChecks);
  for (int32_t kind = DS_KIND_MAP; kind <= DS_KIND_PRIORITY; ++kind) {
    EXPECT_EQ(DsTable_LiveCount(DsTable_Of(kind)), 0) << kind;
  }
  // Every slot was emptied: the next of each kind takes handle 0.
  EXPECT_EQ(DsMap_Create(), 0);
  EXPECT_EQ(DsList_Create(), 0);
  EXPECT_EQ(DsGrid_Create(1, 1), 0);
  EXPECT_EQ(DsStack_Create(), 0);
  EXPECT_EQ(DsTable_AllocIndex(DsTable_Of(DS_KIND_QUEUE)), 0);
  EXPECT_EQ(DsTable_AllocIndex(DsTable_Of(DS_KIND_PRIORITY)), 0);
  DS_FreeAll();
}

// Headless: the game starts, but no frame is stepped.
TEST_F(RunnerTest, HeadlessStepsNoFrame) {
  const std::string game = WriteGame("game.win", 0);
  const int64_t ticks = MainLoop_TickCount();
  EXPECT_EQ(Run({"hexbees", "-headless", "-game", game, "-output", out, "-debugoutput", debug}),
            0);
  EXPECT_EQ(MainLoop_TickCount(), ticks);
  EXPECT_EQ(LoopClock::sleeps, 0);
  EXPECT_NE(FileText(out).find("Entering main loop."), std::string::npos);
}

// "-debug" shows the timing bars from the first frame: at the left edge
// the bars' row is drawn over what the frame left there (no draw pass
// runs at this layer), the row below is not, and fps_real has the
// overlay's measure.
TEST_F(RunnerTest, DebugDrawsTheBars) {
  const std::string game = WriteGame("game.win", 0x2AB5F2);
  static std::vector<uint32_t> pixels;
  static float rate;
  // A clock a millisecond further on each look: the frame's "Total" bar is
  // wide enough to be seen however fast the frame really was.
  static int64_t now;
  now = 0;
  DebugOverlay_SetClock([] { return now += 1000; });
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep == 3) {
      const D3DDisplay& display = g_D3DDisplay;
      pixels.assign(size_t(display.back_buffer_width) * display.back_buffer_height, 0);
      EXPECT_EQ(GPU_OK, display.device->ReadTexture(
                            display.back_buffer,
                            {0, 0, display.back_buffer_width, display.back_buffer_height},
                            pixels.data()));
      rate = DebugOverlay_FrameRate();
    }
    if (sleep == 4) Window_PostQuit();
  };
  EXPECT_EQ(Run({"hexbees", "-debug", "-game", game, "-output", out, "-debugoutput", debug}), 0);
  DebugOverlay_SetClock(nullptr);
  ASSERT_EQ(pixels.size(), 320u * 200u);
  EXPECT_EQ(pixels[25 * 320 + 2], pixels[25 * 320 + 300]);
  EXPECT_NE(pixels[15 * 320 + 10], pixels[25 * 320 + 10]);
  EXPECT_GT(rate, 0.0f);
}

// "-profiledump" with an interval the run never reaches, in a game built
// for debugging: the profile is dumped once as the run ends.
TEST_F(RunnerTest, TheProfileIsDumpedAsTheRunEnds) {
  debug_byte = 0;
  const std::string game = WriteGame("game.win", 0);
  const std::string profile = (folder.path() / "profile.txt").string();
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep == 3) Window_PostQuit();
  };
  ASSERT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug, "-profiledump",
                 profile, "100000"}),
            0);
  const std::string dump = FileText(profile);
  // The step, and the back end's sections: the frame's begin and present,
  // the draw pass and its room.
  for (const char* section : {"[DoAStep]", "[Start_Frame]", "[End_Frame]", "[DrawRoom]"}) {
    EXPECT_NE(dump.find(section), std::string::npos) << section << "\n" << dump;
  }
}

// A switch's number is read as far as its digits go, and the game starts
// whatever follows them; the switches after it are read too ("-noaudio").
// The margin is the runner's again once the run has ended: while it runs,
// the scheduler's period bounds it.
TEST_F(RunnerTest, NumbersAfterSwitchesAreReadAsFarAsTheirDigitsGo) {
  const std::string game = WriteGame("game.win", 0);
  const std::string profile = (folder.path() / "profile.txt").string();
  const struct {
    Args args;
    int32_t margin;
    int32_t count;
  } cases[] = {
      {{"-sleepmargin", "5ms", "-noaudio"}, 5, 0},
      {{"-sleepmargin", "abc", "-noaudio"}, 0, 0},
      {{"-sleepmargin", " -7", "-noaudio"}, -7, 0},
      {{"-sleepmargin", "99999999999", "-noaudio"}, 2147483647, 0},
      {{"-profiledump", profile, "12abc", "-noaudio"}, 10, 12},
      {{"-noaudio", "-sleepmargin"}, 0, 0},
  };
  static bool no_audio;
  static int32_t count;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    Timing_SetSleepMargin(10);
    LoopClock::sleeps = 0;
    no_audio = false;
    count = -1;
    LoopClock::on_sleep = [](int32_t sleep) {
      if (sleep != 2) return;
      no_audio = g_CommandLine.no_audio;
      count = g_CommandLine.profile_dump_seconds;
      Window_PostQuit();
    };
    Args line = {"hexbees", "-game", game};
    line.insert(line.end(), c.args.begin(), c.args.end());
    const int64_t ticks = MainLoop_TickCount();
    EXPECT_EQ(Run(line), 0);
    EXPECT_EQ(MainLoop_TickCount() - ticks, 2);
    EXPECT_TRUE(no_audio);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(Timing_GetSleepMargin(), c.margin);
  }
  Timing_SetSleepMargin(10);
}

// A game that runs another game file and asks to come back: the runner
// starts the other game with "-game" and "-exit", then the first again.
// The paths hold spaces and quotes, which a list of arguments keeps whole.
TEST_F(RunnerTest, AnotherGameFileAndBack) {
  static std::string first;
  static std::string second;
  first = WriteGame("first \"one\".win", 0);
  second = WriteGame("second game.win", 0xFF);
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep == 2) StartUp_RequestGameChange(second.c_str(), first.c_str());
    if (sleep == 4 || sleep == 6) Window_PostQuit();
  };
  const int64_t ticks = MainLoop_TickCount();
  EXPECT_EQ(Run({"hexbees", "-game", first, "-output", out, "-debugoutput", debug}), 0);
  // Two frames each; the frame that asked for the other game ends its loop
  // before it is counted.
  EXPECT_EQ(MainLoop_TickCount() - ticks, 5);
  const std::string trace = FileText(out);
  const std::string loaded = "RareraLoadGame: ";
  const size_t a = trace.find(loaded + first + "\n");
  const size_t b = trace.find(loaded + second + "\n", a);
  const size_t c = trace.find(loaded + first + "\n", b);
  EXPECT_NE(a, std::string::npos);
  EXPECT_NE(b, std::string::npos);
  EXPECT_NE(c, std::string::npos) << trace;
  EXPECT_EQ(trace.find(loaded, c + 1), std::string::npos);
}

// Start-up failures end the run with 1 after a message.
TEST_F(RunnerTest, FailedStartsExitWithOne) {
  const std::string garbage = (folder.path() / "garbage.win").string();
  std::ofstream(garbage) << "not a game data file at all";
  const std::string no_window = WriteGame("no window.win", 0, -320, 0);
  // A container with nothing in it: what an empty window would run.
  const std::string empty = (folder.path() / "empty.win").string();
  std::ofstream(empty, std::ios::binary).write("FORM\0\0\0\0", 8);
  const std::string no_room = (folder.path() / "no room.win").string();
  {
    datafile::DataFileWriter writer;
    writer.Gen8(datafile::Header{});
    writer.Strg();
    const std::vector<uint8_t> bytes = writer.Finish();
    std::ofstream(no_room, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const std::string game = WriteGame("game.win", 0);
  const GpuDeviceFactory no_device = [](const GpuBackend&, GpuDriverKind, IGpuDevice**) {
    return int32_t(GPU_ERROR_UNSUPPORTED);
  };
  const struct {
    const char* name;
    Args args;
    const char* message;
    GpuDeviceFactory factory = nullptr;
  } cases[] = {
      {"missing file", {"hexbees", "-game", (folder.path() / "none.win").string()},
       "Unable to find game!!"},
      {"no game file", {"hexbees", "-game"}, "Unable to find game!!"},
      {"malformed file", {"hexbees", "-game", garbage}, "garbage.win"},
      {"window size", {"hexbees", "-game", no_window}, "The window size -320 x 0 is empty"},
      {"empty file", {"hexbees", "-game", empty}, "no header chunk"},
      {"no room", {"hexbees", "-game", no_room}, "no room to start in"},
      {"no graphics device", {"hexbees", "-game", game}, "no graphics device could be made",
       no_device},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::RecordingConsole output{OutputConsole};
    GR_D3D_SetDeviceFactory(c.factory);
    const int code = Run(c.args);
    GR_D3D_SetDeviceFactory(nullptr);
    EXPECT_EQ(code, 1);
    EXPECT_NE(output.text.find(c.message), std::string::npos) << output.text;
    EXPECT_EQ(LoopClock::sleeps, 0);
  }
}

// A file the game closed while it could not be saved (its save folder
// blocked by a plain file) is said on the error console, kept, and written
// as the game ends once the folder can be made.
TEST_F(RunnerTest, ASaveThatFailedIsWrittenAsTheGameEnds) {
  const std::string game = WriteGame("game.win", 0);
  static std::filesystem::path area;
  area = SaveArea();
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep != 2) return;
    std::filesystem::remove_all(area);
    std::filesystem::create_directories(area.parent_path());
    std::ofstream(area) << "in the way";
    using test_support::CallRow;
    using test_support::String;
    const double file = test_support::CallReal("file_text_open_write", {String("kept.txt")});
    RValue written = CallRow("file_text_write_string", {Real(file), String("kept")});
    RValue closed = CallRow("file_text_close", {Real(file)});
    RValue_Free(&written);
    RValue_Free(&closed);
    std::filesystem::remove(area);
    Window_PostQuit();
  };
  test_support::RecordingConsole errors{ErrorConsole};
  EXPECT_EQ(Run({"hexbees", "-game", game}), 0);
  EXPECT_EQ(FileText((area / "kept.txt").string()), "kept");
  EXPECT_NE(errors.text.find("Could not save '" + (area / "kept.txt").string() + "': "),
            std::string::npos)
      << errors.text;
  EXPECT_EQ(errors.text.find("lost"), std::string::npos) << errors.text;
}

// Every stage of the frame has its subsystem's handler.
TEST_F(RunnerTest, EveryFrameStageHasItsHandler) {
  const std::string game = WriteGame("game.win", 0);
  static int32_t counted;
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep == 3) {
      counted = g_FrameCounter;
      Window_PostQuit();
    }
  };
  ASSERT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug}), 0);
  EXPECT_EQ(EmptyStages(FileText(debug)), std::vector<std::string>{});
  EXPECT_GT(counted, 0);
}

// The counts of debug_event("ResourceCounts") are the started runner's
// tables: the room, and what a frame made through the builtin rows.
TEST_F(RunnerTest, ResourceCountsCountTheRunningGamesTables) {
  const std::string game = WriteGame("game.win", 0);
  const std::filesystem::path area = SaveArea();
  std::filesystem::create_directories(area);
  const std::vector<uint8_t> png = test_support::WhitePng(4);
  std::ofstream(area / "w.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  static int32_t maps = 0;  // start-up keeps maps of its own
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep != 1) return;
    using test_support::CallReal;
    using test_support::Real;
    using test_support::String;
    CallReal("ds_list_create");
    CallReal("ds_list_create");
    CallReal("ds_map_create");
    CallReal("buffer_create", {Real(16), Real(1), Real(1)});
    CallReal("part_type_create");
    CallReal("part_system_create");
    CallReal("sprite_add", {String("w.png"), Real(1), Real(0), Real(0), Real(0), Real(0)});
    CallReal("mp_grid_create", {Real(0), Real(0), Real(4), Real(4), Real(8), Real(8)});
    maps = DsTable_LiveCount(DsTable_Of(DS_KIND_MAP));
    RValue done = test_support::CallRow("debug_event", {String("ResourceCounts")});
    RValue_Free(&done);
    Window_PostQuit();
  };
  ASSERT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug}), 0);
  const std::string text = FileText(debug);
  const std::string maps_line = "DS Maps: " + std::to_string(maps) + "\n";
  for (const std::string& line : {std::string("DS Lists: 2\n"), maps_line,
                                  std::string("DS Stacks: 0\n"), std::string("MP Grids: 1\n"),
                                  std::string("Instances: 0\n"),
                                  std::string("Buffers: 1\n"), std::string("Rooms: 1\n"),
                                  std::string("Particle Types: 1\n"),
                                  std::string("Sprites: 1\n"),
                                  std::string("Particle Systems: 1\n")}) {
    EXPECT_NE(text.find("\n" + line), std::string::npos) << line << text;
  }
}

// A surface copied onto another is drawn through the plain 2-D view, which
// records its orthographic projection with the near and far planes.
TEST_F(RunnerTest, ASurfaceCopyRecordsItsOrthographicProjection) {
  const std::string game = WriteGame("game.win", 0);
  static LayerProjection before, after;
  before = after = LayerProjection{};
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep != 1) return;
    using test_support::CallReal;
    using test_support::Real;
    const double source = CallReal("surface_create", {Real(8), Real(8)});
    const double target = CallReal("surface_create", {Real(8), Real(8)});
    before = g_LayerProjection;
    RValue done = test_support::CallRow("surface_copy",
                                        {Real(target), Real(0), Real(0), Real(source)});
    RValue_Free(&done);
    after = g_LayerProjection;
    Window_PostQuit();
  };
  ASSERT_EQ(Run({"hexbees", "-game", game, "-output", out}), 0);
  EXPECT_FALSE(before.orthographic);
  EXPECT_TRUE(after.orthographic);
  EXPECT_EQ(after.near_plane, 1.0f);
  EXPECT_EQ(after.far_plane, 32000.0f);
}

// The orientation keys of "options.ini" beside the game reach the options
// the platform is handed; os_lock_orientation answers 0.
TEST_F(RunnerTest, TheOptionsFilesOrientationKeysAreRead) {
  const std::string game = WriteGame("game.win", 0);
  std::ofstream(folder.path() / "options.ini")
      << "[DEFAULT]\nOrientLandscape=False\nOrientPortraitFlipped=0\n";
  static std::vector<double> seen;
  seen.clear();
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep != 1) return;
    const GameOptions& o = g_GameOptions;
    seen = {double(o.orient_landscape), double(o.orient_landscape_flipped),
            double(o.orient_portrait), double(o.orient_portrait_flipped),
            test_support::CallReal("os_lock_orientation", {test_support::Real(1)})};
    Window_PostQuit();
  };
  ASSERT_EQ(Run({"hexbees", "-game", game, "-output", out}), 0);
  EXPECT_EQ(seen, (std::vector<double>{0, 1, 1, 0, 0}));
}

// Without a save area (a project name that is no plain folder name gets
// none) the gamepads start quietly: the mapping file they look for is no
// name to refuse.
TEST_F(RunnerTest, WithoutASaveAreaTheMappingFileIsNotRefused) {
  project_name = "../bees";
  const std::string game = WriteGame("game.win", 0);
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep == 1) Window_PostQuit();
  };
  ASSERT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug}), 0);
  const std::string text = FileText(debug) + FileText(out);
  EXPECT_NE(text.find("not allowing"), std::string::npos) << "the save area is refused: " << text;
  EXPECT_EQ(text.find("gamecontrollerdb"), std::string::npos) << text;
}

// The legacy highscore table is read from the save area as the builtins are
// registered and written back at shutdown because a frame changed it.
TEST_F(RunnerTest, TheHighscoreTableIsLoadedAtStartAndSavedAtExit) {
  const std::string game = WriteGame("game.win", 0);
  const std::filesystem::path save = SaveArea();
  std::filesystem::create_directories(save);
  const auto word = [](uint32_t value) {
    return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
  };
  std::string file = word(3) + std::string("ann\xF0") + word(40);
  for (int i = 0; i < 9; ++i) file += word(0) + word(0);
  file = "HISC" + word(uint32_t(8 + file.size())) + file;
  std::ofstream(save / "hiscore.dat", std::ios::binary) << file;
  static std::string first;
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep != 1) return;
    first = HighScore_GetName(1);
    HighScore_Add("cy", 50);
    Window_PostQuit();
  };
  ASSERT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug}), 0);
  EXPECT_EQ(first, "ann");
  const std::string saved = FileText((save / "hiscore.dat").string());
  ASSERT_GE(saved.size(), 28u);
  EXPECT_EQ(saved.substr(8, 20), word(2) + "cy\xF0\xF0" + word(50) + word(3) + "ann\xF0");
  HighScore_Init();
}

// A buffer saved asynchronously from a frame is written by the frame step's
// delivery pass, in the save area's "default" folder.
TEST_F(RunnerTest, AnAsynchronousBufferSaveIsDoneByTheFrameStep) {
  const std::string game = WriteGame("game.win", 0);
  static bool written_before_step;
  static std::string default_folder;
  default_folder = (SaveArea() / "default").string();
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep == 1) {
      RValue buffer = test_support::CallRow(
          "buffer_create", {test_support::Real(3), test_support::Real(1), test_support::Real(1)});
      Buffer_Get(int32_t(buffer.real))->data[0] = 'h';
      RValue id = test_support::CallRow("buffer_save_async",
                                        {buffer, test_support::String("f.bin"),
                                         test_support::Real(0), test_support::Real(1)});
      RValue_Free(&id);
      written_before_step = std::filesystem::exists(default_folder + "/f.bin");
    }
    if (sleep == 2) Window_PostQuit();
  };
  ASSERT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug}), 0);
  EXPECT_FALSE(written_before_step);
  EXPECT_EQ(FileText(default_folder + "/f.bin"), "h");
}

// An event posted by another thread while the request list is empty (the
// frames so far found nothing to deliver) is delivered by a later frame:
// its map is destroyed once the delivery pass has performed it.
TEST_F(RunnerTest, AnEventPostedByAnotherThreadIsDeliveredByALaterFrame) {
  const std::string game = WriteGame("game.win", 0);
  static int32_t map;
  static bool delivered_before;
  static bool delivered;
  map = -1;
  delivered_before = delivered = false;
  LoopClock::on_sleep = [](int32_t sleep) {
    auto gone = [] { return !DsTable_IsValid(DsTable_Of(DS_KIND_MAP), map); };
    if (sleep == 3) {
      {
        DsLock lock;
        map = DsMap_CreateWithPairs(0);
      }
      std::thread([] { Async_CreateEventWithMap(map, 70); }).join();
      delivered_before = gone();
    }
    if (sleep == 5) {
      delivered = gone();
      Window_PostQuit();
    }
  };
  ASSERT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug}), 0);
  ASSERT_GE(map, 0);
  EXPECT_FALSE(delivered_before);
  EXPECT_TRUE(delivered);
}

// A download started from a frame is reaped and delivered by the frame
// step's delivery pass into the save area; a posted text and a request with
// its own method and headers reach the server; a transfer still waiting on
// its server at exit is aborted, so the run ends at once.
TEST_F(RunnerTest, HttpRequestsRunFromFramesAndEndWithTheRun) {
  const std::string game = WriteGame("game.win", 0);
  test_support::LocalHttpServer server;
  server.Answer("/page", test_support::LocalHttpServer::Response(200, "from the server"));
  server.Answer("/post", test_support::LocalHttpServer::Response(200, "posted"));
  server.Answer("/put", test_support::LocalHttpServer::Response(200, "put"));
  server.Route("/stalled", test_support::HttpRoute{{"", "never"}, 60000});
  static std::string page, post, put, stalled, saved;
  static test_support::LocalHttpServer* served;
  served = &server;
  page = server.Url("/page");
  post = server.Url("/post");
  put = server.Url("/put");
  stalled = server.Url("/stalled");
  saved = (SaveArea() / "dl" / "page.txt").string();
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep == 1) {
      using test_support::String;
      test_support::CallReal("http_get_file",
                             {String(page.c_str()), String("dl/page.txt")});
      test_support::CallReal("http_post_string", {String(post.c_str()), String("a=1&b=2")});
      const double headers = test_support::CallReal("ds_map_create");
      test_support::CallReal("ds_map_add",
                             {test_support::Real(headers), String("X-Test"), String("yes")});
      test_support::CallReal("http_request", {String(put.c_str()), String("PUT"),
                                              test_support::Real(headers), String("body")});
      test_support::CallReal("http_get", {String(stalled.c_str())});
    }
    // The clock is fake; the transfer takes real time.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if ((std::filesystem::exists(saved) && served->Seen().size() == 4) || sleep == 5000) {
      Window_PostQuit();
    }
  };
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug}), 0);
  // Well below the minute the stalled server holds its answer back and
  // the transfer's own stall limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(FileText(saved), "from the server");
  std::vector<test_support::SeenRequest> seen = server.Seen();
  ASSERT_EQ(seen.size(), 4u);
  std::map<std::string, test_support::SeenRequest> by_path;
  for (const test_support::SeenRequest& request : seen) by_path[request.path] = request;
  EXPECT_EQ(by_path["/post"].method, "POST");
  EXPECT_EQ(by_path["/post"].body, "a=1&b=2");
  EXPECT_EQ(by_path["/put"].method, "PUT");
  EXPECT_EQ(by_path["/put"].body, "body");
  EXPECT_NE(by_path["/put"].head.find("X-Test: yes"), std::string::npos);
}

// zip_unzip is registered at start-up: an archive in the save area is
// extracted into a folder of it.
TEST_F(RunnerTest, AnArchiveInTheSaveAreaIsUnzippedFromAFrame) {
  const std::string game = WriteGame("game.win", 0);
  const std::filesystem::path area = SaveArea();
  std::filesystem::create_directories(area);
  const std::string command =
      "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], 'w', "
      "zipfile.ZIP_DEFLATED); z.writestr('inner/note.txt', 'zipped'); z.close()\" '" +
      (area / "a.zip").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  static double extracted;
  extracted = -1;
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep == 1) {
      extracted = test_support::CallReal(
          "zip_unzip", {test_support::String("a.zip"), test_support::String("out/")});
      Window_PostQuit();
    }
  };
  ASSERT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug}), 0);
  EXPECT_EQ(extracted, 1);
  EXPECT_EQ(FileText((area / "out" / "inner" / "note.txt").string()), "zipped");
}

// load_csv is registered at start-up: a table in the save area becomes a
// grid of its fields from a frame.
TEST_F(RunnerTest, ATableInTheSaveAreaIsLoadedAsAGridFromAFrame) {
  const std::string game = WriteGame("game.win", 0);
  const std::filesystem::path area = SaveArea();
  std::filesystem::create_directories(area);
  std::ofstream(area / "t.csv", std::ios::binary) << "a,\"b,c\"\r\nd,e\r\n";
  static double grid;
  static std::string cell;
  grid = -2;
  cell.clear();
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep == 1) {
      grid = test_support::CallReal("load_csv", {test_support::String("t.csv")});
      RValue value = test_support::CallRow(
          "ds_grid_get", {test_support::Real(grid), test_support::Real(1), test_support::Real(0)});
      cell = test_support::TextOf(value);
      RValue_Free(&value);
      Window_PostQuit();
    }
  };
  ASSERT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug}), 0);
  EXPECT_GE(grid, 0);
  EXPECT_EQ(cell, "b,c");
}

// The network builtins are registered at start-up and the frame step's
// network stage serves their sockets: a raw server made by script calls
// accepts a client of the same run while frames go by, and shutdown
// releases both rows.
TEST_F(RunnerTest, TheFrameStepServesTheNetworkBuiltinsSockets) {
  const std::string game = WriteGame("game.win", 0);
  static int32_t server;
  static int32_t accepted;
  server = accepted = -1;
  LoopClock::on_sleep = [](int32_t sleep) {
    auto number = [](double x) {
      RValue v;
      RValue_SetReal(&v, x);
      return v;
    };
    if (sleep == 1) {
      RValue id = test_support::CallRow("network_create_server_raw",
                                        {number(0), number(0), number(4)});
      server = int32_t(id.real);
      const int32_t port =
          PlatNet_LocalPort(SocketTable[server].server->listening_socket->os_socket);
      id = test_support::CallRow("network_create_socket", {number(0)});
      RValue connected = test_support::CallRow(
          "network_connect_raw", {number(id.real), test_support::String("127.0.0.1"), number(port)});
      EXPECT_EQ(connected.real, 0);
    }
    if (sleep == 4) {
      for (int32_t i = 0; i < SOCKET_TABLE_SIZE; ++i) {
        if (SocketTable[i].accepted != 0) accepted = i;
      }
      Window_PostQuit();
    }
  };
  ASSERT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug}), 0);
  EXPECT_GE(server, 0);
  EXPECT_GT(accepted, server);
  EXPECT_NE(FileText(debug).find("Client(" + std::to_string(accepted) + ") Connected: 127.0.0.1"),
            std::string::npos);
  for (const SocketSlot& slot : SocketTable) EXPECT_EQ(slot.in_use, 0);
}

// A WebSocket server and client of one run: the client's upgrade is
// answered by the server's pass of the frame step, and a message the
// client sends arrives as a data event of the accepted row.
TEST_F(RunnerTest, TheFrameStepUpgradesAndServesWebSockets) {
  const std::string game = WriteGame("game.win", 0);
  static int32_t client;
  static int32_t sent;
  static const uint8_t kLoopback[4] = {127, 0, 0, 1};
  client = sent = -1;
  PlatNet_SetBindAddress(kLoopback);
  LoopClock::on_sleep = [](int32_t sleep) {
    auto number = [](double x) {
      RValue v;
      RValue_SetReal(&v, x);
      return v;
    };
    if (sleep == 1) {
      RValue id = test_support::CallRow("network_create_server_raw",
                                        {number(SOCKET_KIND_WEBSOCKET), number(0), number(4)});
      const int32_t port = PlatNet_LocalPort(
          SocketTable[int32_t(id.real)].server->listening_socket->os_socket);
      id = test_support::CallRow("network_create_socket", {number(SOCKET_KIND_WEBSOCKET)});
      client = int32_t(id.real);
      RValue connected = test_support::CallRow(
          "network_connect_raw", {number(client), test_support::String("127.0.0.1"), number(port)});
      EXPECT_EQ(connected.real, 0);
    }
    if (sleep == 2) {
      RValue buffer = test_support::CallRow("buffer_create", {number(16), number(0), number(1)});
      RValue result = test_support::CallRow("network_send_raw", {number(client), number(buffer.real), number(5)});
      sent = int32_t(result.real);
    }
    if (sleep == 4) Window_PostQuit();
  };
  ASSERT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug,
                 "-networkdebug"}), 0);
  PlatNet_SetBindAddress(nullptr);
  g_network_debug = false;
  EXPECT_EQ(sent, 2 + 4 + 5);  // one masked frame
  const std::string log = FileText(debug);
  EXPECT_NE(log.find("WebSocket handshake completed, switching to WS protocol."), std::string::npos);
  EXPECT_NE(log.find("synchronous WebSocket handshake completed."), std::string::npos);
  // The accepted side's hex dump of the 5 bytes received.
  EXPECT_NE(log.find("RCV : "), std::string::npos) << log;
  for (const SocketSlot& slot : SocketTable) EXPECT_EQ(slot.in_use, 0);
}

// With the focus freeze on, the frame stops at the window's question while
// the game window lacks the focus.
TEST_F(RunnerTest, TheFocusFreezeStopsFramesOfAWindowWithoutTheFocus) {
  freeze_on_focus_loss = true;
  const std::string frozen = WriteGame("frozen.win", 0);
  static bool focused;
  static int32_t counted;
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep == 1) focused = Window_HasKeyboardFocus();
    if (sleep == 3) {
      counted = g_FrameCounter;
      Window_PostQuit();
    }
  };
  ASSERT_EQ(Run({"hexbees", "-game", frozen, "-output", out, "-debugoutput", debug}), 0);
  EXPECT_FALSE(focused) << "the dummy window never has the focus";
  EXPECT_TRUE(EmptyStages(FileText(debug)).empty());
  EXPECT_EQ(counted, 0) << "no frame completed";
}

// The gamepads in the running runner: the table made with the window, a
// controller SDL lists found in slot 0 and read at each frame's input
// step, through the builtins as compiled code calls them.
TEST_F(RunnerTest, GamepadsAreReadThroughTheBuiltins) {
  const std::string game = WriteGame("game.win", 0);
  test_support::VirtualJoystick joystick;
  ASSERT_TRUE(joystick.Attached());
  joystick.Hold(1);  // A
  g_GamepadWindowActive = [] { return true; };
  static double count, connected, face1;
  static std::string description;
  LoopClock::on_sleep = [](int32_t sleep) {
    if (sleep == 2) {
      count = test_support::CallReal("gamepad_get_device_count");
      connected = test_support::CallReal("gamepad_is_connected", {Real(0)});
      face1 = test_support::CallReal("gamepad_button_check", {Real(0), Real(32769)});
      RValue text = test_support::CallRow("gamepad_get_description", {Real(0)});
      description = test_support::TextOf(text);
      RValue_Free(&text);
      Window_PostQuit();
    }
  };
  EXPECT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug}), 0);
  g_GamepadWindowActive = Window_HasFocus;
  EXPECT_EQ(count, 12.0);
  EXPECT_EQ(connected, 1.0);
  EXPECT_EQ(face1, 1.0);
  EXPECT_EQ(description, "XInput STANDARD GAMEPAD");
}

// A press made while the frame waits is read by the very next frame, and
// its release by the one after: on a standard controller and on a raw pad,
// each alone, whether there from the start or plugged in during a wait of
// the run (found at that frame's device change). The input step reads the
// pads afresh rather than taking what the message pump before the wait saw.
TEST_F(RunnerTest, APadChangedDuringTheWaitIsReadByTheNextFrame) {
  struct Case {
    SDL_JoystickType type;
    double slot, code;
    bool plugged_later;
  };
  const Case cases[] = {
      {SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, 32769, false},  // gp_face1, A
      {SDL_JOYSTICK_TYPE_UNKNOWN, 4, 0, false},             // raw button 0
      {SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, 32769, true},
      {SDL_JOYSTICK_TYPE_UNKNOWN, 4, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot
                                    << (c.plugged_later ? ", plugged later" : ""));
    const std::string game = WriteGame("game.win", 0);
    static std::unique_ptr<test_support::VirtualJoystick> pad;
    static Case read;
    static std::vector<double> seen;
    // Sleeps are numbered from 1; the press comes in the wait after `plug`.
    static int32_t plug;
    read = c;
    seen.clear();
    plug = c.plugged_later ? 2 : 1;
    LoopClock::sleeps = 0;
    if (!c.plugged_later) pad = std::make_unique<test_support::VirtualJoystick>(c.type);
    g_GamepadWindowActive = [] { return true; };
    LoopClock::on_sleep = [](int32_t sleep) {
      if (sleep > plug + 1) {
        seen.push_back(test_support::CallReal("gamepad_button_check",
                                              {Real(read.slot), Real(read.code)}));
      }
      if (sleep == plug && read.plugged_later) {
        pad = std::make_unique<test_support::VirtualJoystick>(read.type);
      }
      if (sleep == plug + 1) pad->Hold(1);
      if (sleep == plug + 2) pad->Hold(0);
      if (sleep == plug + 3) Window_PostQuit();
    };
    EXPECT_EQ(Run({"hexbees", "-game", game, "-output", out, "-debugoutput", debug}), 0);
    g_GamepadWindowActive = Window_HasFocus;
    LoopClock::on_sleep = nullptr;
    EXPECT_TRUE(pad != nullptr && pad->Attached());
    pad.reset();
    EXPECT_EQ(seen, (std::vector<double>{1.0, 0.0}));
  }
}
