// The end-of-game screen: the outcome picture, its sound four steps after
// the screen appears, and the room's restart five steps after the last
// release of a mouse button or key.
#include "game/assets/asset_ids.h"
#include "game/compiled_code.h"
#include "game/screen_calls.h"
#include "game/vsl.h"
#include "runner/world/instances/builtins_event.h"

using namespace vsl;
using screen::OwnTrue;

namespace {

// Alarm 0's handler restarts the room and alarm 1's handler plays the outcome sound. The step
// counts give how far ahead each alarm is set: 4 steps for the sound from Create, and 5 steps for
// the restart from each release.
constexpr int32_t kRestartAlarm = 0, kSoundAlarm = 1;
constexpr double kRestartSteps = 5, kSoundSteps = 4;
// The banner's frames.
constexpr int32_t kGameOver = 0, kYouWon = 1;

// Reads a builtin (room width or height) as a real and halves it to give the centre coordinate the
// banner is drawn at. For example, a room width of 1024 gives 512.
double Half(CInstance* self, GameNamedVariable size) {
  ValueGuard v;
  ReadBuiltin(self, size, WHOLE_VALUE_INDEX, &v.value);
  return RValue_ToReal(&v.value) / 2;
}

// This is the shared body of the three mouse rows and the key-release row. Each of them only sets
// alarm 0 to five steps, and alarm 0's handler does the restart. The row id is passed in so the
// scope carries the calling row's name.
RValue& ArmRestart(int32_t row, CInstance* self, RValue& result) {
  CompiledCallScope scope(kGameCodeRowNames[row], self);
  scope.SetLine(3);
  screen::SetAlarm(self, kRestartAlarm, kRestartSteps);
  return result;
}

}  // namespace

GAME_ROW(vsl_Object_obj_endgame_PreCreate_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_endgame_PreCreate_0], self);
  scope.SetLine(1);
  Event_PerformInherited(self, other);
  return result;
}

GAME_ROW(vsl_Object_obj_endgame_Create_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_endgame_Create_0], self);
  scope.SetLine(3);
  // Both flags start at 0. If they are still 0 when alarm 1 and Draw run, both take the no-victory
  // path.
  Write(Obj(self), kVar_victory, Real(0));
  scope.SetLine(4);
  Write(Obj(self), kVar_high_score, Real(0));
  scope.SetLine(6);
  screen::SetAlarm(self, kSoundAlarm, kSoundSteps);
  return result;
}

GAME_ROW(vsl_Object_obj_endgame_Alarm_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_endgame_Alarm_0], self);
  scope.SetLine(4);
  ValueGuard ignored;
  // room_restart is called with no arguments, and its return value goes into a guard that is then
  // dropped.
  Call(kFn_room_restart, self, other, ignored.value, {});
  return result;
}

GAME_ROW(vsl_Object_obj_endgame_Alarm_1) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_endgame_Alarm_1], self);
  scope.SetLine(3);
  // There are three exclusive cases: victory with a high score plays the arpeggio, victory without
  // one plays the chord, and no victory plays the minor figure. The first two return early, so
  // only one sound plays.
  if (OwnTrue(self, kVar_victory) && OwnTrue(self, kVar_high_score)) {
    scope.SetLine(4);
    screen::Sound(self, other, kSound_arpeggio);
    return result;
  }
  scope.SetLine(7);
  if (OwnTrue(self, kVar_victory) && !OwnTrue(self, kVar_high_score)) {
    scope.SetLine(8);
    screen::Sound(self, other, kSound_chord);
    return result;
  }
  scope.SetLine(11);
  if (!OwnTrue(self, kVar_victory)) {
    scope.SetLine(12);
    screen::Sound(self, other, kSound_minor_figure);
  }
  return result;
}

GAME_ROW(vsl_Object_obj_endgame_Mouse_56) {
  return ArmRestart(kRow_obj_endgame_Mouse_56, self, result);
}

GAME_ROW(vsl_Object_obj_endgame_Mouse_57) {
  return ArmRestart(kRow_obj_endgame_Mouse_57, self, result);
}

GAME_ROW(vsl_Object_obj_endgame_Mouse_58) {
  return ArmRestart(kRow_obj_endgame_Mouse_58, self, result);
}

GAME_ROW(vsl_Object_obj_endgame_KeyRelease_1) {
  return ArmRestart(kRow_obj_endgame_KeyRelease_1, self, result);
}

GAME_ROW(vsl_Object_obj_endgame_Draw_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_endgame_Draw_0], self);
  scope.SetLine(7);
  // With no victory, the game-over frame is drawn at the room centre. With victory but no high
  // score, the won frame is drawn there. Only victory with a high score goes on to the difficulty
  // captions.
  if (!OwnTrue(self, kVar_victory)) {
    scope.SetLine(24);
    screen::Sprite(self, kSprite_banner, kGameOver, Half(self, kNamed_room_width),
                   Half(self, kNamed_room_height));
    return result;
  }
  scope.SetLine(9);
  if (!OwnTrue(self, kVar_high_score)) {
    scope.SetLine(21);
    screen::Sprite(self, kSprite_banner, kYouWon, Half(self, kNamed_room_width),
                   Half(self, kNamed_room_height));
    return result;
  }
  scope.SetLine(12);
  ValueGuard settings, difficulty;
  Read(Global(), kVar_map, &settings.value);
  StructGet(self, other, settings.value, kVar_difficulty, &difficulty.value);
  // Case table order; the first equal case is taken.
  static const char* const kCases[] = {"easy", "norm", "hard"};
  // Maps the difficulty to _ind, taking the first equal case: easy gives 1, norm gives 2 and hard
  // gives 3. If no case matches, _ind is not written and keeps its earlier value.
  for (int32_t c = 0; c < 3; ++c) {
    if (!CaseEquals(difficulty.value, kCases[c])) continue;
    scope.SetLine(13 + c);
    Write(Obj(self), kVar__ind, Real(c + 1));
    break;
  }
  scope.SetLine(17);
  // With a high score, the won frame is raised 60 pixels above the centre to make room for the
  // captions. The caption at frame 0 sits at the centre and the difficulty caption sits 100 pixels
  // below it.
  screen::Sprite(self, kSprite_banner, kYouWon, Half(self, kNamed_room_width),
                 Half(self, kNamed_room_height) - 60);
  scope.SetLine(18);
  screen::Sprite(self, kSprite_captions, 0, Half(self, kNamed_room_width),
                 Half(self, kNamed_room_height));
  scope.SetLine(19);
  ValueGuard ind;
  // _ind is read back from the instance, so a difficulty that matched no case draws whatever frame
  // _ind already held.
  Read(Obj(self), kVar__ind, &ind.value);
  screen::Sprite(self, kSprite_captions, RValue_ToReal(&ind.value),
                 Half(self, kNamed_room_width), Half(self, kNamed_room_height) + 100);
  return result;
}
