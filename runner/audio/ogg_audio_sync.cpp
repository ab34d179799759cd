// The Ogg manager's sync groups: their records and threads, the requests
// the main thread posts, and their track position.
#include <cstdint>

#include "runner/audio/audio_main.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/ogg_audio.h"
#include "runner/audio/ogg_sync_group.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"

namespace {

// The pointer array grows eight slots at a time, and kDefaultCapacity caps each group at 32
// channels.
constexpr int32_t kSyncGroupGrowth = 8;
constexpr int32_t kDefaultCapacity = 32;

// Frees the channels, the group's own buffers, its source and its mix area. The mutex and the
// thread record are left for DestroySyncGroup, which frees them for every group.
void FreeGroupResources(OggSyncThread* g) {
  for (int32_t i = 0; i < g->base.channel_count; ++i) OggChannel_Free(&g->base.channels[i]);
  MemoryManager::Free(g->base.channels);
  g->base.channels = nullptr;
  g->base.channel_count = 0;
  alDeleteBuffers(2, g->sample_buffers);
  alDeleteSources(1, &g->source);
  MemoryManager::Free(g->mix_area);
  g->mix_area = nullptr;
}

// Runs a change under the group's mutex and ignores ids that name no group; the group's thread
// acts on the flags it sets.
template <typename Change>
void Request(OggSyncThread* g, Change change) {
  if (g == nullptr) return;
  MutexGuard lock(&g->base.mutex);
  change(g);
}

}  // namespace

OggSyncThread* COggAudio::SyncGroup(int32_t group) {
  return group >= 0 && group < sync_group_count_ ? sync_groups_[group] : nullptr;
}

int32_t COggAudio::CreateSyncGroup(bool loop) {
  int32_t id = -1;
  // The lowest empty slot is reused first. The array grows only when the count is a multiple of 8,
  // that is, when it is full: with 8 slots used, id 8 reallocates to 16 pointers, and ids 9 to 15
  // then fit.
  for (int32_t i = 0; i < sync_group_count_ && id < 0; ++i) {
    if (sync_groups_[i] == nullptr) id = i;
  }
  if (id < 0) {
    id = sync_group_count_;
    if (id % kSyncGroupGrowth == 0) {
      sync_groups_ = static_cast<OggSyncThread**>(MM_ReAlloc(
          sync_groups_, sizeof(OggSyncThread*) * uint64_t(id + kSyncGroupGrowth)));
    }
    ++sync_group_count_;
  }
  auto* g = new OggSyncThread();
  sync_groups_[id] = g;
  g->loop = loop ? 1 : 0;
  // Before the workers exist no share is known: a share of the default
  // 128 sources.
  g->capacity = worker_count_ > 0 ? channel_count_ / worker_count_ : kDefaultCapacity;
  // With 64 channels and 2 workers the share is 32, and with 3 workers it is 21; larger shares are
  // cut to 32.
  if (g->capacity > kDefaultCapacity) g->capacity = kDefaultCapacity;
  g->base.channels =
      static_cast<SOggChannel*>(MM_Alloc(sizeof(SOggChannel) * uint64_t(g->capacity)));
  g->base.channel_count = g->capacity;
  for (int32_t i = 0; i < g->capacity; ++i) {
    SOggChannel* c = &g->base.channels[i];
    OggChannel_Init(c);
    c->worker = &g->base;
    // Setup's result is not checked here. The channels keep voice_index -1 and source 0, since the
    // group plays through its own source.
    OggChannel_Setup(c);
  }
  g->group_id = id;
  g->mix_area = static_cast<uint8_t*>(MM_Alloc(kOggSyncMixBytes));
  // Rounds the area's address up to a multiple of 128, so 1000 becomes 1024. The second half
  // starts kOggBlockBytes bytes after the first, because the halves hold int16 values.
  const uintptr_t aligned = (reinterpret_cast<uintptr_t>(g->mix_area) + 127) & ~uintptr_t(127);
  g->halves[0] = reinterpret_cast<int16_t*>(aligned);
  g->halves[1] = g->halves[0] + kOggBlockBytes / 2;
  alGenSources(1, &g->source);
  alSourcef(g->source, AL_GAIN, 0.0f);
  alSourcei(g->source, AL_DISTANCE_MODEL, AL_NONE);
  alSourcei(g->source, AL_SOURCE_UNPANNED, 1);
  alGenBuffers(2, g->sample_buffers);
  g->current_half = 0;
  Mutex_Create(&g->base.mutex, "OggMutex");
  if (run_threads) {
    ThreadObject_Init(&g->base.thread);
    if (!Thread_Start(&g->base.thread, OggSyncThread_Body, g, "Ogg Sync Thread", 2)) {
      OutputConsole->Output("Error %d creating ogg thread\n", g->base.thread.error);
      // The group keeps its slot with started 0, so UpdateSyncGroups skips it.
      FreeGroupResources(g);
      return id;
    }
  }
  g->base.started = 1;
  return id;
}

int32_t COggAudio::AddToSyncGroup(SoundAsset* s, bool /*loop*/, float start, uint32_t mask,
                                  int32_t group) {
  OggSyncThread* g = SyncGroup(group);
  if (g == nullptr) return 0;
  // Every sound is posted looping, whatever loop says. Slots only grow, so a full group accepts
  // nothing more.
  const int32_t slot = g->sounds_added;
  if (slot >= g->capacity || g->base.channels == nullptr) {
    OutputConsole->Output("Too many sounds added to sync group, not adding this one.\n");
    return -1;
  }
  // The group mixes every sound at its first sound's channels and rate.
  if (slot > 0) {
    // Rates are read lazily while still unknown. A first sound at 44100 Hz in stereo turns away
    // one at 22050 Hz or one in mono.
    SoundAsset* first = g->base.channels[0].requested_sound;
    if (first->sample_rate < 1) ReadInfo(first);
    if (s->sample_rate < 1) ReadInfo(s);
    if (s->channel_count != first->channel_count || s->sample_rate != first->sample_rate) {
      OutputConsole->Output(
          "Sound does not match the sync group's channels and rate, not adding this one.\n");
      return -1;
    }
  }
  ++g->sounds_added;
  MutexGuard lock(&g->base.mutex);
  SOggChannel* c = &g->base.channels[slot];
  c->listener_mask = mask;
  c->request_flags = kOggStart | kOggLoop;
  if (start > 0.0f) c->request_flags |= kOggPosition;
  c->position_seconds = start;
  c->requested_sound = s;
  c->active = 1;
  c->blocks_requeued = 0;
  return slot;
}

// Without threads, one pass is run here so the group sees quit itself. Resources are freed only
// for a started group, because a failed start has freed them already. The slot is nulled so
// CreateSyncGroup can reuse it, and the count is kept.
void COggAudio::DestroySyncGroup(int32_t group) {
  OggSyncThread* g = SyncGroup(group);
  if (g == nullptr) return;
  if (g->base.started) {
    {
      MutexGuard lock(&g->base.mutex);
      g->base.quit = 1;
    }
    if (run_threads) {
      Thread_Join(&g->base.thread);
    } else {
      OggSyncThread_Pass(g);
    }
    if (g->base.error_pending) OutputConsole->Output("%s", g->base.error_text);
    g->base.error_text[0] = '\0';
    g->base.error_pending = 0;
    FreeGroupResources(g);
  }
  Mutex_Destroy(&g->base.mutex);
  if (g->base.thread.term_mutex != nullptr) {
    Mutex_Destroy(g->base.thread.term_mutex);
    delete g->base.thread.term_mutex;
  }
  delete g;
  sync_groups_[group] = nullptr;
}

void COggAudio::StartSyncGroup(int32_t group) {
  Request(SyncGroup(group), [](OggSyncThread* g) {
    // An empty group ignores the start. playing is set at once, so SyncGroupIsPlaying is true
    // before the thread acts.
    if (g->sounds_added <= 0) return;
    g->start_request = 1;
    g->playing = 1;
  });
}

void COggAudio::StopSyncGroup(int32_t group) {
  Request(SyncGroup(group), [](OggSyncThread* g) {
    g->stop_request = 1;
    // Cleared at once, as playing is set at once in StartSyncGroup.
    g->playing = 0;
  });
}

void COggAudio::PauseSyncGroup(int32_t group) {
  Request(SyncGroup(group), [](OggSyncThread* g) { g->pause_request = 1; });
}

void COggAudio::ResumeSyncGroup(int32_t group) {
  Request(SyncGroup(group), [](OggSyncThread* g) { g->resume_request = 1; });
}

bool COggAudio::SyncGroupIsPlaying(int32_t group) {
  const OggSyncThread* g = SyncGroup(group);
  return g != nullptr && g->playing != 0;
}

// Adds the frames submitted to the source's sample offset and divides by the first channel's rate,
// or by 44100 when that is unknown. For example, 88200 frames with an offset of 22050 at 44100 Hz
// give 2.5 seconds.
float COggAudio::SyncGroupTrackPos(int32_t group) {
  OggSyncThread* g = SyncGroup(group);
  if (g == nullptr) return -1.0f;
  int32_t rate = 44100;
  if (g->base.channels != nullptr) {
    if (SoundAsset* s = g->base.channels[0].current_sound) {
      if (s->sample_rate < 1) ReadInfo(s);
      if (s->sample_rate > 0) rate = s->sample_rate;
    }
  }
  int32_t offset = 0;
  alGetSourcei(g->source, AL_SAMPLE_OFFSET, &offset);
  return float(g->frames_submitted + offset) / float(rate);
}

void COggAudio::UpdateSyncGroups() {
  for (int32_t i = 0; i < sync_group_count_; ++i) {
    OggSyncThread* g = sync_groups_[i];
    if (g == nullptr || !g->base.started) continue;
    bool dead = false;
    {
      MutexGuard lock(&g->base.mutex);
      if (g->base.error_pending) {
        OutputConsole->Output("(%d): ", i);
        OutputConsole->Output("%s", g->base.error_text);
        g->base.error_text[0] = '\0';
        g->base.error_pending = 0;
      }
      dead = g->dead != 0;
    }
    // DestroySyncGroup takes the mutex itself, so it runs after the guard is gone.
    if (dead) DestroySyncGroup(i);
  }
}

void COggAudio::FreeSyncGroups() {
  // Empty slots are skipped inside DestroySyncGroup, where SyncGroup returns null.
  for (int32_t i = 0; i < sync_group_count_; ++i) DestroySyncGroup(i);
  MemoryManager::Free(sync_groups_);
  sync_groups_ = nullptr;
  sync_group_count_ = 0;
}
