// One playable sound record of any kind: a sound of the game data, a buffer
// sound, a play queue or a stream.
#pragma once

#include <cstdint>

struct AudioVoice;

struct SoundAsset {
  char* file_name;  // owned
  float gain;       // what fades move
  float pitch;
  // A uint32 byte length and the bytes of a WAV or Ogg file, inside the
  // game data or an audio-group file; not owned.
  const uint8_t* data;
  int32_t source_buffer;  // buffer sounds: the script buffer
  int32_t audio_index;
  int32_t sample_buffer;  // -1: none
  float fade_start_gain;
  float fade_target_gain;
  int64_t fade_start_time;
  int64_t fade_end_time;  // 0: no fade
  uint8_t streamed;
  uint8_t compressed;
  uint8_t decompress_on_load;
  uint8_t destroyed;
  const uint8_t* compressed_data;
  int32_t compressed_length;
  char* stream_path;  // owned
  float length;       // seconds; -1: not yet known
  int32_t sample_rate;
  int32_t channel_count;
  int64_t total_frames;
  float start_position;  // seconds, for the next play
  int32_t group;
  int32_t queue_format;
  int32_t queue_layout;
  AudioVoice* queue_voice;
  uint8_t is_queue;
};

// Played through the Ogg player rather than a sample buffer.
inline bool Sound_IsCompressed(const SoundAsset* s) { return s->streamed || s->compressed; }

void Sound_InitRecord(SoundAsset* sound);
// Frees the names and the sample buffer (the record itself stays).
void Sound_FreeRecord(SoundAsset* sound);
// Deletes the sample buffer when it exists; it becomes -1.
void Sound_ReleaseBuffer(SoundAsset* sound);
