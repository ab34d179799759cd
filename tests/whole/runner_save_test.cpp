// Saved games through the running runner: the first room's logger saves
// the game into a buffer, changes itself, makes a new instance, queues the
// load, and the next frame finds the saved state back. Refused streams
// (truncated, another version) change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/data/game_header.h"
#include "runner/data/link_record.h"
#include "runner/io/buffer.h"
#include "runner/views/saves/game_save.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/whole_runner_test.h"
#include "tests/world/rooms/room_game_fixture.h"

namespace {

using namespace room_game;
using test_support::CallReal;
using test_support::Real;

constexpr int32_t kVariable = 7;

struct Seen {
  int32_t frames = 0;
  int32_t buffer = -1;
  int32_t added = -1;
  bool truncated_refused = true;
  bool other_version_refused = false;
  float x_after_refused = 0.0f;
  bool checked = false;
  float x = 0.0f;
  float hspeed = 0.0f;
  int32_t alarm = 0;
  double variable = 0.0;
  bool added_gone = false;
  int32_t room = -1;
  bool keeper_back = false;
  int32_t header[5] = {};
  int32_t game_id = -1;
  bool hostile_refused = false;
  int32_t hostile_found = 0;
  float path_speed = 0.0f;
  float xview = 0.0f;
  float yview = 0.0f;
  bool caption_none = false;
} g_seen;

// The first offset where the words follow one another, or -1.
int32_t Find(const IBuffer* stream, std::initializer_list<int32_t> words) {
  const std::vector<int32_t> w(words);
  const int32_t bytes = int32_t(w.size() * 4);
  for (int32_t at = 0; at + bytes <= stream->position; ++at) {
    if (std::memcmp(stream->data + at, w.data(), size_t(bytes)) == 0) return at;
  }
  return -1;
}

// A copy of the stream with the word at the offset replaced must be
// refused by the check and by the load.
bool RefusedWith(IBuffer* stream, int32_t at, int32_t word);

// A copy of the stream's first `count` bytes in a new buffer.
int32_t CopyOf(IBuffer* stream, int32_t count) {
  const int32_t copy = Buffer_Create(std::max(count, 1), BUFFER_GROW, 1);
  Buffer_WriteBytes(copy, stream->data, count);
  return copy;
}

// A row without result, called through the registration table.
void Call(const char* name, int32_t buffer) {
  RValue result = test_support::CallRow(name, {Real(buffer)});
  RValue_Free(&result);
}

bool RefusedWith(IBuffer* stream, int32_t at, int32_t word) {
  const int32_t copy = CopyOf(stream, stream->position);
  std::memcpy(Buffer_Get(copy)->data + at, &word, 4);
  const bool refused = !SaveGame_CheckStream(Buffer_Get(copy)) &&
                       LoadGame_QueueBuffer(copy) && !LoadGame_RunQueued();
  Buffer_Free(copy);
  return refused;
}

void OnBeginStep(CInstance* self) {
  if (self->id != kFirstLogger) return;
  Seen& s = g_seen;
  ++s.frames;
  if (s.frames == 2) {
    s.buffer = int32_t(CallReal("buffer_create", {Real(1024), Real(BUFFER_GROW), Real(1)}));
    self->x = 50.0f;
    self->hspeed = 2.5f;
    self->alarm[0] = 9;
    RValue_SetReal(self->GetOrCreateSlot(kVariable), 42.0);
    self->SetPathSpeed(3.0f);
    g_CurrentRoom->views[1].xview = 10.75f;
    g_CurrentRoom->views[1].yview = -3.5f;
    MM_Free(g_CurrentRoom->caption);
    g_CurrentRoom->caption = nullptr;
    Call("game_save_buffer", s.buffer);
  } else if (s.frames == 3) {
    IBuffer* stream = Buffer_Get(s.buffer);
    const int32_t size = stream->position;
    self->x = 200.0f;
    self->alarm[0] = 1;
    RValue_SetReal(self->GetOrCreateSlot(kVariable), 0.0);
    s.added = g_CurrentRoom->AddInstanceAtDepth(0.0f, 0.0f, 0, kLogger)->id;
    for (int32_t n = 0; n < size; n += 1 + n / 64) {
      const int32_t copy = CopyOf(stream, n);
      s.truncated_refused = s.truncated_refused && !SaveGame_CheckStream(Buffer_Get(copy));
      Buffer_Free(copy);
    }
    std::memcpy(s.header, stream->data, sizeof s.header);
    s.game_id = g_GameHeader.game_id;
    // A bad object index, and an instance variable count of 2^31 - 1.
    const int32_t object_at = Find(stream, {kFirstLogger}) + 8;
    const int32_t count_at = Find(stream, {1, kVariable, int32_t(KIND_NUMBER)});
    s.hostile_found = (object_at > 8 ? 1 : 0) + (count_at >= 0 ? 1 : 0);
    s.hostile_refused = s.hostile_found == 2 && RefusedWith(stream, object_at, 999) &&
                        RefusedWith(stream, count_at, 0x7FFFFFFF);
    const int32_t other = CopyOf(stream, size);
    int32_t old_version = 851;
    std::memcpy(Buffer_Get(other)->data, &old_version, 4);
    LoadGame_QueueBuffer(other);
    s.other_version_refused = !LoadGame_RunQueued();
    s.x_after_refused = self->x;
    Buffer_Free(other);
    Call("game_load_buffer", s.buffer);
  } else if (s.frames == 4) {
    CInstance* back = Instance_FindByID(kFirstLogger);
    s.checked = back != nullptr;
    if (back != nullptr) {
      s.x = back->x;
      s.hspeed = back->hspeed;
      s.alarm = back->alarm[0];
      const RValue* v = back->FindSlot(kVariable);
      s.variable = v != nullptr ? RValue_ToReal(v) : -1.0;
      s.path_speed = back->path_timeline != nullptr ? back->path_timeline->path_speed : 0.0f;
    }
    s.xview = g_CurrentRoom->views[1].xview;
    s.yview = g_CurrentRoom->views[1].yview;
    s.caption_none = g_CurrentRoom->caption == nullptr;
    s.added_gone = Instance_FindByID(s.added) == nullptr;
    s.room = g_CurrentRoomIndex;
    s.keeper_back = Instance_FindByID(kKeeperId) != nullptr;
    Buffer_Free(s.buffer);
    Command_GameEnd();
  }
}

class RunnerSaveTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_seen = Seen{};
    g_calls.clear();
    for (auto& hook : g_hooks) hook = nullptr;
    g_hooks[kBeginStep] = OnBeginStep;
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_BEGIN_STEP, [] { Event_PerformAll(EVENT_STEP, 1); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(Link);
  }
};

}  // namespace

TEST_F(RunnerSaveTest, LoadInALaterFrameBringsTheSavedGameBack) {
  ASSERT_EQ(Run(WriteGameFile("rooms.win", Image(Rooms()))), 0);

  const Seen& s = g_seen;
  EXPECT_TRUE(s.truncated_refused);
  EXPECT_TRUE(s.other_version_refused);
  EXPECT_FLOAT_EQ(s.x_after_refused, 200.0f);
  ASSERT_TRUE(s.checked);
  EXPECT_FLOAT_EQ(s.x, 50.0f);
  EXPECT_FLOAT_EQ(s.hspeed, 2.5f);
  EXPECT_EQ(s.alarm, 9);
  EXPECT_DOUBLE_EQ(s.variable, 42.0);
  EXPECT_TRUE(s.added_gone);
  EXPECT_EQ(s.room, kFirst);
  EXPECT_TRUE(s.keeper_back);
  EXPECT_FLOAT_EQ(s.path_speed, 3.0f);
  // View positions go as integers, truncated toward zero.
  EXPECT_FLOAT_EQ(s.xview, 10.0f);
  EXPECT_FLOAT_EQ(s.yview, -3.0f);
  // A room without caption: no text again, not the marker byte.
  EXPECT_TRUE(s.caption_none);
  EXPECT_EQ(s.hostile_found, 2);
  EXPECT_TRUE(s.hostile_refused);
  // The header's first values: version, game id, current room, no pending
  // change, transition kind.
  const int32_t header[5] = {852, s.game_id, kFirst, -1, 0};
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(s.header[k], header[k]) << k;
}
