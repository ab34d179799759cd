// Sync groups: up to a worker's share of compressed sounds decoded at one
// common position, mixed with per-sound gain ramps into one 16-bit stream
// of 16384-byte blocks and played through one source of the group's own.
// Each group runs an "Ogg Sync Thread"; the main thread only posts requests
// under the group's lock.
#pragma once

#include <cstdint>

#include "runner/audio/ogg_channel.h"

constexpr int32_t kOggSyncMixBytes = 32895;
// Sounds quieter than this at both ends of a ramp are not decoded.
constexpr float kOggSilentGain = 0.01f;

struct OggSyncThread {
  // Error text, quit, started, channels, the lock "OggMutex" and the thread
  // are the worker's record: reports and channel locks go through it.
  OggThread base;
  uint8_t dead;  // a start failed; the thread ends, the next update destroys it
  int32_t capacity;
  int32_t sounds_added;
  int32_t group_id;
  int64_t frames_submitted;  // the base of the track position
  int64_t frames_decoded;    // the group position
  int32_t restarts;
  uint8_t stop_request;
  uint8_t start_request;
  uint8_t pause_request;
  uint8_t resume_request;
  uint8_t loop;
  uint8_t playing;
  uint8_t* mix_area;  // owned
  int16_t* halves[2];
  int32_t sample_buffers[2];
  int32_t source;
  int32_t current_half;
  // Kept from pass to pass.
  int32_t playing_channels;
  int32_t format;
  int32_t rate;
  int32_t frames_per_block;
};

// One pass: requests taken, blocks decoded, mixed and queued. The
// milliseconds to sleep before the next, or -1 when the group's thread ends.
int32_t OggSyncThread_Pass(OggSyncThread* group);
int OggSyncThread_Body(ThreadObject* thread);
// Mixes t bytes of 16-bit samples into out with a gain ramp from g0 to g1
// over the samples, clamped to +-32767.
void OggSync_MixRamp(const int16_t* in, int16_t* out, int32_t bytes, float g0, float g1);
