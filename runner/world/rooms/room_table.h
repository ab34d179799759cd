// The room table: one template room per room index, built from the data
// file's ROOM chunk, with the room names and the room order of the general
// header; and LiveRooms, the running or kept copy of each room.
#pragma once

#include <cstdint>

class CRoom;
struct DataImage;

struct RoomSlots {
  CRoom** items = nullptr;  // a slot may be empty
  int32_t count = 0;
};
extern RoomSlots LiveRooms;

// Empties the table, the names and the room order.
void Room_Init();
// Reads "ROOM": u32 count, then count u32 record offsets (0: no room). A
// malformed chunk or record is reported naming the chunk: false.
bool Room_Load(const DataImage& image, uint64_t body, uint64_t length);
// Logs its step; nothing to prepare.
bool Room_Prepare();
// Null outside 0 .. count - 1; the entry itself may be empty.
CRoom* Room_Get(int32_t index);
bool Room_Exists(int32_t index);
// "<undefined>" outside the table or for an empty entry.
const char* Room_GetName(int32_t index);
// The lowest index holding a room of exactly that name, or -1.
int32_t Room_Find(const char* name);
// Entries, empty ones included.
int32_t Room_Count();
int32_t Room_CountUsed();
// The first and last rooms of the room order; -1 for an empty order.
int32_t Room_First();
int32_t Room_Last();
// The room after (before) the room's place in the order: the last place
// below the end (the first above the start) where it occurs; -1 when the
// order has fewer than 2 rooms.
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);
// Appends a room of its own named "__newroom<index>"; gives its index.
int32_t Room_Add();
// Appends a copy of the source room, without instances, owning its
// records; -1 when the source holds no room.
int32_t Room_Duplicate(int32_t source);
// The target entry becomes a new copy of the source that creates the
// source's instances when it starts; the old target room goes. False
// unless both entries hold rooms.
bool Room_Assign(int32_t target, int32_t source);
// No current room, no live rooms, an empty table and order.
void Room_FreeAll();
// Room_FreeAll, and the frame counter back to 0.
void Room_Free();

// Grows or shrinks LiveRooms; slots added are empty, rooms dropped go.
void LiveRooms_SetLength(int32_t length);

// The room table's entries in the loader's services and the error report.
void Rooms_InstallServices();
