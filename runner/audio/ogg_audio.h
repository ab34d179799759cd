// The Ogg manager: whole-sound decoding at prepare time and the worker
// threads that stream compressed voices block by block into two sample
// buffers queued on the voice's own source.
#pragma once

#include <cstdint>

struct SoundAsset;
struct AudioVoice;
struct OggThread;
struct OggSyncThread;
struct AudioOverlayCanvas;
struct SOggChannel;
template <typename T>
struct AudioTable;

class COggAudio {
 public:
  // Workers are made here but start on first use.
  void CreateChannels(int32_t workers, int32_t sources);
  // Ends every started worker and frees its channels.
  void ReleaseChannels();
  // The sample buffer holding the whole decoded sound, 0 on failure. Safe on
  // a load thread: it touches only the sound and a channel of its own.
  int32_t DecompressOgg(SoundAsset* sound);
  // Fills the sound's length, sample rate, channel count and total frames.
  void ReadInfo(SoundAsset* sound);
  // The channel index within the voice's worker, -1 on failure. With a sync
  // group (voice -1): the sound's slot in the group, -1 when it is full or
  // the sound does not match the group's first, 0 when there is no group.
  int32_t PlaySound(int32_t voice, SoundAsset* sound, bool loop, float start_seconds,
                    uint32_t listener_mask, int32_t sync_group);
  void StopChannel(int32_t voice);
  void PauseChannel(int32_t voice);
  void ResumeChannel(int32_t voice);
  void SeekChannel(int32_t voice, float seconds);
  SOggChannel* FindChannel(int32_t voice, int32_t sync_group);
  // Once per frame: worker errors printed, voices whose channel ended reset,
  // destroyed streams freed once nothing plays them.
  void Update(AudioTable<AudioVoice>* voices);
  // The group's id; a group whose thread could not start stays in its slot
  // and never plays.
  int32_t CreateSyncGroup(bool loop);
  void DestroySyncGroup(int32_t group);
  void StartSyncGroup(int32_t group);
  void StopSyncGroup(int32_t group);
  void PauseSyncGroup(int32_t group);
  void ResumeSyncGroup(int32_t group);
  bool SyncGroupIsPlaying(int32_t group);
  // Seconds; -1.0 when there is no such group.
  float SyncGroupTrackPos(int32_t group);
  // Null when the id names no group.
  OggSyncThread* SyncGroup(int32_t group);
  // The used length of the sync-group array.
  int32_t SyncGroupSlots() const { return sync_group_count_; }
  void SetDebugSyncGroup(int32_t group) { debug_sync_group_ = group; }
  // The debug sync group's view: its source's queue and its sounds.
  void DebugDraw(const AudioOverlayCanvas& canvas);
  int32_t DebugSyncGroup() const { return debug_sync_group_; }

  int32_t WorkerCount() const { return worker_count_; }
  int32_t ChannelCount() const { return channel_count_; }
  // Null before CreateChannels or when w is out of range.
  OggThread* Worker(int32_t w);
  // Started workers and sync groups run their passes on threads of their
  // own; tests turn this off and run the passes themselves.
  bool run_threads = true;

 private:
  bool StartWorker(OggThread* worker);
  int32_t AddToSyncGroup(SoundAsset* sound, bool loop, float start_seconds, uint32_t mask,
                         int32_t group);
  void FreeSyncGroups();
  // Errors printed, dead groups destroyed.
  void UpdateSyncGroups();
  // The voice's started worker and its channel, or nulls.
  OggThread* WorkerFor(int32_t voice, SOggChannel** channel);

  OggThread* workers_ = nullptr;
  int32_t worker_count_ = 0;
  int32_t channel_count_ = 0;
  int32_t debug_sync_group_ = 0;
  OggSyncThread** sync_groups_ = nullptr;
  int32_t sync_group_count_ = 0;
};

extern COggAudio g_OggAudio;

// Workers ended and freed; the manager as constructed (tests, game end).
void OggAudio_Reset();
