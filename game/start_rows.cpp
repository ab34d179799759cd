// The start-up object and the pause between rooms: the settings struct, the
// best times read back, the game's two audio groups loaded before the menu,
// and the way on to the menu room.
#include "game/start_rows.h"

#include "game/assets/asset_ids.h"
#include "game/compiled_code.h"
#include "game/screen_calls.h"
#include "game/vsl.h"
#include "runner/base/console.h"
#include "runner/core/script/method.h"
#include "runner/world/instances/builtins_event.h"

using namespace vsl;

namespace {

constexpr int32_t kGroups[] = {kAudioGroup_clicks, kAudioGroup_jingles};
constexpr int32_t kGroupSlots = kAudioGroup_jingles + 1;
constexpr double kPauseSteps = 5;

// A group whose load was refused (audio off, its file missing or malformed,
// no sounds in it) never becomes loaded: the start goes on without it. A
// group whose load was accepted once stays worth waiting for when a later
// start finds it loading or loaded.
struct StartGroups {
  bool accepted[kGroupSlots];
  bool refused[kGroupSlots];
};
StartGroups g_groups;

bool GroupLoaded(CInstance* self, CInstance* other, int32_t group) {
  ValueGuard answer;
  RValue id = Real(group);
  Call(kFn_audio_group_is_loaded, self, other, answer.value, {&id});
  return IsTrue(answer.value);
}

}  // namespace

void StartRows_Reset() { g_groups = StartGroups{}; }

GAME_ROW(vsl_Object_obj_init_PreCreate_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_init_PreCreate_0], self);
  scope.SetLine(1);
  Event_PerformInherited(self, other);
  return result;
}

GAME_ROW(vsl_Object_obj_init_Create_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_init_Create_0], self);
  scope.SetLine(1);
  ValueGuard constructor, settings;
  RValue_SetMethod(&constructor.value, vsl_Script_struct3_obj_init_Create_0, nullptr);
  Write(StaticOf(kRow_obj_init_Create_0), kVar_struct_3, constructor.value);
  Call(kFn_NewVSLObject, self, other, settings.value, {&constructor.value});
  Write(Global(), kVar_map, settings.value);
  scope.SetLine(6);
  ValueGuard ignored;
  vsl_Script_load_highscore(self, other, ignored.value, 0, nullptr);
  int32_t line = 8;
  for (int32_t group : kGroups) {
    scope.SetLine(line++);
    ValueGuard started;
    RValue id = Real(group);
    Call(kFn_audio_group_load, self, other, started.value, {&id});
    if (IsTrue(started.value)) {
      g_groups.accepted[group] = true;
      g_groups.refused[group] = false;
    } else {
      g_groups.refused[group] = !g_groups.accepted[group] && !GroupLoaded(self, other, group);
      if (g_groups.refused[group]) {
        OutputConsole->Output("Audio group %d did not load: the game goes on without it\n",
                              group);
      }
    }
  }
  return result;
}

GAME_ROW(vsl_Script_struct3_obj_init_Create_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_struct3_obj_init_Create_0], self);
  RValue_Free(&result);
  RValue_SetUndefined(&result);
  ConstructorScope constructor(self, kRow_struct3_obj_init_Create_0);
  scope.SetLine(1);
  Text size("Med"), difficulty("norm");
  Write(Obj(self), kVar_size, size.value);
  Write(Obj(self), kVar_difficulty, difficulty.value);
  return result;
}

GAME_ROW(vsl_Object_obj_init_Step_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_init_Step_0], self);
  scope.SetLine(4);
  // Group 2 is asked about only once group 1 is ready.
  for (int32_t group : kGroups) {
    if (!g_groups.refused[group] && !GroupLoaded(self, other, group)) return result;
  }
  scope.SetLine(5);
  screen::RoomGoto(self, other, kRoom_menu);
  return result;
}

GAME_ROW(vsl_Object_obj_trans_PreCreate_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_trans_PreCreate_0], self);
  scope.SetLine(1);
  Event_PerformInherited(self, other);
  return result;
}

GAME_ROW(vsl_Object_obj_trans_Create_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_trans_Create_0], self);
  scope.SetLine(2);
  screen::SetAlarm(self, 0, kPauseSteps);
  return result;
}

GAME_ROW(vsl_Object_obj_trans_Alarm_0) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_obj_trans_Alarm_0], self);
  scope.SetLine(3);
  screen::RoomGoto(self, other, kRoom_menu);
  return result;
}
