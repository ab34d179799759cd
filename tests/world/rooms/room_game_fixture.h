// A writer-built game of two rooms for the tests of the frame step and the
// room lifecycle. obj_logger handles the creation, game, room, step,
// clean-up, animation-end, end-of-path, Alarm 0 and Outside Room events;
// obj_keeper is its persistent child. rm_first holds a logger with pre-create and creation
// code and a keeper, and has creation code; rm_second holds a logger. Every
// handler and code is a row of a test link record that logs its call (row,
// self's id, the current event and room) and runs a hook the test may set.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/room_table.h"
#include "runner/world/rooms/run_state.h"
#include "tests/data/data_test_support.h"
#include "tests/support/instance_test_support.h"

namespace room_game {

constexpr int32_t kLogger = 0, kKeeper = 1;
constexpr int32_t kFirst = 0, kSecond = 1;
constexpr int32_t kFirstLogger = 100001, kKeeperId = 100002, kSecondLogger = 100003;
constexpr uint32_t kFirstColour = 0x112233, kSecondColour = 0x445566;

enum Row : int32_t {
  kPreCreate,
  kCreate,
  kGameStart,
  kGameEnd,
  kRoomStart,
  kRoomEnd,
  kBeginStep,
  kStep,
  kEndStep,
  kCleanUp,
  kAnimationEnd,
  kEndOfPath,
  kPreCreateCode,
  kCreationCode,
  kRoomCode,
  kAlarm0,
  kOutsideRoom,
  kMoment,
  kRowCount
};

inline const char* const kRowNames[kRowCount] = {
    "PreCreate", "Create",  "GameStart", "GameEnd",      "RoomStart",  "RoomEnd",
    "BeginStep", "Step",    "EndStep",   "CleanUp",      "AnimationEnd", "EndOfPath",
    "PreCreateCode", "CreationCode", "RoomCode", "Alarm0",       "OutsideRoom", "Moment"};

struct Call {
  int32_t row;
  int32_t self;  // the instance's id; -1 for the global object
  int32_t event_type;
  int32_t room;  // the current room index

  bool operator==(const Call&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Call& c) {
  return out << kRowNames[c.row] << "(" << c.self << " type " << c.event_type << " room " << c.room
             << ")";
}

inline std::vector<Call> g_calls;
inline void (*g_hooks[kRowCount])(CInstance* self) = {};

template <int32_t N>
RValue& RowFunction(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  const bool global = reinterpret_cast<KKObjectBase*>(self) == g_JSGlobalObject;
  g_calls.push_back(
      {N, global ? -1 : self->id, g_CurrentEventContext.event_type, g_CurrentRoomIndex});
  if (g_hooks[N] != nullptr) g_hooks[N](self);
  return result;
}

template <int32_t... N>
constexpr std::array<CompiledCodeRow, sizeof...(N)> MakeRows(std::integer_sequence<int32_t, N...>) {
  return {CompiledCodeRow{"vsl_Object_event", RowFunction<N>, nullptr}...};
}

inline const std::array<CompiledCodeRow, kRowCount> kRows =
    MakeRows(std::make_integer_sequence<int32_t, kRowCount>());

inline VSLVariableRecord* g_no_variables[] = {nullptr};
inline VSLFunctionRecord* g_no_functions[] = {nullptr};

inline void Link(VSLLinkRecord* record) {
  record->code_count = kRowCount;
  record->variables = g_no_variables;
  record->functions = g_no_functions;
  record->rows = kRows.data();
}

inline std::vector<std::optional<datafile::Object>> Objects() {
  datafile::Object logger;
  logger.name = "obj_logger";
  auto on = [&logger](int32_t type, int32_t number, Row row) {
    logger.events[type].push_back({number, row});
  };
  on(EVENT_PRE_CREATE, 0, kPreCreate);
  on(EVENT_CREATE, 0, kCreate);
  on(EVENT_OTHER, 2, kGameStart);
  on(EVENT_OTHER, 3, kGameEnd);
  on(EVENT_OTHER, 4, kRoomStart);
  on(EVENT_OTHER, 5, kRoomEnd);
  on(EVENT_OTHER, 7, kAnimationEnd);
  on(EVENT_OTHER, 8, kEndOfPath);
  on(EVENT_STEP, 1, kBeginStep);
  on(EVENT_STEP, 0, kStep);
  on(EVENT_STEP, 2, kEndStep);
  on(EVENT_CLEANUP, 0, kCleanUp);
  on(EVENT_ALARM, 0, kAlarm0);
  on(EVENT_OTHER, 0, kOutsideRoom);
  datafile::Object keeper;
  keeper.name = "obj_keeper";
  keeper.parent = kLogger;
  keeper.persistent = true;
  return {logger, keeper};
}

inline std::vector<std::optional<datafile::RoomRecord>> Rooms() {
  datafile::RoomRecord first;
  first.name = "rm_first";
  first.colour = kFirstColour;
  first.creation_code = kRoomCode;
  datafile::RoomInstanceEntry logger;
  logger.object = kLogger;
  logger.id = kFirstLogger;
  logger.precreate_code = kPreCreateCode;
  logger.creation_code = kCreationCode;
  datafile::RoomInstanceEntry keeper;
  keeper.object = kKeeper;
  keeper.id = kKeeperId;
  first.instances = {logger, keeper};
  datafile::RoomRecord second;
  second.name = "rm_second";
  second.colour = kSecondColour;
  datafile::RoomInstanceEntry other;
  other.object = kLogger;
  other.id = kSecondLogger;
  second.instances = {other};
  return {first, second};
}

// Writes chunks of the test's own after the rooms.
using ExtraChunks = void (*)(datafile::DataFileWriter& writer);

inline std::vector<uint8_t> Image(const std::vector<std::optional<datafile::RoomRecord>>& rooms,
                                  std::vector<int32_t> order = {kFirst, kSecond},
                                  ExtraChunks extra = nullptr) {
  datafile::DataFileWriter w;
  datafile::Header header;
  header.last_instance_id = kSecondLogger;
  header.room_order = std::move(order);
  w.Gen8(header);
  w.Strg();
  w.Objt(Objects());
  w.Room(rooms);
  if (extra != nullptr) extra(w);
  return w.Finish();
}

// Loads the game (both passes, compiled mode with the rows above) and
// prepares it; the test then starts it.
class RoomGameTest : public data_test::LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    // A whole run earlier in the process ends with its quit still asked for.
    g_QuitRequested = false;
    g_calls.clear();
    for (auto& hook : g_hooks) hook = nullptr;
    LinkRecord_SetLinkFunction(Link);
    LinkRecord_Load();
  }
  void TearDown() override {
    test_support::FreeInstancesAndRoom();
    RoomLifecycle_Reset();
    FrameStages_Reset();
    Code_Free();
    LinkRecord_SetLinkFunction(nullptr);
    LoaderTest::TearDown();
  }

  bool Load(const std::vector<std::optional<datafile::RoomRecord>>& rooms = Rooms(),
            std::vector<int32_t> order = {kFirst, kSecond}, ExtraChunks extra = nullptr) {
    image = Image(rooms, std::move(order), extra);
    if (!BothPasses() || !PrepareGame()) return false;
    Room_SetLastInstanceId(g_GameHeader.last_instance_id);
    return true;
  }

  // The calls logged since the last look, which are then forgotten.
  static std::vector<Call> Take() {
    std::vector<Call> calls = std::move(g_calls);
    g_calls.clear();
    return calls;
  }

  static CRoom* Current() { return g_CurrentRoom; }
};

}  // namespace room_game
