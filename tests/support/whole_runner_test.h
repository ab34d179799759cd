// The fixture base of tests that start the whole runner in this process on
// a game they write: SDL's dummy video driver, a scratch folder for the
// game and the log, the main loop on a fake clock, the test's own compiled
// code, and the frame stages the test registers (a fresh table each test).
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "runner/app/app_install.h"
#include "runner/app/entry.h"
#include "runner/app/main_loop.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/gc.h"
#include "runner/data/link_record.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/rooms/frame_stages.h"
#include "tests/support/collected_test.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace test_support {

// The main loop's clock: each wait moves it on by the wait and a
// millisecond (so a frame never takes no time), then calls `on_sleep` with
// the wait's number, from 1. Tests drive the game from there.
struct LoopClock {
  inline static int64_t now = 0;
  inline static int32_t sleeps = 0;
  inline static void (*on_sleep)(int32_t sleep) = nullptr;

  static int64_t Now() { return now; }
  static void Sleep(int64_t micros) {
    now += micros + 1000;
    ++sleeps;
    if (on_sleep != nullptr) on_sleep(sleeps);
  }
};

class WholeRunnerTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    LoopClock::now = 0;
    LoopClock::sleeps = 0;
    LoopClock::on_sleep = nullptr;
    MainLoop_SetClock(LoopClock::Now, LoopClock::Sleep);
  }
  void TearDown() override {
    MainLoop_SetClock(nullptr, nullptr);
    LinkRecord_SetLinkFunction(nullptr);
    // A "-headless" run switches off collection, dialogs and the memory
    // manager's boxes for the rest of the process: the next test's run
    // starts with them on again.
    GC_SetHeadless(false);
    GC_SetEnabled(true);
    MemoryManager_SetHeadless(false);
    g_ErrorHeadless = false;
    CollectedTest::TearDown();
  }

  // Begin Step, Step and End Step to every instance, as the frame's stages.
  static void RegisterStepStages() {
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_BEGIN_STEP, [] { Event_PerformAll(EVENT_STEP, 1); }},
        {FRAME_STAGE_STEP, [] { Event_PerformAll(EVENT_STEP, 0); }},
        {FRAME_STAGE_END_STEP, [] { Event_PerformAll(EVENT_STEP, 2); }}};
    FrameStages_Register(kSteps);
  }

  // The data file's bytes written into the scratch folder; its path.
  std::string WriteGameFile(const std::string& name, const std::vector<uint8_t>& image) const {
    const std::string path = (folder.path() / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return path;
  }

  // The runner's entry with these arguments, after the application layer
  // installs its services; its exit code.
  int Run(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    App_InstallServices();
    OnServicesInstalled();
    return WinMain(int(argv.size()), argv.data());
  }
  int Run(const std::string& game) { return Run({"hexbees", "-game", game, "-output", out}); }

  // For a test that replaces a service the application layer installs.
  virtual void OnServicesInstalled() {}

  ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
  ScratchFolder folder;
  std::string out = (folder.path() / "out.log").string();
};

}  // namespace test_support
