// Saved games through the running runner: the first room's logger saves
// the game into a buffer, changes itself, makes a new instance, queues the
// load, and the next frame finds the saved state back. Refused streams
// (truncated, another version) change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runner/app/app_install.h"
#include "runner/app/entry.h"
#include "runner/app/main_loop.h"
#include "runner/data/link_record.h"
#include "runner/foundation/ibuffer.h"
#include "runner/instances/event_dispatch.h"
#include "runner/instances/current_room.h"
#include "runner/instances/instance.h"
#include "runner/instances/instance_table.h"
#include "runner/io/buffer.h"
#include "runner/rooms/room.h"
#include "runner/rooms/frame_stages.h"
#include "runner/rooms/room_commands.h"
#include "runner/views/game_save.h"
#include "tests/rooms/room_game_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace room_game;
using test_support::CallReal;
using test_support::Real;

// Fake clock in microseconds for the main loop. Each FakeSleep adds the requested pause plus 1000,
// so even a zero-length pause moves time forward and the loop keeps running frames.
int64_t g_now = 0;
int64_t FakeNow() { return g_now; }
void FakeSleep(int64_t micros) { g_now += micros + 1000; }

// Slot index of the instance variable that is set to 42 before the save, zeroed before the load,
// and read back afterwards.
constexpr int32_t kVariable = 7;

// Results that OnBeginStep gathers over several frames and the test reads after WinMain returns.
// SetUp resets them, so each run starts from these defaults.
struct Seen {
  int32_t frames = 0;
  // Stays -1 until frame 2 creates the save buffer; frame 3 reads it back by this index.
  int32_t buffer = -1;
  int32_t added = -1;
  // Starts true and is ANDed with the result for every truncated copy, so one accepted prefix
  // turns it false for good.
  bool truncated_refused = true;
  bool other_version_refused = false;
  // The logger's x after the refused load has run. It stays 200 only if the refused stream changed
  // nothing.
  float x_after_refused = 0.0f;
  bool checked = false;
  // Read from the first logger in frame 4, after the queued load has replaced the running game.
  float x = 0.0f;
  float hspeed = 0.0f;
  int32_t alarm = 0;
  double variable = 0.0;
  bool added_gone = false;
  int32_t room = -1;
  bool keeper_back = false;
} g_seen;

// A copy of the stream's first `count` bytes in a new buffer.
int32_t CopyOf(IBuffer* stream, int32_t count) {
  // The size is at least 1, so the loop's zero-length prefix still gets a buffer. Only `count`
  // bytes are written into it.
  const int32_t copy = Buffer_Create(std::max(count, 1), BUFFER_GROW, 1);
  Buffer_WriteBytes(copy, stream->data, count);
  return copy;
}

// A row without result, called through the registration table.
void Call(const char* name, int32_t buffer) {
  // CallRow hands back a result that has to be freed, even though these rows are called only for
  // what they do.
  RValue result = test_support::CallRow(name, {Real(buffer)});
  RValue_Free(&result);
}

// Runs as the begin-step hook for every instance; only the first logger acts. Frame 1 does
// nothing. Frame 2 sets state and saves. Frame 3 changes that state, checks that broken streams
// are refused, then queues the real load. Frame 4 reads what the load brought back and ends the
// game.
void OnBeginStep(CInstance* self) {
  if (self->id != kFirstLogger) return;
  Seen& s = g_seen;
  ++s.frames;
  if (s.frames == 2) {
    // The save goes into a growable buffer made through the script row, so game_save_buffer gets
    // an index the game knows.
    s.buffer = int32_t(CallReal("buffer_create", {Real(1024), Real(BUFFER_GROW), Real(1)}));
    self->x = 50.0f;
    self->hspeed = 2.5f;
    self->alarm[0] = 9;
    RValue_SetReal(self->GetOrCreateSlot(kVariable), 42.0);
    // game_save_buffer writes from the buffer's position. Frame 3 takes the position afterwards as
    // the length of the saved stream.
    Call("game_save_buffer", s.buffer);
  } else if (s.frames == 3) {
    IBuffer* stream = Buffer_Get(s.buffer);
    // The position after the save equals the number of bytes written, because the buffer was new
    // and started at 0.
    const int32_t size = stream->position;
    // These changes, and the instance added below, did not exist at save time, so a successful
    // load has to undo each of them.
    self->x = 200.0f;
    self->alarm[0] = 1;
    RValue_SetReal(self->GetOrCreateSlot(kVariable), 0.0);
    s.added = g_CurrentRoom->AddInstanceAtDepth(0.0f, 0.0f, 0, kLogger)->id;
    // The step grows with n: every length from 0 to 63, then every second length from 64, every
    // third from 128, and so on. The full length `size` is never tried, so every copy here is a
    // strict prefix.
    for (int32_t n = 0; n < size; n += 1 + n / 64) {
      const int32_t copy = CopyOf(stream, n);
      // Every strict prefix has to fail SaveGame_CheckStream for the flag to stay true.
      s.truncated_refused = s.truncated_refused && !SaveGame_CheckStream(Buffer_Get(copy));
      Buffer_Free(copy);
    }
    // A full copy whose first four bytes are overwritten with another version number. memcpy
    // stores it in the machine's own byte order.
    const int32_t other = CopyOf(stream, size);
    int32_t old_version = 851;
    std::memcpy(Buffer_Get(other)->data, &old_version, 4);
    LoadGame_QueueBuffer(other);
    // The queue is run at once, inside the step, so the refused load can be observed within the
    // same frame.
    s.other_version_refused = !LoadGame_RunQueued();
    s.x_after_refused = self->x;
    Buffer_Free(other);
    // The real load is only queued. Frame 4 is the first to see its result.
    Call("game_load_buffer", s.buffer);
  } else if (s.frames == 4) {
    CInstance* back = Instance_FindByID(kFirstLogger);
    s.checked = back != nullptr;
    if (back != nullptr) {
      s.x = back->x;
      s.hspeed = back->hspeed;
      s.alarm = back->alarm[0];
      const RValue* v = back->FindSlot(kVariable);
      // -1 marks a missing slot, which is distinct from both the 0 set in frame 3 and the saved
      // 42.
      s.variable = v != nullptr ? RValue_ToReal(v) : -1.0;
    }
    s.added_gone = Instance_FindByID(s.added) == nullptr;
    s.room = g_CurrentRoomIndex;
    s.keeper_back = Instance_FindByID(kKeeperId) != nullptr;
    Buffer_Free(s.buffer);
    // Ending the game makes WinMain return, so the test can check g_seen.
    Command_GameEnd();
  }
}

class RunnerSaveTest : public test_support::CollectedTest {
 protected:
  // Globals outlive a test, so the clock, g_seen, the calls and all hooks are reset. Only the
  // begin-step hook is then set, and the begin-step stage is registered to perform step events of
  // subtype 1.
  void SetUp() override {
    CollectedTest::SetUp();
    g_now = 0;
    g_seen = Seen{};
    g_calls.clear();
    for (auto& hook : g_hooks) hook = nullptr;
    g_hooks[kBeginStep] = OnBeginStep;
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_BEGIN_STEP, [] { Event_PerformAll(EVENT_STEP, 1); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(Link);
    MainLoop_SetClock(FakeNow, FakeSleep);
  }
  void TearDown() override {
    // Undoes SetUp's clock and link function before the base class tears down, in the reverse
    // order of SetUp.
    MainLoop_SetClock(nullptr, nullptr);
    LinkRecord_SetLinkFunction(nullptr);
    CollectedTest::TearDown();
  }

  // SDL's dummy video driver lets the runner open its window with no display.
  test_support::ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
  test_support::ScratchFolder folder;
};

}  // namespace

// The room image is written to a scratch file, and the whole runner is started on it with -game
// and -output. Everything checked below was recorded by OnBeginStep while the game ran.
TEST_F(RunnerSaveTest, LoadInALaterFrameBringsTheSavedGameBack) {
  const std::vector<uint8_t> image = Image(Rooms());
  const std::string game = (folder.path() / "rooms.win").string();
  std::ofstream(game, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  const std::string out = (folder.path() / "out.log").string();
  std::vector<const char*> argv = {"hexbees", "-game", game.c_str(), "-output", out.c_str()};
  App_InstallServices();
  ASSERT_EQ(WinMain(int(argv.size()), argv.data()), 0);

  const Seen& s = g_seen;
  EXPECT_TRUE(s.truncated_refused);
  EXPECT_TRUE(s.other_version_refused);
  // 200 is the value set in frame 3, so the refused load left the instance alone.
  EXPECT_FLOAT_EQ(s.x_after_refused, 200.0f);
  ASSERT_TRUE(s.checked);
  EXPECT_FLOAT_EQ(s.x, 50.0f);
  EXPECT_FLOAT_EQ(s.hspeed, 2.5f);
  EXPECT_EQ(s.alarm, 9);
  EXPECT_DOUBLE_EQ(s.variable, 42.0);
  EXPECT_TRUE(s.added_gone);
  EXPECT_EQ(s.room, kFirst);
  EXPECT_TRUE(s.keeper_back);
}
