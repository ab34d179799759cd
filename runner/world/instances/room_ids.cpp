// The last-instance-id and last-tile-id counters.
#include "runner/world/instances/room_ids.h"

namespace {

int32_t g_last_instance_id = 0;
int32_t g_last_tile_id = 0;

}  // namespace

void Room_SetLastInstanceId(int32_t id) { g_last_instance_id = id; }

int32_t Room_LastInstanceId() { return g_last_instance_id; }

// Pre-increment: with a last id of 100000, the call returns 100001 and that becomes the new last
// id.
int32_t Room_NewInstanceId() { return ++g_last_instance_id; }

void Room_SetLastTileId(int32_t id) { g_last_tile_id = id; }

int32_t Room_LastTileId() { return g_last_tile_id; }

void RoomIds_Reset() {
  g_last_instance_id = 0;
  g_last_tile_id = 0;
}
