// The audio-group table, the lists of the sounds of each group and the
// queries on a group's state and progress.
#include "runner/audio/audio_groups.h"

#include "runner/audio/sound_asset.h"
#include "runner/base/memory_manager.h"
#include "runner/base/mutex.h"
#include "runner/base/thread.h"
#include "runner/core/foundation/ref_string.h"

namespace {

// Owned array of owned records; a group's id is its index, so AudioGroups_Get(g) returns the
// record whose id is g, and group 0 has a record too.
AudioGroup** g_groups = nullptr;
int32_t g_count = 0;

// A null thread means the group was never loaded. The join comes before the mutex is destroyed
// because CountPrepared, on the load thread, takes that mutex.
void FreeThread(ThreadObject* thread) {
  if (thread == nullptr) return;
  Thread_Join(thread);
  if (thread->term_mutex != nullptr) {
    Mutex_Destroy(thread->term_mutex);
    delete thread->term_mutex;
  }
  delete thread;
}

}  // namespace

// Frees each record's image, name and sound list, but not the sounds the list points at. With an
// empty table only the null array is freed.
void AudioGroups_Free() {
  for (int32_t i = 0; i < g_count; ++i) {
    // The load thread prepares the group's sounds: it goes first.
    FreeThread(g_groups[i]->thread);
    MemoryManager::Free(g_groups[i]->image);
    MemoryManager::Free(g_groups[i]->name);
    MemoryManager::Free(g_groups[i]->sounds);
    delete g_groups[i];
  }
  MemoryManager::Free(g_groups);
  g_groups = nullptr;
  g_count = 0;
}

// Every call starts from an empty table, so records come back zeroed and unloaded. For example,
// count 3 gives ids 0, 1 and 2, and a count of 0 or less leaves no table.
void AudioGroups_Resize(int32_t count) {
  AudioGroups_Free();
  if (count <= 0) return;
  g_groups = static_cast<AudioGroup**>(MM_Alloc(sizeof(AudioGroup*) * size_t(count)));
  for (int32_t i = 0; i < count; ++i) {
    g_groups[i] = new AudioGroup{};
    g_groups[i]->id = i;
  }
  g_count = count;
}

AudioGroup* AudioGroups_Get(int32_t group) {
  return group >= 0 && group < g_count ? g_groups[group] : nullptr;
}

void AudioGroup_SetName(AudioGroup* group, const char* name) {
  MemoryManager::Free(group->name);
  group->name = name != nullptr ? String_Duplicate(name) : nullptr;
}

bool AudioGroups_Exist() { return g_count > 0; }

bool AudioGroup_IsLoaded(int32_t group) {
  // Group 0's sounds live in the game data, so it counts as loaded without any file.
  if (group == 0) return true;
  const AudioGroup* g = AudioGroups_Get(group);
  return g != nullptr && g->state == AUDIO_GROUP_LOADED;
}

double AudioGroups_LoadProgress(int32_t group) {
  if (group == 0) return 100.0;
  const AudioGroup* g = AudioGroups_Get(group);
  if (g == nullptr) return 0.0;
  if (g->state == AUDIO_GROUP_LOADED) return 100.0;
  // On a group's first load the state turns to loading before its thread exists, so the progress
  // reads 0 until there is a lock to take.
  if (g->state != AUDIO_GROUP_LOADING || g->thread == nullptr) return 0.0;
  MutexGuard lock(g->thread->term_mutex);
  return double(g->progress);
}

const char* AudioGroups_GetName(int32_t group) {
  const AudioGroup* g = AudioGroups_Get(group);
  return g != nullptr && g->name != nullptr ? g->name : "<undefined>";
}

// Integer percent: 3 of 8 sounds prepared gives 300 / 8 = 37. Without a thread there is no lock to
// take, so the value is written directly.
void AudioGroup_CountPrepared(AudioGroup* group) {
  ++group->prepared;
  const int32_t progress = group->sound_count > 0 ? group->prepared * 100 / group->sound_count : 0;
  if (group->thread == nullptr) {
    group->progress = progress;
    return;
  }
  MutexGuard lock(group->thread->term_mutex);
  group->progress = progress;
}

// The first pass counts each group's sounds so that each list is allocated once at its full size;
// the second pass fills it in table order. Both passes skip null sounds and groups outside the
// table, so the fills match the counts.
void AudioGroups_AssignSounds(SoundAsset* const* sounds, int32_t count) {
  if (g_count == 0) return;
  for (int32_t i = 0; i < count; ++i) {
    if (AudioGroup* g = sounds[i] != nullptr ? AudioGroups_Get(sounds[i]->group) : nullptr) {
      ++g->sound_count;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    AudioGroup* g = sounds[i] != nullptr ? AudioGroups_Get(sounds[i]->group) : nullptr;
    if (g == nullptr) continue;
    if (g->sounds == nullptr) {
      g->sounds = static_cast<SoundAsset**>(
          MM_Alloc(sizeof(SoundAsset*) * size_t(g->sound_count)));
    }
    if (g->sound_fill < g->sound_count) g->sounds[g->sound_fill++] = sounds[i];
  }
}
