// Loading and unloading audio groups: the group file's checks, the load
// thread, and the per-frame update that finishes loads and unloads.
//
// The file: an 8-byte container header (not read), the tag "AUDO", a
// non-zero uint32 chunk length (not otherwise read), the entry count N and
// N uint32 entry offsets from the file's start, each entry a uint32 length
// and that many bytes of a WAV or Ogg file. Offsets and lengths are checked
// against the file itself, never against the chunk length it claims.
#include <cstdio>
#include <cstring>

#include "runner/audio/audio_chunks.h"
#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_playback.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/base/thread.h"
#include "runner/ds/ds_entry.h"
#include "runner/io/async_event.h"
#include "runner/io/load_save.h"

namespace {

constexpr int32_t kAudioGroupLoadEvent = 72;
constexpr uint64_t kEntryTable = 16;

AudioGroupThreadStart g_start = Thread_Start;

const char* StateName(int32_t state) {
  switch (state) {
    case AUDIO_GROUP_LOADING:
      return "Loading...";
    case AUDIO_GROUP_LOADED:
      return "Loaded";
    case AUDIO_GROUP_UNLOADING:
      return "Unloading...";
    default:
      return "Unloaded";
  }
}

void SetState(AudioGroup* group, int32_t state) {
  group->state = state;
  OutputConsole->Output("Audio group %d -> %s\n", group->id, StateName(state));
}

uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The header, and an entry table that lies inside the file.
bool FileFormOk(const uint8_t* image, int32_t size) {
  if (size < int32_t(kEntryTable)) return false;
  if (std::memcmp(image + 8, "AUDO", 4) != 0 || U32(image + 12) == 0) return false;
  if (uint64_t(size) < kEntryTable + 4) return false;
  return uint64_t(U32(image + kEntryTable)) <= (uint64_t(size) - kEntryTable - 4) / 4;
}

int LoadThreadBody(ThreadObject* thread) {
  Audio_PrepareGroup(static_cast<AudioGroup*>(thread->argument)->id);
  return 0;
}

void StartLoadThread(AudioGroup* group) {
  if (group->thread == nullptr) {
    group->thread = new ThreadObject;
    ThreadObject_Init(group->thread);
  }
  if (g_start(group->thread, LoadThreadBody, group, "Audio group load thread", 1)) return;
  // Without a thread the group is prepared here, so that "Loaded" and its
  // event never come for sounds nobody prepared.
  group->thread->running.store(false);
  Audio_PrepareGroup(group->id);
}

void PostLoadEvent(int32_t group) {
  const int32_t map = DsMap_CreateWithPairs(2, "type", 0.0, "audiogroup_load", "group_id",
                                            double(group), static_cast<const char*>(nullptr));
  Async_CreateEventWithMap(map, kAudioGroupLoadEvent);
}

// The image goes: the sounds' references into it go with it.
void FinishUnload(AudioGroup* group) {
  for (int32_t i = 0; i < group->sound_fill; ++i) {
    SoundAsset* s = group->sounds[i];
    Sound_ReleaseBuffer(s);
    s->data = nullptr;
    s->compressed_data = nullptr;
    s->compressed_length = 0;
  }
  MemoryManager::Free(group->image);
  group->image = nullptr;
  group->image_size = 0;
  SetState(group, AUDIO_GROUP_UNLOADED);
}

}  // namespace

void AudioGroups_SetThreadStart(AudioGroupThreadStart start) {
  g_start = start != nullptr ? start : Thread_Start;
}

bool AudioGroup_StartLoad(int32_t g) {
  if (g == 0) return false;
  AudioGroup* group = AudioGroups_Get(g);
  if (group == nullptr || group->sound_count == 0) return false;
  if (group->state != AUDIO_GROUP_UNLOADED) return false;
  char name[128];
  std::snprintf(name, sizeof name, "audiogroup%d.dat", g);
  int32_t size = 0;
  uint8_t* image = LoadSave_ReadBundleFile(name, &size);
  if (image == nullptr) {
    OutputConsole->Output("Failed to load %s\n", name);
    return false;
  }
  return AudioGroup_LoadImage(group, image, size, name);
}

bool AudioGroup_LoadImage(AudioGroup* group, uint8_t* image, int32_t size, const char* file_name) {
  if (!FileFormOk(image, size)) {
    OutputConsole->Output("Format error loading %s\n", file_name);
    MemoryManager::Free(image);
    return false;
  }
  group->image = image;
  group->image_size = size;
  if (group->state != AUDIO_GROUP_LOADING) SetState(group, AUDIO_GROUP_LOADING);
  group->prepared = 0;
  group->progress = 0;
  const DataImage file{image, uint64_t(size)};
  Audio_WAVs(file, kEntryTable, uint64_t(size) - kEntryTable, group->id);
  StartLoadThread(group);
  return true;
}

bool AudioGroup_Unload(int32_t g) {
  AudioGroup* group = g != 0 ? AudioGroups_Get(g) : nullptr;
  if (group == nullptr || group->state != AUDIO_GROUP_LOADED) return false;
  SetState(group, AUDIO_GROUP_UNLOADING);
  Audio_GroupStopAll(g);
  return true;
}

void AudioGroup_Update() {
  for (int32_t g = 1; AudioGroup* group = AudioGroups_Get(g); ++g) {
    if (group->state == AUDIO_GROUP_UNLOADING) {
      if (Audio_IsGroupIdle(g)) FinishUnload(group);
    } else if (group->state == AUDIO_GROUP_LOADING) {
      if (group->thread == nullptr || group->thread->running.load()) continue;
      SetState(group, AUDIO_GROUP_LOADED);
      Thread_Join(group->thread);
      PostLoadEvent(g);
    }
  }
}
