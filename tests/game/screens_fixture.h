// A writer-built game around the screens' rows: room 0 (640 x 480, layers
// "Instances_top" and "Instances") is empty, room 1 (484 x 300) holds the
// main menu; objects 1, 2, 9 and 10 carry their compiled events, the menu
// bee and the arrows none. Sounds, the sprite sizes and the menu bee's
// place test are recorded stubs; rooms, instances and alarms are the
// runner's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/compiled_code.h"
#include "game/vsl.h"
#include "runner/foundation/rvalue.h"
#include "tests/data/data_test_support.h"

namespace screens_test {

constexpr int32_t kEndgameObject = 1, kButtonObject = 2, kBeeObject = 3, kArrowObject = 5,
                  kManagerObject = 9, kMenuObject = 10;
constexpr int32_t kMenuInstance = 100001;

struct Stubs {
  std::vector<int32_t> sounds;
  // What instance_place answers, and the arguments it was asked with.
  double place_answer = -4;
  std::vector<std::vector<double>> place_calls;
  double mouse_x = -100, mouse_y = -100;
};
extern Stubs g_screens;

class ScreensTest : public data_test::LoaderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the game, starts it in the room and gives global.map the
  // settings {"Med", difficulty}.
  bool Start(int32_t room, const char* difficulty = "norm");
  CInstance* Create(int32_t object);
  // Live instances of the object, oldest first.
  std::vector<CInstance*> Live(int32_t object);
  void Run(CompiledScriptFunction row, CInstance* self);
  std::string Difficulty();
  void SetText(CInstance* self, int32_t id, const char* text);
  std::string Text(const RValue& value);
  std::vector<std::string> DebugLines();

  // Set before Start: the game also carries sprites 0 to 22, each frame a
  // 2 x 2 square of the colour Colour(sprite, frame) with origin (0, 0).
  bool with_sprites = false;
  // Set before Start: the game is this data file instead, sprites and all.
  std::string pack_file;
  // Set before SetUp: the link record the game loads.
  void (*link)(VSLLinkRecord* record) = LinkCompiledCode;
};

// 0xAABBGGRR of a sprite's frame in the game with sprites.
constexpr uint32_t Colour(int32_t sprite, int32_t frame) {
  return 0xFF000000u | 200u << 16 | uint32_t(8 + frame * 16) << 8 | uint32_t(8 + sprite * 10);
}
constexpr int32_t kSpriteFrames[23] = {10, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                       1,  1, 1, 15, 1, 15, 4, 1, 1, 1, 2};

}  // namespace screens_test
