// The id counters that new instances and legacy tiles draw from, set from
// the game header: a new instance takes the last id plus one and the
// counter advances.
#pragma once

#include <cstdint>

void Room_SetLastInstanceId(int32_t id);
int32_t Room_LastInstanceId();
// Advances the counter; the new id.
int32_t Room_NewInstanceId();
void Room_SetLastTileId(int32_t id);
int32_t Room_LastTileId();
// Both back to 0.
void RoomIds_Reset();
