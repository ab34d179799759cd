// A writer-built game around the screens' rows, with the game's object and
// room numbering: room 0 (the playing room: the menu button, an arrow and
// the sound switch on "Instances", an empty "Instances_top"), room 1 (the
// menu: up and down arrows by their room pre-create code, the sound switch,
// a bee flying path 0), room 2 (the pause object and an arrow) and room 3
// (the start-up object). Objects 1 and 9 have no events. The audio
// builtins are recorded fakes whose answers the test sets; the pointer's
// room position is the test's.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/compiled_code.h"
#include "runner/foundation/rvalue.h"
#include "tests/data/data_test_support.h"

class CInstance;

namespace start_screens {

constexpr int32_t kPlayRoom = 0, kMenuRoom = 1, kPauseRoom = 2, kStartRoom = 3;
constexpr int32_t kMenuBeeObject = 3, kDifficultyObject = 5, kInGameMenuObject = 9;
// Instance ids of the rooms' instances.
constexpr int32_t kConfigId = 100001, kPlayArrowId = 100002, kPlayMuteId = 100003;
constexpr int32_t kUpArrowId = 100004, kDownArrowId = 100005, kMenuMuteId = 100006,
                  kBeeId = 100007;
constexpr int32_t kPauseId = 100008, kPauseArrowId = 100009, kInitId = 100010;
// Where the bee's path starts, and the bee's sprites.
constexpr float kPathStartX = 40, kPathStartY = 60;
constexpr int32_t kFlightSprite = 2, kHitSprite = 6, kFlightFrames = 3, kHitFrames = 4;

// One call of a fake audio builtin: its name and numeric arguments.
struct AudioCall {
  std::string name;
  std::vector<double> args;
  bool operator==(const AudioCall&) const = default;
};

// What the fakes answer: by group, audio_group_load gives true, false or
// (with no_audio) undefined; audio_group_is_loaded gives loaded[group].
struct AudioFakes {
  bool load_accepted[3] = {false, true, true};
  bool loaded[3] = {true, true, true};
  bool no_audio = false;
  std::vector<AudioCall> calls;
  double mouse_x = -100, mouse_y = -100;
};
extern AudioFakes g_audio;

class ScreensTest : public data_test::LoaderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the game and starts it in the room.
  bool Start(int32_t first_room);
  // One frame step, then the room change it asked for; gives that room or
  // -1.
  int32_t Step();
  // The calls of one fake since the last Take, by name.
  std::vector<AudioCall> Take(const char* name);
  CInstance* Instance(int32_t id);
  // Runs an event of the instance as the mouse or the animation delivers it.
  void Perform(int32_t id, int32_t type, int32_t number);
  std::string Difficulty();
  void SetDifficulty(const char* value);
  int32_t Room();
};

}  // namespace start_screens
