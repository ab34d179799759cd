// The audio front end: the sound tables and their id ranges, the voice pool
// (voice slot i drives source i) with allocation and stealing, start-up,
// the preparation of sound data, and the tick once per frame.
#pragma once

#include <cstdint>

#include "runner/audio/alc_device.h"
#include "runner/data/audio_services.h"

struct SoundAsset;
struct AudioVoice;
struct AudioEmitter;
struct AudioRecorder;

constexpr int32_t kAudioFirstVoiceId = 400000;
constexpr int32_t kAudioBufferSoundBase = 100000;
constexpr int32_t kAudioQueueBase = 200000;
constexpr int32_t kAudioStreamBase = 300000;
constexpr float kAudioMaxDistance = 100000.0f;

// A growable table of owned records; a null entry is a free slot.
template <typename T>
struct AudioTable {
  int32_t length;
  T** items;
};

struct AudioState {
  bool enabled;  // from the options; false under "-noaudio"
  int32_t source_count;
  int32_t* sources;  // source name of voice slot i
  int32_t voice_limit;
  int32_t next_voice_id;
  AudioTable<SoundAsset> sounds;  // the game data's, index = id
  AudioTable<char> names;         // parallel to sounds
  AudioTable<SoundAsset> buffer_sounds;
  AudioTable<SoundAsset> queues;
  AudioTable<SoundAsset> streams;
  AudioTable<AudioVoice> voices;
  AudioTable<AudioEmitter> emitters;  // index = emitter id; grows by 8
  AudioTable<AudioRecorder> recorders;
  AudioTable<char> recorder_devices;  // the last enumeration's names
  int32_t falloff_model;              // the script's number, 0 at start
  AudioClock clock;  // Timing_Time unless a test gives another
};
extern AudioState g_Audio;

bool Audio_IsEnabled();
int64_t Audio_Now();

// Frees the entries of a table (with their sound records' resources for
// sound tables) and sets its length; new entries are null.
void AudioTable_SetLength(AudioTable<SoundAsset>* table, int32_t length);
void AudioTable_SetLength(AudioTable<char>* table, int32_t length);
void AudioTable_SetLength(AudioTable<AudioVoice>* table, int32_t length);
void AudioTable_SetLength(AudioTable<AudioEmitter>* table, int32_t length);
void AudioTable_SetLength(AudioTable<AudioRecorder>* table, int32_t length);

SoundAsset* Audio_GetSoundRecord(int32_t id);
inline bool Audio_IsQueueId(int32_t id) {
  return id - kAudioQueueBase >= 0 && id - kAudioQueueBase < 100000;
}
inline bool Audio_IsStreamId(int32_t id) { return id >= kAudioStreamBase && id < kAudioFirstVoiceId; }

AudioVoice* Audio_FindVoiceById(int32_t voice_id);
AudioVoice* Audio_FindVoiceBySound(int32_t sound_id);
// A voice for a play of the sound, null when none can be had; not yet set up.
AudioVoice* Audio_AllocVoice(int32_t sound_id, float priority);
void Voice_Reset(AudioVoice* voice);
bool Voice_IsPlaying(const AudioVoice* voice);
bool Voice_IsPaused(const AudioVoice* voice);
bool Audio_IsGroupIdle(int32_t group);
// The source name of the voice's slot.
int32_t Voice_Source(const AudioVoice* voice);

// Reads and clears the audio error; reports it with the label when set.
int32_t Audio_CheckALError(const char* label);

void Audio_Init();
// The front end's part of start-up once a context is current: listener,
// sources, distance model.
void Audio_Start();
void Audio_CreateSources(int32_t n);
void Audio_Prepare();
void Sound_Prepare(SoundAsset* sound, int32_t group);
// The sounds of one group, each counted on the group once prepared; runs on
// the group's load thread.
void Audio_PrepareGroup(int32_t group);
void Audio_Tick();

// At game end, before the game data goes: the sounds read its bytes in
// place and the Ogg threads decode them. Threads ended, sources deleted,
// then as Audio_Reset; a restart starts the audio afresh.
void Audio_Shutdown();
// Everything back to a fresh process: tables freed, sources forgotten.
void Audio_Reset();

// Audio is off: disabled by the options or "-noaudio".
inline bool Audio_Off() { return g_NoAudio || !g_Audio.enabled; }
