// Audio groups: the table the game data names (group 0 the default one,
// whose sounds live in the game data), each group's sounds, and the loading
// and unloading of the other groups from their files "audiogroup%d.dat".
// A load reads and checks the file on the main thread, binds the group's
// sounds to its entries, and prepares them on a load thread; the update,
// once per frame, finishes loads (posting the kind-72 event) and unloads.
#pragma once

#include <cstdint>

struct SoundAsset;
struct ThreadObject;

enum AudioGroupState : int32_t {
  AUDIO_GROUP_UNLOADED = 0,
  AUDIO_GROUP_LOADING = 1,
  AUDIO_GROUP_LOADED = 2,
  AUDIO_GROUP_UNLOADING = 3,
};

struct AudioGroup {
  int32_t state;  // AudioGroupState; changed on the main thread only
  int32_t id;
  int32_t sound_count;
  int32_t sound_fill;
  int32_t prepared;  // counted by the load thread
  int32_t progress;  // percent; under the thread's lock
  uint8_t* image;    // owned: the group's file while loading, loaded or unloading
  int32_t image_size;
  char* name;            // owned
  ThreadObject* thread;  // owned, made at the first load and kept
  SoundAsset** sounds;   // owned list, not the sounds
};

// A table of count fresh records (the old one freed).
void AudioGroups_Resize(int32_t count);
// Null outside the table.
AudioGroup* AudioGroups_Get(int32_t group);
// An owned copy of the text (null: none) replaces the name.
void AudioGroup_SetName(AudioGroup* group, const char* name);
// Whether the game data named any group.
bool AudioGroups_Exist();
// Group 0 always; another group once loaded.
bool AudioGroup_IsLoaded(int32_t group);
// 100 for group 0 and loaded groups; the counted percent while loading; 0
// otherwise.
double AudioGroups_LoadProgress(int32_t group);
// "<undefined>" outside the table.
const char* AudioGroups_GetName(int32_t group);
// Fills each group's list with its sounds, in table order.
void AudioGroups_AssignSounds(SoundAsset* const* sounds, int32_t count);
// One more sound of the group prepared (from the load thread).
void AudioGroup_CountPrepared(AudioGroup* group);
// An empty table; running load threads are waited for first.
void AudioGroups_Free();

// Behind audio_group_load: false for group 0, ids outside the table, groups
// without sounds, groups not unloaded, and files missing or malformed.
bool AudioGroup_StartLoad(int32_t group);
// The rest of a load once the group's file is read: the image (a
// memory-manager block, now the group's) is checked, bound and prepared; a
// malformed one is refused ("Format error loading ", the file name) and
// freed.
bool AudioGroup_LoadImage(AudioGroup* group, uint8_t* image, int32_t size, const char* file_name);
// Behind audio_group_unload: a loaded group stops its voices and unloads
// once none plays.
bool AudioGroup_Unload(int32_t group);
// Once per frame from the audio tick: finished loads and idle unloads.
void AudioGroup_Update();

// How load threads are started (the thread layer's start by default); a
// start that fails prepares the group on the calling thread instead.
using AudioGroupThreadStart = bool (*)(ThreadObject* thread, int (*body)(ThreadObject*),
                                       void* argument, const char* name, int priority);
void AudioGroups_SetThreadStart(AudioGroupThreadStart start);
