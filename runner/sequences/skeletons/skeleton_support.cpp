// The skeletal sprites' list and map helpers and their frame rate.
#include "runner/sequences/skeletons/skeleton_support.h"

#include "runner/base/frame_timer.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/sequences/skeletons/skeleton_sprite.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/room.h"

void SkeletonDs_ListAddString(int32_t list, const char* text) {
  CDS_List* target = DsList_Get(list);
  if (target == nullptr) return;
  // The local value is released after Add on this path.
  RValue value;
  RValue_InitString(&value, text);
  target->Add(&value);
  RValue_Free(&value);
}

void SkeletonDs_MapSetReal(int32_t map, const char* key, double number) {
  // The lock is held across the lookup and the write, and is released when the function returns.
  DsLock lock;
  CDS_Map* target = DsMap_Get(map);
  if (target == nullptr) return;
  RValue k;
  RValue_InitString(&k, key);
  RValue v;
  RValue_SetReal(&v, number);
  target->Set(&k, &v);
  RValue_Free(&k);
}

void SkeletonDs_MapSetString(int32_t map, const char* key, const char* text) {
  DsLock lock;
  CDS_Map* target = DsMap_Get(map);
  if (target == nullptr) return;
  RValue k;
  RValue_InitString(&k, key);
  RValue v;
  RValue_InitString(&v, text);
  target->Set(&k, &v);
  RValue_Free(&k);
  RValue_Free(&v);
}

// The output is left untouched when the function returns false.
bool SkeletonDs_MapReadReal(int32_t map, const char* key, float* out) {
  DsLock lock;
  CDS_Map* target = DsMap_Get(map);
  if (target == nullptr) return false;
  RValue k;
  RValue_InitString(&k, key);
  const CDS_MapPair* pair = target->Find(&k);
  RValue_Free(&k);
  // The stored value is converted to a real and narrowed to float.
  if (pair == nullptr) return false;
  *out = float(RValue_ToReal(&pair->value));
  return true;
}

double Skeleton_FrameRate(const CSprite* sprite) {
  // For example, an older game in a room of speed 60 gets 60, and 30 is used between rooms.
  if (!g_GameHeaderFlags.newer_runtime) {
    return g_CurrentRoom != nullptr ? double(g_CurrentRoom->speed) : 30.0;
  }
  // A playback_speed_kind of 1 is a speed given per game frame, so the frame timer's rate is used
  // instead.
  if (sprite != nullptr && sprite->playback_speed_kind != 1) return sprite->playback_speed;
  return FrameTimer_GetFPS(&g_FrameTimer);
}
