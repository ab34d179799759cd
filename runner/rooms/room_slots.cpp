// The room's instance records added at run time, its legacy tiles and the
// scrolling of its legacy background slots.
#include "runner/base/memory_manager.h"
#include "runner/instances/room_ids.h"
#include "runner/rooms/room.h"

int32_t CRoom::AddInstanceRecord(float x, float y, int32_t object_index) {
  const int32_t count = instance_record_count + 1;
  // Each call grows the block by exactly one record. The block may move, so pointers into it do
  // not survive a call.
  instance_records = static_cast<RoomInstanceRecord*>(
      MM_ReAlloc(instance_records, uint64_t(count) * sizeof(RoomInstanceRecord)));
  RoomInstanceRecord& record = instance_records[instance_record_count];
  record.x = Room_TruncToInt32(x);
  record.y = Room_TruncToInt32(y);
  record.object_index = object_index;
  // The record's id is a fresh instance id, and it is also the return value.
  record.id = Room_NewInstanceId();
  // Code-table index 0 may hold another instance's creation code.
  record.creation_code = -1;
  record.precreate_code = -1;
  record.xscale = 1.0f;
  record.yscale = 1.0f;
  record.image_speed = 1.0f;
  record.image_index = 0;
  record.colour = 0xFFFFFFFFu;
  record.angle = 0.0f;
  // The count rises only after every field of the new record is set.
  instance_record_count = count;
  return record.id;
}

void CRoom::ClearInstanceRecords() {
  MM_Free(instance_records);
  instance_records = nullptr;
  instance_record_count = 0;
}

// Each background moves by its speed on every call, with no wrapping.
void CRoom::ScrollBackgrounds() {
  for (RoomBackground& b : backgrounds) {
    b.x += b.hspeed;
    b.y += b.vspeed;
  }
}

// This is an insertion sort with the largest depth first. Only strictly smaller depths shift, so
// equal depths keep their order. For example, depths 5, 10, 5 become 10, 5, 5.
void CRoom::SortTilesByDepth() {
  for (int32_t k = 1; k < tile_count; ++k) {
    const RoomTile moving = tiles[k];
    int32_t at = k;
    for (; at > 0 && tiles[at - 1].depth < moving.depth; --at) tiles[at] = tiles[at - 1];
    tiles[at] = moving;
  }
}

void CRoom::SetTiles(const RoomTile* from, int32_t count) {
  MM_Free(tiles);
  tiles = nullptr;
  tile_count = 0;
  tile_capacity = 0;
  // A count of 0 or less leaves the room with no tiles, and from is not read.
  if (count <= 0) return;
  tiles = static_cast<RoomTile*>(MM_Alloc(uint64_t(count) * sizeof(RoomTile)));
  for (int32_t k = 0; k < count; ++k) tiles[k] = from[k];
  tile_count = count;
  tile_capacity = count;
}

void CRoom::SetTilesFromRecords(const RoomTileRecord* records, int32_t count) {
  // The old tiles are freed first, and the fields are zeroed.
  SetTiles(nullptr, 0);
  if (count <= 0) return;
  tiles = static_cast<RoomTile*>(MM_Alloc(uint64_t(count) * sizeof(RoomTile)));
  for (int32_t k = 0; k < count; ++k) {
    const RoomTileRecord& r = records[k];
    // The low 24 bits of the colour stay as the colour, and the top byte becomes alpha. For
    // example, 0x80FFFFFF gives alpha 128/255, about 0.5.
    tiles[k] = RoomTile{float(r.x),     float(r.y),        r.background,     r.left,
                        r.top,          r.width,           r.height,         float(r.depth),
                        r.id,           r.xscale,          r.yscale,         r.colour & 0xFFFFFFu,
                        float(r.colour >> 24) / 255.0f,    true};
  }
  tile_count = count;
  // The capacity equals the count, with no spare room.
  tile_capacity = count;
}
