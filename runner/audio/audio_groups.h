// The audio-group table as the game data names it: one record per group
// (group 0 the default one, whose sounds live in the game data), its name,
// load state and the list of its sounds.
#pragma once

#include <cstdint>

struct SoundAsset;

struct AudioGroup {
  int32_t id;
  int32_t state;  // 2: loaded
  char* name;     // owned
  int32_t sound_count;
  int32_t sound_fill;
  SoundAsset** sounds;  // owned list, not the sounds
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
// Fills each group's list with its sounds, in table order.
void AudioGroups_AssignSounds(SoundAsset* const* sounds, int32_t count);
// An empty table.
void AudioGroups_Free();
