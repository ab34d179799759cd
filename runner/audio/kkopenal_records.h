// The records behind the audio interface's names: context (with the
// listener), sources and sample buffers, and the mixer's per-source gains.
// Everything here is guarded by the context's mutex.
#pragma once

#include <cstdint>

struct Mutex;
struct ALCdevice_struct;

// Channel gains by output channel (the rest stay 0) and the Doppler ratio.
struct KKOpenALMixParams {
  float gains[9];
  float pitch_factor;
};

struct KKOpenALBuffer {
  KKOpenALBuffer* next;
  KKOpenALBuffer* previous;
  // In the queue of the one source that holds the buffer.
  KKOpenALBuffer* queue_next;
  KKOpenALBuffer* queue_previous;
  const uint8_t* data;  // the caller's bytes unless owns-data is set
  int32_t size;
  int32_t format;
  int32_t frequency;
  uint32_t loop_start;
  uint32_t frames;
  int32_t flags;
  int32_t name;
  char* label;
};

constexpr int32_t kKKOpenALBufferOwnsData = 1;

struct KKOpenALSource {
  KKOpenALSource* next;  // also chains the free list
  KKOpenALSource* previous;
  KKOpenALBuffer* queue_head;
  KKOpenALBuffer* queue_tail;
  int32_t buffers_queued;
  int32_t buffers_processed;
  int32_t listener_mask;
  int32_t name;
  int32_t state;
  uint8_t first_mix;
  uint8_t unpanned;
  KKOpenALMixParams previous_params;
  int64_t play_time;
  int32_t frames_to_mix;  // 0: the whole period
  float pitch;
  float applied_gain;  // the gain the last mix used
  float gain;
  float cone_outer_gain;
  float min_gain;
  float max_gain;
  float cone_inner_angle;
  float cone_outer_angle;
  float reference_distance;
  float max_distance;
  float rolloff_factor;
  float position[3];
  float velocity[3];
  float direction[3];
  uint8_t source_relative;
  uint8_t looping;
  int32_t distance_model;
  uint32_t sample_offset;  // frames into the current buffer
  uint32_t fraction;       // 1/16384 frame
  float doppler_factor;
  KKOpenALBuffer* current_buffer;
  int32_t source_type;
  float pitch_factor;  // the Doppler ratio of the current mix
};

struct KKOpenALContext {
  int32_t last_error;
  int32_t distance_model;  // stored only: the mixer uses each source's own
  float listener_position[3];
  float listener_velocity[3];
  float listener_up[3];
  float listener_at[3];
  float listener_gain;
  float doppler_factor;
  float doppler_velocity;
  float speed_of_sound;
  int32_t play_listener_mask;
  // Re-entrant, so calls that nest (the listener's vector call) can relock.
  Mutex* mutex;
  KKOpenALSource* sources_head;
  KKOpenALSource* sources_tail;
  int32_t next_source_name;
  KKOpenALSource* free_sources;
  KKOpenALBuffer* buffers_head;
  KKOpenALBuffer* buffers_tail;
  int32_t next_buffer_name;
  ALCdevice_struct* device;
};

// Records the code in the current context and the process-wide last error.
void KKOpenAL_RaiseError(int32_t code);
// Walk the lists from the head; null for an unknown name.
KKOpenALSource* KKOpenAL_FindSource(KKOpenALContext* context, int32_t name);
KKOpenALBuffer* KKOpenAL_FindBuffer(KKOpenALContext* context, int32_t name);
// Frees an unlinked buffer record, its label, and its data when it owns it.
void KKOpenAL_DeleteBufferRecord(KKOpenALBuffer* buffer);

// The audio time stamped on a source when it starts playing: microseconds of
// Timing_Time, set by the audio tick at the start of each frame.
extern int64_t Audio_TickTime;

// Back to the state of a fresh process: no current context, no error, no
// audio time. Test programs call it between tests.
void KKOpenAL_Reset();
