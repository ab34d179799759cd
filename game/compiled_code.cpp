// The compiled game's link record. Until the game's own code exists it
// holds the demo's two event handlers: the demo object sets its first
// alarm as it is created, and the alarm sends the game to the next room,
// from the last one back to the first.
#include "game/compiled_code.h"

#include "runner/data/link_record.h"
#include "runner/foundation/rvalue.h"
#include "runner/instances/instance.h"
#include "runner/rooms/room_commands.h"
#include "runner/rooms/room_table.h"
#include "runner/script/compiled_link.h"
#include "runner/instances/current_room.h"

namespace {

constexpr int32_t kDemoRoomSeconds = 2;
constexpr int32_t kDemoSpeed = 60;

RValue& DemoCreate(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  self->alarm[0] = kDemoRoomSeconds * kDemoSpeed;
  return result;
}

RValue& DemoAlarm(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  if (g_CurrentRoomIndex == Room_Last()) {
    Command_RoomGoto(Room_First(), 0);
  } else {
    Command_RoomGotoNext(0);
  }
  return result;
}

const CompiledCodeRow kRows[] = {
    {"vsl_Object_obj_demo_Create_0", DemoCreate, nullptr},
    {"vsl_Object_obj_demo_Alarm_0", DemoAlarm, nullptr},
};

VSLVariableRecord* g_variables[] = {nullptr};
VSLFunctionRecord* g_functions[] = {nullptr};

}  // namespace

void LinkCompiledCode(VSLLinkRecord* record) {
  record->global_count = 0;
  record->instance_count = 0;
  record->code_count = int32_t(sizeof kRows / sizeof kRows[0]);
  record->variables = g_variables;
  record->functions = g_functions;
  record->rows = kRows;
}
