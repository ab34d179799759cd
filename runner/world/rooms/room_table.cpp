// The room table, the room order walks and LiveRooms.
#include "runner/world/rooms/room_table.h"

#include <cstring>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/base/named_asset_table.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/data/chunk_handlers.h"
#include "runner/data/chunk_walk.h"
#include "runner/data/game_header.h"
#include "runner/world/rooms/frame_step.h"
#include "runner/world/rooms/layer_variables.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/room_view_services.h"
#include "runner/world/rooms/world_stages.h"

RoomSlots LiveRooms;

namespace {

// Each entry owns its room; a room's name is the name of its entry.
RoomSlots g_rooms;

void SetLength(RoomSlots* slots, int32_t length) {
  if (length == slots->count) return;
  for (int32_t k = length; k < slots->count; ++k) delete slots->items[k];
  if (length == 0) {
    MM_Free(slots->items);
    slots->items = nullptr;
  } else {
    slots->items =
        static_cast<CRoom**>(MM_ReAlloc(slots->items, uint64_t(length) * sizeof(CRoom*)));
    for (int32_t k = slots->count; k < length; ++k) slots->items[k] = nullptr;
  }
  slots->count = length;
}

// A new room at the end of the table, named after its index.
int32_t AppendNewRoom(CRoom* room) {
  const int32_t index = g_rooms.count;
  SetLength(&g_rooms, index + 1);
  g_rooms.items[index] = room;
  char* name = AssetTable_NewName("room", index);
  room->SetName(name);
  MM_Free(name);
  return index;
}

void FreeOrder() {
  MM_Free(g_GameHeader.room_order);
  g_GameHeader.room_order = nullptr;
  g_GameHeader.room_order_count = 0;
}

}  // namespace

void Room_Init() {
  SetLength(&g_rooms, 0);
  FreeOrder();
  if (g_GameHeaderFlags.newer_runtime) g_RoomViewServices.rooms_loading();
}

bool Room_Load(const DataImage& image, uint64_t body, uint64_t length) {
  uint32_t count = 0;
  if (length < 4 || !DataImage_ReadU32(image, body, &count) || count > (length - 4) / 4) {
    return DataFile_Reject("ROOM", "count larger than the chunk");
  }
  SetLength(&g_rooms, 0);
  SetLength(&g_rooms, int32_t(count));
  // Lists that share entries could name far more records than the file
  // holds.
  int64_t entry_budget = int64_t(image.size / 4);
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t at = 0;
    DataImage_ReadU32(image, body + 4 + uint64_t(k) * 4, &at);
    if (at == 0) continue;
    auto* room = new CRoom();
    g_rooms.items[k] = room;
    if (const char* fault = room->LoadFromRecord(image, at, &entry_budget)) {
      return DataFile_Reject("ROOM", "room %u: %s", k, fault);
    }
  }
  if (g_GameHeaderFlags.newer_runtime) g_RoomViewServices.rooms_loaded();
  return true;
}

bool Room_Prepare() { return true; }

CRoom* Room_Get(int32_t index) { return AssetTable_Get(g_rooms, index); }

bool Room_Exists(int32_t index) { return Room_Get(index) != nullptr; }

// A room's name is held by the room itself, not beside it in the table.
const char* Room_GetName(int32_t index) {
  const CRoom* room = Room_Get(index);
  return room != nullptr && room->name != nullptr ? room->name : kAssetUndefinedName;
}

int32_t Room_Find(const char* name) {
  for (int32_t k = 0; k < g_rooms.count; ++k) {
    const CRoom* room = g_rooms.items[k];
    if (room != nullptr && room->name != nullptr && std::strcmp(room->name, name) == 0) return k;
  }
  return -1;
}

int32_t Room_Count() { return g_rooms.count; }

int32_t Room_CountUsed() { return AssetTable_CountLoaded(g_rooms); }

int32_t Room_First() {
  return g_GameHeader.room_order_count > 0 ? g_GameHeader.room_order[0] : -1;
}

int32_t Room_Last() {
  const int32_t n = g_GameHeader.room_order_count;
  return n > 0 ? g_GameHeader.room_order[n - 1] : -1;
}

// A room missing from the order ends the walks at their last place: the
// order's second entry (next) or its second-to-last (previous).
int32_t Room_Next(int32_t room) {
  const int32_t n = g_GameHeader.room_order_count;
  const int32_t* order = g_GameHeader.room_order;
  if (n < 2) return -1;
  int32_t at = n - 2;
  while (at > 0 && order[at] != room) --at;
  return order[at + 1];
}

int32_t Room_Previous(int32_t room) {
  const int32_t n = g_GameHeader.room_order_count;
  const int32_t* order = g_GameHeader.room_order;
  if (n < 2) return -1;
  int32_t at = 1;
  while (at < n - 1 && order[at] != room) ++at;
  return order[at - 1];
}

int32_t Room_Add() {
  auto* room = new CRoom();
  room->CreateOwnRecord();
  return AppendNewRoom(room);
}

int32_t Room_Duplicate(int32_t source) {
  const CRoom* from = Room_Get(source);
  if (from == nullptr) return -1;
  auto* room = new CRoom();
  room->owns_record = true;
  room->CopyFrom(from, false, false);
  return AppendNewRoom(room);
}

// The target keeps its name. Its new room holds no instances: it makes the
// source's instances each time it starts, as its copies do.
bool Room_Assign(int32_t target, int32_t source) {
  CRoom* old = Room_Get(target);
  const CRoom* from = Room_Get(source);
  if (old == nullptr || from == nullptr) return false;
  auto* room = new CRoom();
  room->SetName(old->name);
  room->CopyFrom(from, false, false);
  g_rooms.items[target] = room;
  delete old;
  return true;
}

void Room_FreeAll() {
  Run_SetCurrentRoom(nullptr);
  SetLength(&LiveRooms, 0);
  SetLength(&g_rooms, 0);
  FreeOrder();
}

void Room_Free() {
  Room_FreeAll();
  g_FrameCounter = 0;
}

void LiveRooms_SetLength(int32_t length) { SetLength(&LiveRooms, length); }

namespace {

// The per-game counters go back to their start before the rooms are
// prepared, once the game's header and options are read.
bool PrepareRooms() {
  Run_ResetGameCounters();
  return Room_Prepare();
}

constexpr ChunkHandler kChunkRows[] = {{"ROOM", Room_Init, Room_Load, PrepareRooms}};

}  // namespace

void Rooms_InstallServices() {
  g_ErrorServices.room_name = Room_GetName;
  ChunkHandlers_Register(kChunkRows);
  LayerVariables_Provide();
  World_RegisterFrameStages();
}
