// Helpers of the variable-access and variable-builtin tests: a small
// builtin-variable table (instance rows x and y, game rows score, room and
// fps), a global object, object classes, instances in a room, and a fixture
// that puts every global back.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/variable_access.h"
#include "runner/core/structs/js_globals.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_iterator.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/rooms/room.h"
#include "tests/support/collected_test.h"
#include "tests/support/instance_test_support.h"

namespace variable_test {

using namespace test_support;

// Rows of the test table.
constexpr int32_t kRowX = 0;
constexpr int32_t kRowY = 1;
constexpr int32_t kRowScore = 2;  // the first game-level row
constexpr int32_t kRowRoom = 3;
constexpr int32_t kRowFps = 4;  // read-only

inline double g_score = 0;
inline double g_room = 7;

inline bool GetX(CInstance* o, int32_t, RValue* out) {
  RValue_SetReal(out, o->x);
  return true;
}
inline bool SetX(CInstance* o, int32_t, RValue* v) {
  o->x = float(RValue_ToReal(v));
  return true;
}
inline bool GetY(CInstance* o, int32_t, RValue* out) {
  RValue_SetReal(out, o->y);
  return true;
}
inline bool SetY(CInstance* o, int32_t, RValue* v) {
  o->y = float(RValue_ToReal(v));
  return true;
}
inline bool GetScore(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, g_score);
  return true;
}
inline bool SetScore(CInstance*, int32_t, RValue* v) {
  g_score = RValue_ToReal(v);
  return true;
}
inline bool GetRoom(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, g_room);
  return true;
}
inline bool SetRoom(CInstance*, int32_t, RValue* v) {
  g_room = RValue_ToReal(v);
  return true;
}
inline bool GetFps(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, 60);
  return true;
}

// A number, int32 or bool as a double; NaN for any other kind.
inline double Number(const RValue& v) {
  uint32_t kind = RValue_Kind(&v);
  return kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_BOOL ? RValue_ToReal(&v)
                                                                        : __builtin_nan("");
}

class VariableTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    g_GameHeaderFlags.bytecode_format = 17;
    Code_Variable_Init(0, 0);
    Variable_BuiltIn_Clear();
    Variable_BuiltIn_Add("x", GetX, SetX, true);
    Variable_BuiltIn_Add("y", GetY, SetY, true);
    g_FirstGlobalBuiltinVariable = g_BuiltinVariableCount;
    Variable_BuiltIn_Add("score", GetScore, SetScore, true);
    Variable_BuiltIn_Add("room", GetRoom, SetRoom, true);
    Variable_BuiltIn_Add("fps", GetFps, nullptr, false);
    g_score = 0;
    g_room = 7;
    global = NewStruct(4);
    g_JSGlobalObject = global;
    g_JSGlobalScope = global;
  }

  void TearDown() override {
    FreeInstancesAndRoom();
    g_GlobalVariableCount = 0;
    g_FirstGlobalBuiltinVariable = 0;
    Variable_BuiltIn_Clear();
    Code_Function_Free();
    CollectedTest::TearDown();
  }

  // A bare struct; slot count 0 unless given.
  static KKObjectBase* NewStruct(int32_t slot_count = 0) {
    return KKObjectBase_AllocPooled(slot_count, KIND_UNSET, OBJECT_KIND_STRUCT, false);
  }

  // A registered instance, entered in its class's lists.
  static CInstance* NewInstance(int32_t id, int32_t object_index, float x = 0, float y = 0) {
    auto* instance = new CInstance(x, y, id, object_index, true);
    InstanceTable_Insert(instance);
    return instance;
  }

  // Makes the room current with these instances (of one depth) as its
  // active list.
  void MakeRoom(std::initializer_list<CInstance*> instances) {
    room.active = RoomInstanceList{};
    for (CInstance* i : instances) {
      i->room_previous = i->room_next = nullptr;
      InstanceDepthList_Insert(&room.active, i);
    }
    g_CurrentRoom = &room;
  }

  static int32_t Id(const char* name) { return Code_Variable_FindOrAdd(name); }

  KKObjectBase* global = nullptr;
  CRoom room;
};

}  // namespace variable_test
