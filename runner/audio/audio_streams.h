// Streams (sounds a script makes from an Ogg file, decoded while they play,
// ids from 300000) and the front end of sync groups, which the Ogg manager
// carries out.
#pragma once

#include <cstdint>

// The stream id, -1 when the file is in neither the save area nor the
// program's folder.
int32_t Audio_CreateStream(const char* name);
// 1, or -1 for an id that names no stream.
int32_t Audio_DestroyStream(int32_t id);
int32_t Audio_CreateSyncGroup(bool looping);
void Audio_DestroySyncGroup(int32_t group);
// The sound's slot in the group, or -1 (0 when the group does not exist).
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t sound_id);
void Audio_StartSyncGroup(int32_t group);
void Audio_StopSyncGroup(int32_t group);
void Audio_PauseSyncGroup(int32_t group);
void Audio_ResumeSyncGroup(int32_t group);
float Audio_SyncGroupGetTrackPos(int32_t group);
bool Audio_SyncGroupIsPlaying(int32_t group);
// -1 hides the sync-group view (and every other audio view); another id
// shows that group's.
void Audio_SyncGroupDebug(int32_t group);
