// Sound and voice parameters (gain and fades, pitch, listener masks, track
// position), the queries and names, the channel count and the debug flag.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/audio/audio_main.h"
#include "runner/audio/audio_playback.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/ogg_audio.h"
#include "runner/audio/ogg_channel.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/script/debugger_state.h"

namespace {

// Pitch range applied by Audio_SoundSetPitch.
constexpr float kMinPitch = 0.0039f;
constexpr float kMaxPitch = 256.0f;

// Blocks the channel has finished plus the source's place in its current
// block, from the position the stream was started or sought at.
float OggTrackPosition(const AudioVoice* v, SoundAsset* s) {
  // A stopped voice reads 0. When the sample rate is still unknown, the stream's info is read
  // first.
  if (v->stopped) return 0.0f;
  if (s->sample_rate <= 0) g_OggAudio.ReadInfo(s);
  int32_t offset = 0;
  alGetSourcei(Voice_Source(v), AL_SAMPLE_OFFSET, &offset);
  Audio_CheckALError("Audio_GetTrackPos");
  const SOggChannel* c = g_OggAudio.FindChannel(v->source_index, v->sync_group);
  if (c == nullptr || s->sample_rate <= 0) return 0.0f;
  int32_t processed = 0;
  alGetSourcei(c->source, AL_BUFFERS_PROCESSED, &processed);
  // Frames per block assume 2-byte samples: a stereo stream fits kOggBlockBytes / 4 frames in a
  // block.
  const int64_t frames_per_block = kOggBlockBytes / (2 * std::max(s->channel_count, 1));
  const int64_t samples = frames_per_block * (int64_t(c->blocks_requeued) + processed) + offset;
  float position = float(samples) / float(s->sample_rate) + c->position_seconds;
  // Past the end, a looping voice wraps and any other voice clamps. For a 10 s sound, a computed
  // 23.5 s gives 3.5 s when looping and 10 s when not.
  if (position > s->length) position = v->loop && s->length > 0.0f ? std::fmod(position, s->length)
                                                                     : s->length;
  return position;
}

template <typename Visit>
void ForEachVoice(Visit visit) {
  for (int32_t i = 0; i < g_Audio.voices.length; ++i) visit(g_Audio.voices.items[i]);
}

// Skipped for inactive voices, for voices without a slot, and during a soft stop, whose gain must
// stay 0.
void ApplyGain(AudioVoice* v) {
  if (v->active && v->stop_countdown == 0 && v->source_index >= 0) {
    alSourcef(Voice_Source(v), AL_GAIN, Voice_FullGain(v));
  }
}

// Milliseconds to microseconds in 64 bits: long fades do not wrap.
void StartFade(float* gain, float target, float* start_gain, float* target_gain,
               int64_t* start, int64_t* end, int32_t time_ms) {
  *target_gain = target;
  *start_gain = *gain;
  *start = Audio_Now();
  *end = *start + int64_t(time_ms) * 1000;
}

}  // namespace

// Multiplies the sound, voice and emitter gains: 0.5 x 0.8 x 0.5 gives 0.2. A missing sound
// record, or audio being off, counts as 1.
float Voice_FullGain(const AudioVoice* v) {
  const SoundAsset* s = g_NoAudio ? nullptr : Audio_GetSoundRecord(v->sound_id);
  float g = (s != nullptr ? s->gain : 1.0f) * v->gain;
  if (v->emitter != nullptr) g *= v->emitter->gain;
  return g;
}

// Negative gains become 0. An immediate set acts only when the gain changes or a fade is running,
// and clearing fade_end_time cancels that fade. A timed set only records the fade and leaves the
// source gain unchanged here.
void Voice_SetGain(AudioVoice* v, float gain, int32_t time_ms) {
  if (g_NoAudio || v == nullptr) return;
  gain = std::max(gain, 0.0f);
  if (time_ms == 0) {
    if (gain != v->gain || v->fade_end_time != 0) {
      v->gain = gain;
      v->fade_end_time = 0;
      ApplyGain(v);
    }
    return;
  }
  StartFade(&v->gain, gain, &v->fade_start_gain, &v->fade_target_gain, &v->fade_start_time,
            &v->fade_end_time, time_ms);
}

// A sound's gain is part of every voice's full gain, so an immediate change is pushed to each
// voice of that sound.
void Audio_SoundSetGain(int32_t id, float gain, int32_t time_ms) {
  if (Audio_Off()) return;
  gain = std::max(gain, 0.0f);
  if (id >= kAudioFirstVoiceId) {
    if (AudioVoice* v = Audio_FindVoiceById(id)) Voice_SetGain(v, gain, time_ms);
    return;
  }
  SoundAsset* s = Audio_GetSoundRecord(id);
  if (s == nullptr) return;
  if (time_ms == 0) {
    if (gain != s->gain || s->fade_end_time != 0) {
      s->gain = gain;
      s->fade_end_time = 0;
      ForEachVoice([id](AudioVoice* v) {
        if (v->sound_id == id) ApplyGain(v);
      });
    }
    return;
  }
  StartFade(&s->gain, gain, &s->fade_start_gain, &s->fade_target_gain, &s->fade_start_time,
            &s->fade_end_time, time_ms);
}

// Table index i is the sound id, so each matching sound goes through the same path as a single
// set, including the audio-off check.
void Audio_GroupSetGain(int32_t group, float gain, int32_t time_ms) {
  for (int32_t i = 0; i < g_Audio.sounds.length; ++i) {
    const SoundAsset* s = g_Audio.sounds.items[i];
    if (s != nullptr && s->group == group) Audio_SoundSetGain(i, gain, time_ms);
  }
}

float Audio_SoundGetGain(int32_t id) {
  if (Audio_Off()) return 0.0f;
  if (id >= kAudioFirstVoiceId) {
    const AudioVoice* v = Audio_FindVoiceById(id);
    return v != nullptr ? v->gain : 0.0f;
  }
  const SoundAsset* s = Audio_GetSoundRecord(id);
  return s != nullptr ? s->gain : 0.0f;
}

// A voice id sets the source pitch alone. A sound id stores the pitch on the record and sets each
// active, non-stopping voice of that sound to pitch x emitter pitch: for example, 2.0 x 0.5 gives
// 1.0.
void Audio_SoundSetPitch(int32_t id, float pitch) {
  if (Audio_Off()) return;
  pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
  if (id >= kAudioFirstVoiceId) {
    AudioVoice* v = Audio_FindVoiceById(id);
    if (v == nullptr) return;
    v->pitch = pitch;
    if (v->source_index >= 0) alSourcef(Voice_Source(v), AL_PITCH, pitch);
    return;
  }
  if (SoundAsset* s = Audio_GetSoundRecord(id)) s->pitch = pitch;
  ForEachVoice([id, pitch](AudioVoice* v) {
    if (v->sound_id != id || !v->active || v->stop_countdown != 0) return;
    const float emitter_pitch = v->emitter != nullptr ? v->emitter->pitch : 1.0f;
    alSourcef(Voice_Source(v), AL_PITCH, pitch * emitter_pitch);
  });
}

float Audio_SoundGetPitch(int32_t id) {
  if (Audio_Off()) return 1.0f;
  if (id >= kAudioFirstVoiceId) {
    const AudioVoice* v = Audio_FindVoiceById(id);
    return v != nullptr ? v->pitch : 1.0f;
  }
  const SoundAsset* s = Audio_GetSoundRecord(id);
  return s != nullptr ? s->pitch : 1.0f;
}

// Only voices carry a mask here: sound ids, unknown voices and audio being off all give 1.
uint32_t Audio_SoundGetListenerMask(int32_t id) {
  if (Audio_Off() || id < kAudioFirstVoiceId) return 1;
  const AudioVoice* v = Audio_FindVoiceById(id);
  return v != nullptr ? v->listener_mask : 1;
}

void Audio_SoundSetListenerMask(int32_t id, uint32_t mask) {
  if (Audio_Off() || id < kAudioFirstVoiceId) return;
  AudioVoice* v = Audio_FindVoiceById(id);
  if (v == nullptr) return;
  v->listener_mask = mask;
  alSourceSetListenerMask(Voice_Source(v), int32_t(mask));
}

// For a voice, a compressed sound seeks its Ogg channel, and a buffer sound is moved only while it
// is playing. For a sound id, the position becomes the start of later plays, and only when it lies
// before the length: with a 3 s sound, 5 s is ignored, and an unknown length (-1) stores nothing.
void Audio_SetTrackPosition(int32_t id, float seconds) {
  if (Audio_Off()) return;
  seconds = std::max(seconds, 0.0f);
  if (id >= kAudioFirstVoiceId) {
    AudioVoice* v = Audio_FindVoiceById(id);
    if (v == nullptr) return;
    const SoundAsset* s = Audio_GetSoundRecord(v->sound_id);
    if (s != nullptr && Sound_IsCompressed(s)) {
      g_OggAudio.SeekChannel(v->source_index, seconds);
      return;
    }
    if (Voice_IsPlaying(v)) {
      alSourcef(Voice_Source(v), AL_SEC_OFFSET, seconds);
      Audio_CheckALError("Set track position failed");
    }
    return;
  }
  if (Audio_IsQueueId(id)) {
    OutputConsole->Output(
        "Error: audio_sound_set_track_position not supported on sound queues.\n");
    return;
  }
  SoundAsset* s = id >= 0 ? Audio_GetSoundRecord(id) : nullptr;
  if (s != nullptr && seconds < Audio_SoundLength(id)) s->start_position = seconds;
}

// Voice ids and queue ids read a live voice. Any other sound reads its stored start position.
float Audio_GetTrackPos(int32_t id) {
  if (Audio_Off()) return 0.0f;
  const AudioVoice* v = nullptr;
  if (id >= kAudioFirstVoiceId) {
    v = Audio_FindVoiceById(id);
  } else if (Audio_IsQueueId(id)) {
    v = Audio_FindVoiceBySound(id);
  } else {
    const SoundAsset* s = Audio_GetSoundRecord(id);
    return s != nullptr ? s->start_position : 0.0f;
  }
  SoundAsset* s = v != nullptr ? Audio_GetSoundRecord(v->sound_id) : nullptr;
  if (s == nullptr) return 0.0f;
  if (Sound_IsCompressed(s)) return OggTrackPosition(v, s);
  float offset = 0.0f;
  alGetSourcef(Voice_Source(v), AL_SEC_OFFSET, &offset);
  return offset;
}

// The length is cached once it is positive. For a buffer sound it is derived from the buffer with
// integer division first: 176400 bytes, 2 channels and 16 bits give 44100 frames, which is 1.0 s
// at 44100 Hz.
float Audio_SoundLength(int32_t id) {
  if (Audio_Off()) return -1.0f;
  if (id >= kAudioFirstVoiceId) {
    const AudioVoice* v = Audio_FindVoiceById(id);
    id = v != nullptr ? v->sound_id : -1;
  }
  SoundAsset* s = Audio_GetSoundRecord(id);
  if (s == nullptr) return -1.0f;
  if (s->length > 0.0f) return s->length;
  if (Sound_IsCompressed(s)) {
    g_OggAudio.ReadInfo(s);
    return s->length;
  }
  // With no buffer, the stored value is returned as it is, not computed.
  if (s->sample_buffer <= 0) return s->length;
  int32_t size = 0, bits = 0, channels = 0, frequency = 0;
  alGetBufferi(s->sample_buffer, AL_SIZE, &size);
  alGetBufferi(s->sample_buffer, AL_BITS, &bits);
  alGetBufferi(s->sample_buffer, AL_CHANNELS, &channels);
  alGetBufferi(s->sample_buffer, AL_FREQUENCY, &frequency);
  // A buffer whose format the library cannot report has no length: -1, not
  // a division by zero.
  if (alGetError() != AL_NO_ERROR || channels <= 0 || bits < 8 || frequency <= 0) return -1.0f;
  s->length = float((size / channels) / (bits / 8)) / float(frequency);
  return s->length;
}

// Voices in a soft stop do not count as playing, although their source may still run.
bool Audio_SoundIsPlaying(int32_t id) {
  if (Audio_Off()) return false;
  if (id >= kAudioFirstVoiceId) return Voice_IsPlaying(Audio_FindVoiceById(id));
  for (int32_t i = 0; i < g_Audio.voices.length; ++i) {
    const AudioVoice* v = g_Audio.voices.items[i];
    if (v->sound_id == id && v->stop_countdown == 0 && Voice_IsPlaying(v)) return true;
  }
  return false;
}

// Unlike Audio_SoundIsPlaying, a voice in a soft stop still counts when its source is paused.
bool Audio_SoundIsPaused(int32_t id) {
  if (Audio_Off()) return false;
  if (id >= kAudioFirstVoiceId) return Voice_IsPaused(Audio_FindVoiceById(id));
  for (int32_t i = 0; i < g_Audio.voices.length; ++i) {
    const AudioVoice* v = g_Audio.voices.items[i];
    if (v->sound_id == id && Voice_IsPaused(v)) return true;
  }
  return false;
}

// A voice id exists only while its voice plays. Any id in the queue or stream range counts as
// existing without a table lookup.
bool Audio_Exists(int32_t id) {
  if (g_NoAudio) return false;
  if (id >= kAudioFirstVoiceId) return Voice_IsPlaying(Audio_FindVoiceById(id));
  if (Audio_IsStreamId(id) || Audio_IsQueueId(id)) return true;
  return id >= 0 && id < g_Audio.sounds.length && g_Audio.sounds.items[id] != nullptr;
}

int32_t Audio_GetType(int32_t id) {
  if (g_NoAudio) return -1;
  const SoundAsset* s = Audio_GetSoundRecord(id);
  if (s == nullptr) return -1;
  return s->streamed ? 1 : 0;
}

const char* Audio_GetName(int32_t id) {
  if (Audio_Off()) return "<undefined>";
  if (id >= kAudioFirstVoiceId) {
    const AudioVoice* v = Audio_FindVoiceById(id);
    id = v != nullptr ? v->sound_id : -1;
  }
  if (id >= 0 && id < g_Audio.names.length && g_Audio.names.items[id] != nullptr) {
    return g_Audio.names.items[id];
  }
  return "<undefined>";
}

// The scan runs to the end, so the last match wins.
int32_t Audio_FindByName(const char* name) {
  int32_t found = -1;
  for (int32_t i = 0; i < g_Audio.names.length; ++i) {
    const char* n = g_Audio.names.items[i];
    if (n != nullptr && std::strcmp(n, name) == 0) found = i;
  }
  return found;
}

// The count is the name table's length, which includes null entries.
int32_t Audio_GetSoundCount() { return g_Audio.names.length; }

const char* Audio_GetSoundName(int32_t index) {
  return index >= 0 && index < g_Audio.names.length ? g_Audio.names.items[index] : nullptr;
}

// Rounds the request to the source count: 5 becomes 6, 6 becomes 8, 1 becomes 2 + 2 = 4, and 8
// stays 8. An unchanged count does nothing.
void Audio_SetChannelCount(int32_t n) {
  if (Audio_Off()) return;
  const int32_t m = std::max(n, 2);
  const int32_t count = m + m % 4;
  if (count == g_Audio.source_count) return;
  OutputConsole->Output("Audio setting channel count to %d\n", count);
  // Everything is stopped and the Ogg channels are released before their sources go.
  Audio_StopAll(true);
  g_OggAudio.ReleaseChannels();
  if (g_Audio.sources != nullptr) {
    // Buffers are detached first, so none stays attached to a deleted source.
    for (int32_t i = 0; i < g_Audio.source_count; ++i) alSourcei(g_Audio.sources[i], AL_BUFFER, 0);
    alDeleteSources(g_Audio.source_count, g_Audio.sources);
    MemoryManager::Free(g_Audio.sources);
    g_Audio.sources = nullptr;
  }
  // Emitters drop their voice pointers, and queues drop theirs below, before the voice table is
  // freed, so nothing keeps a freed voice.
  ForEachVoice([](AudioVoice* v) {
    if (v->emitter != nullptr) AudioEmitter_RemoveVoice(v->emitter, v);
  });
  AudioTable_SetLength(&g_Audio.voices, 0);
  for (int32_t i = 0; i < g_Audio.queues.length; ++i) {
    if (SoundAsset* q = g_Audio.queues.items[i]) q->queue_voice = nullptr;
  }
  Audio_CreateSources(count);
}

// The overlay's whole flag word: every other view goes off.
void Audio_SetDebug(bool on) { DebugOverlayFlags = on ? DEBUG_OVERLAY_AUDIO : 0; }
