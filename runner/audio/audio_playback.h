// Playback control and sound parameters over the front end's records and
// voices. Ids below 400000 name sounds, from 400000 voices. While audio is
// off every operation does nothing and gives its neutral value.
#pragma once

#include <cstdint>

struct SoundAsset;
struct AudioVoice;

// The voice id; 0 when the sound does not exist; -1 when audio is off, the
// group is not loaded, no voice can be had or the queue already plays.
int32_t Audio_PlaySimpleSound(int32_t sound_id, double priority, int32_t loop);
bool Sound_PlayOnVoice(SoundAsset* sound, AudioVoice* voice);
// Soft: silent now, stopped by the tick two frames later.
void Voice_Stop(AudioVoice* voice, bool immediate);
void Audio_StopSound(int32_t id);
void Audio_StopAll(bool immediate);
void Audio_GroupStopAll(int32_t group);
void Voice_Pause(AudioVoice* voice);
void Voice_Resume(AudioVoice* voice);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();

// Gains: a time in milliseconds fades over it (0: at once).
void Audio_SoundSetGain(int32_t id, float gain, int32_t time_ms);
void Voice_SetGain(AudioVoice* voice, float gain, int32_t time_ms);
void Audio_GroupSetGain(int32_t group, float gain, int32_t time_ms);
float Audio_SoundGetGain(int32_t id);
// Sound gain x voice gain x emitter gain.
float Voice_FullGain(const AudioVoice* voice);
// Pitch is clamped to 0.0039 .. 256.
void Audio_SoundSetPitch(int32_t id, float pitch);
float Audio_SoundGetPitch(int32_t id);
uint32_t Audio_SoundGetListenerMask(int32_t id);
void Audio_SoundSetListenerMask(int32_t id, uint32_t mask);

// Seconds.
void Audio_SetTrackPosition(int32_t id, float seconds);
float Audio_GetTrackPos(int32_t id);
float Audio_SoundLength(int32_t id);

bool Audio_SoundIsPlaying(int32_t id);
bool Audio_SoundIsPaused(int32_t id);
bool Audio_Exists(int32_t id);
// -1: no such sound; 1: streamed; 0: otherwise.
int32_t Audio_GetType(int32_t id);
const char* Audio_GetName(int32_t id);
// The index of the last sound of that name, -1 when none.
int32_t Audio_FindByName(const char* name);
int32_t Audio_GetSoundCount();
const char* Audio_GetSoundName(int32_t index);

// Rebuilds the sources: max(n, 2) plus its remainder by 4.
void Audio_SetChannelCount(int32_t n);
void Audio_SetDebug(bool on);
