// The game fixtures' common start and end.
#include "tests/game/game_start.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runner/app/builtin_registration.h"
#include "runner/base/frame_timer.h"
#include "runner/base/memory_manager.h"
#include "runner/data/data_file.h"
#include "runner/data/game_header.h"
#include "runner/instances/room_ids.h"
#include "runner/rooms/frame_stages.h"
#include "runner/rooms/room_lifecycle.h"
#include "runner/rooms/variables_game.h"
#include "runner/script/code_object.h"
#include "tests/support/instance_test_support.h"
#include "tests/support/runtime_test_support.h"

void GameFixture_Install(const GameFixtureSeams& seams) {
  // The mouse getters have to be provided before Variable_BuiltIn_Init. The registrar and link
  // function are set before LinkRecord_Load links with them.
  Variable_BuiltIn_Provide("mouse_x", seams.mouse_x, nullptr);
  Variable_BuiltIn_Provide("mouse_y", seams.mouse_y, nullptr);
  Variable_BuiltIn_Init();
  GameHeader_SetBuiltinRegistrar(seams.builtin_registrar);
  LinkRecord_SetLinkFunction(seams.link);
  LinkRecord_Load();
}

// The instances and room are freed before the room and frame stages are reset and the code freed.
// The seams and the frame rate are cleared last.
void GameFixture_Uninstall() {
  test_support::FreeInstancesAndRoom();
  RoomLifecycle_Reset();
  FrameStages_Reset();
  Code_Free();
  LinkRecord_SetLinkFunction(nullptr);
  GameHeader_SetBuiltinRegistrar(nullptr);
  FrameTimer_SetFPS(&g_FrameTimer, 0);
  Variable_BuiltIn_Clear();
}

// The image is copied into an MM_Alloc block with one zero byte after it, and the recorded size
// excludes it. The chunks are processed only when the header reads.
bool GameFixture_LoadOwned(const std::vector<uint8_t>& image) {
  const auto size = int32_t(image.size());
  auto* block = static_cast<uint8_t*>(MM_Alloc(uint64_t(size) + 1));
  std::memcpy(block, image.data(), size_t(size));
  block[size] = 0;
  g_LoadedGameData.image = block;
  g_LoadedGameData.size = size;
  return ReadGameHeader(block, size) && ProcessGameChunks(block, size);
}

// When PrepareGame fails, the instance ids and the frame rate are left untouched.
bool GameFixture_Prepare(double speed) {
  if (!PrepareGame()) return false;
  Room_SetLastInstanceId(g_GameHeader.last_instance_id);
  FrameTimer_SetFPS(&g_FrameTimer, speed);
  return true;
}

// This reports only whether StartGame raised. It does not check that a room is current.
bool GameFixture_Start() {
  const std::string raised = test_support::RaisedMessage([] { StartGame(); });
  if (!raised.empty()) ADD_FAILURE() << "starting the game raised: " << raised;
  return raised.empty();
}

// A name already found is replaced, and argument_count is then not used. A new name is registered
// with that count.
void GameFixture_ReplaceBuiltin(const char* name, BuiltinRoutine function, int32_t argument_count) {
  int32_t row = -1;
  if (Code_Function_Find(name, &row)) {
    Code_Function_Replace(name, function);
  } else {
    Code_Function_Register(name, function, argument_count, true);
  }
}
