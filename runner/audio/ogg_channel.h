// The Ogg manager's decoding channels and workers, and the steps a worker
// pass is made of. Includes the decoder's header: only the Ogg files and
// their tests include it.
#pragma once

#include <tremor/ivorbisfile.h>

#include <cstdint>

#include "runner/base/mutex.h"
#include "runner/base/thread.h"

struct SoundAsset;
struct OggThread;

constexpr int32_t kOggBlockBytes = 16384;
constexpr int32_t kOggPassMillis = 16;
// The decoder's invalid-argument code (a total it cannot know, among others).
constexpr int64_t kOggInvalid = -131;

// Request flags, set by the main thread and taken by the worker's pass.
constexpr uint8_t kOggStart = 0x01;
constexpr uint8_t kOggLoop = 0x02;
constexpr uint8_t kOggPausedMark = 0x04;
constexpr uint8_t kOggStop = 0x08;
constexpr uint8_t kOggPosition = 0x10;

// Channel states.
constexpr int32_t kOggIdle = 0;
constexpr int32_t kOggOnce = 1;
constexpr int32_t kOggLooped = 2;
constexpr int32_t kOggEnded = 3;

struct SOggChannel {
  OggVorbis_File decoder;  // all zero while no stream is open
  vorbis_info* info;
  uint8_t* decode_area;  // owned, two halves of a block
  uint8_t* halves[2];
  int32_t current_half;
  int32_t sample_buffers[2];
  int32_t source;
  int32_t voice_index;  // -1: none
  SoundAsset* current_sound;
  uint32_t memory_position;
  int32_t state;
  uint8_t buffers_made;
  uint8_t active;  // read by the main thread to learn the voice finished
  uint8_t request_flags;
  SoundAsset* requested_sound;
  uint32_t listener_mask;
  int32_t blocks_requeued;
  int32_t position_ms;
  float position_seconds;
  float previous_gain;
  int64_t sync_length;
  // Where reports go and whose lock guards the requests; null for the
  // temporary channels of whole-sound decoding.
  OggThread* worker;
};

struct OggThread {
  char error_text[2048];
  uint8_t error_pending;
  uint8_t quit;
  uint8_t started;
  SOggChannel* channels;
  int32_t channel_count;
  int32_t first_voice;
  int32_t stride;
  uint8_t* snapshot;  // 16 bytes per channel; byte 0 the flags taken
  Mutex mutex;
  ThreadObject thread;
};

void OggChannel_Init(SOggChannel* channel);
// Decode area and sample buffers; false when the buffers cannot be made.
bool OggChannel_Setup(SOggChannel* channel);
// Buffers deleted, area freed, stream closed.
void OggChannel_Free(SOggChannel* channel);

// Opens the channel's current sound from memory (reads never pass its
// length) or from its stream path (a regular file, reached below the save
// area's handle when it lies there); reports go to the channel's worker
// when report is set. 0 on success, else the decoder's or -1.
int32_t OggChannel_Open(SOggChannel* channel, bool report);
// The same over the sound's bytes in memory, whatever its kind.
int32_t OggChannel_OpenMemory(SOggChannel* channel, bool report);
void OggChannel_Close(SOggChannel* channel);
// The memory data source over the channel's current sound.
extern const ov_callbacks kOggMemorySource;

// Appends a formatted text to the worker's error text (cut at its size).
void OggThread_Report(OggThread* worker, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// One pass of a worker: requests taken, channels started, stopped, seeked
// and refilled. The milliseconds to sleep before the next pass, or -1 when
// the worker was asked to quit (its channels are then closed).
int32_t OggThread_Pass(OggThread* worker);
int OggThread_Body(ThreadObject* thread);
