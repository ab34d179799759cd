// Starting, stopping, pausing and resuming sounds and voices.
#include "runner/audio/audio_playback.h"

#include <cstring>

#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/ogg_audio.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/io/load_save.h"

namespace {

// Clears the pointer even when the emitter's list does not hold this voice, since
// AudioEmitter_RemoveVoice only clears it on a match.
void DropEmitter(AudioVoice* v) {
  if (v->emitter != nullptr) AudioEmitter_RemoveVoice(v->emitter, v);
  v->emitter = nullptr;
}

// A streamed sound's file in the game's folder, found at its first play.
void FindStreamPath(SoundAsset* s) {
  // Resolves the path once: after a path is stored, later plays return here at once. When the
  // mapped path is empty or the file is absent, stream_path stays null and the lookup is tried
  // again at the next play.
  if (!s->streamed || s->stream_path != nullptr || s->file_name == nullptr) return;
  char path[1024];
  LoadSave_MapToBundlePath(path, sizeof(path), s->file_name);
  if (path[0] == '\0' || !LoadSave_BundleFileExists(s->file_name)) return;
  // The copy includes the terminator and lives in MM_Alloc memory owned by the sound record.
  const size_t n = std::strlen(path) + 1;
  s->stream_path = static_cast<char*>(MM_Alloc(n));
  std::memcpy(s->stream_path, path, n);
}

// Calls visit on each entry of the voice table in slot order; every caller's lambda dereferences
// the entry it is given.
template <typename Visit>
void ForEachVoice(Visit visit) {
  for (int32_t i = 0; i < g_Audio.voices.length; ++i) visit(g_Audio.voices.items[i]);
}

}  // namespace

// The checks run in this order: audio off, unknown sound (the only case that gives 0), group not
// loaded, no voice. Fields are written only after all of them pass.
int32_t Audio_PlaySimpleSound(int32_t sound_id, double priority, int32_t loop) {
  if (Audio_Off()) return -1;
  SoundAsset* s = Audio_GetSoundRecord(sound_id);
  if (s == nullptr) {
    OutputConsole->Output("Error: no sound exists for soundid %d\n", sound_id);
    return 0;
  }
  if (!AudioGroup_IsLoaded(s->group)) {
    OutputConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(sound_id), s->group);
    return -1;
  }
  AudioVoice* v = Audio_AllocVoice(sound_id, float(priority));
  if (v == nullptr) return -1;
  const int32_t src = Voice_Source(v);
  // A queue sound plays through its voice's one source, so a second play while that source is
  // playing is refused.
  if (Audio_IsQueueId(sound_id)) {
    int32_t state = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return -1;
  }
  // Reading the error here clears anything left pending, so the check after Sound_PlayOnVoice
  // reports only this play's failures.
  if (const int32_t code = alGetError()) {
    OutputConsole->Output("Error before playing sample %d\n", code);
  }
  // Post-increment: this voice takes the current counter and the next play gets the one after it.
  v->voice_id = g_Audio.next_voice_id++;
  v->sound_id = sound_id;
  v->gain = 1.0f;
  v->fade_end_time = 0;
  v->listener_mask = g_AudioDefaultListenerMask;
  // Any positive loop value loops; 0 or a negative value plays once.
  v->loop = loop > 0 ? 1 : 0;
  v->priority = float(priority);
  alSourcef(src, AL_MAX_DISTANCE, kAudioMaxDistance);
  alSourcef(src, AL_GAIN, s->gain);
  alSourcef(src, AL_PITCH, s->pitch);
  // A source relative to the listener at the origin sits on the listener, so distance never
  // attenuates a simple sound.
  alSourcei(src, AL_SOURCE_RELATIVE, 1);
  alSource3f(src, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSource3f(src, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  // The voice id is returned whether or not the start succeeded; a failed start leaves the voice
  // inactive.
  Sound_PlayOnVoice(s, v);
  if (const int32_t code = alGetError()) {
    OutputConsole->Output("Error playing simple sound %d\n", code);
  }
  return v->voice_id;
}

// Picks one of three paths. A queue plays whatever its source already holds. A compressed sound
// goes to the Ogg player on the voice's slot. A sound with a buffer is attached and played
// directly. A sound with none of these does not start, and its voice loses its emitter.
bool Sound_PlayOnVoice(SoundAsset* s, AudioVoice* v) {
  if (g_NoAudio) return false;
  const int32_t src = Voice_Source(v);
  bool started = false;
  if (s->is_queue) {
    alSourcePlay(src);
    started = true;
  } else if (Sound_IsCompressed(s)) {
    FindStreamPath(s);
    started = g_OggAudio.PlaySound(v->source_index, s, v->loop != 0, s->start_position,
                                   v->listener_mask, -1) != -1;
  } else if (s->sample_buffer > 0) {
    alSourcei(src, AL_BUFFER, s->sample_buffer);
    alBufferSetLabel(s->sample_buffer, s->file_name);
    if (alGetError() != AL_NO_ERROR) OutputConsole->Output("Error setting sample buffer\n");
    alSourcei(src, AL_LOOPING, v->loop ? 1 : 0);
    // The offset is applied only when it is positive; set on a source that is not yet playing, it
    // takes effect at the following alSourcePlay.
    if (s->start_position > 0.0f) {
      alSourcef(src, AL_SEC_OFFSET, s->start_position);
      Audio_CheckALError("set track position offset failed");
    }
    // The voice's mask is handed over immediately before the play call, as Voice_Resume also does.
    alSetPlayListenerMask(int32_t(v->listener_mask));
    alSourcePlay(src);
    started = true;
  }
  if (started) {
    v->stopped = 0;
    v->compressed = Sound_IsCompressed(s) ? 1 : 0;
    v->active = 1;
  } else {
    DropEmitter(v);
  }
  return started;
}

// A soft stop only silences the voice: the countdown is set to 1, the gain is set to 0 and the
// priority is pushed far below any normal value. A repeated soft stop returns early while the
// countdown is nonzero. Queue ids pass through even when their voice is inactive.
void Voice_Stop(AudioVoice* v, bool immediate) {
  if (g_NoAudio || v == nullptr) return;
  if (!v->active && !Audio_IsQueueId(v->sound_id)) return;
  const int32_t src = Voice_Source(v);
  if (!immediate) {
    // Soft stop.
    if (v->stop_countdown != 0) return;
    v->stop_countdown = 1;
    v->gain = 0.0f;
    v->priority = -1e9f;
    alSourcef(src, AL_GAIN, 0.0f);
    return;
  }
  // An immediate stop marks the voice as stopped before choosing a path, so a compressed voice
  // already reads as stopped while its channel winds down.
  v->stopped = 1;
  const SoundAsset* s = Audio_GetSoundRecord(v->sound_id);
  // A compressed voice stays active until its Ogg channel ends.
  if (s != nullptr && Sound_IsCompressed(s)) {
    g_OggAudio.StopChannel(v->source_index);
    return;
  }
  alSourceStop(src);
  if (const int32_t code = alGetError()) {
    OutputConsole->Output("Error stopping sound %d error code %d\n", v->sound_id, code);
  }
  // Only a buffer or queue voice is reset here; the compressed path returned above.
  Voice_Reset(v);
}

// Ids from kAudioFirstVoiceId up name one voice. Any lower id stops every voice of that sound that
// is not already stopped. Both cases always use the soft stop.
void Audio_StopSound(int32_t id) {
  if (Audio_Off()) return;
  if (id >= kAudioFirstVoiceId) {
    if (AudioVoice* v = Audio_FindVoiceById(id)) Voice_Stop(v, false);
    return;
  }
  ForEachVoice([id](AudioVoice* v) {
    if (v->sound_id == id && !v->stopped) Voice_Stop(v, false);
  });
}

void Audio_StopAll(bool immediate) {
  if (Audio_Off()) return;
  // Each voice is passed on, and Voice_Stop filters out the inactive ones.
  ForEachVoice([immediate](AudioVoice* v) { Voice_Stop(v, immediate); });
}

void Audio_GroupStopAll(int32_t group) {
  if (Audio_Off()) return;
  // Only active voices are checked. A voice whose sound record is gone is skipped.
  ForEachVoice([group](AudioVoice* v) {
    if (!v->active) return;
    const SoundAsset* s = Audio_GetSoundRecord(v->sound_id);
    if (s != nullptr && s->group == group) Voice_Stop(v, false);
  });
}

// A compressed voice is paused through its Ogg channel. Otherwise only a playing source is paused,
// and a stopped or already paused source is left as it is.
void Voice_Pause(AudioVoice* v) {
  if (g_NoAudio || v == nullptr || !v->active) return;
  const SoundAsset* s = Audio_GetSoundRecord(v->sound_id);
  if (s == nullptr) return;
  if (Sound_IsCompressed(s)) {
    g_OggAudio.PauseChannel(v->source_index);
    return;
  }
  const int32_t src = Voice_Source(v);
  int32_t state = 0;
  alGetSourcei(src, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) return;
  alSourcePause(src);
  if (const int32_t code = alGetError()) {
    OutputConsole->Output("Error pausing sound %d error code %d\n", v->sound_id, code);
  }
}

// A paused source restarts from where it was paused, because alSourcePlay resumes a paused source.
// A playing or stopped source is left as it is.
void Voice_Resume(AudioVoice* v) {
  if (g_NoAudio || v == nullptr || !v->active) return;
  const SoundAsset* s = Audio_GetSoundRecord(v->sound_id);
  if (s == nullptr) return;
  if (Sound_IsCompressed(s)) {
    g_OggAudio.ResumeChannel(v->source_index);
    return;
  }
  const int32_t src = Voice_Source(v);
  int32_t state = 0;
  alGetSourcei(src, AL_SOURCE_STATE, &state);
  if (state != AL_PAUSED) return;
  alSetPlayListenerMask(int32_t(v->listener_mask));
  alSourcePlay(src);
  if (const int32_t code = alGetError()) {
    OutputConsole->Output("Error resuming sound %d error code %d\n", v->sound_id, code);
  }
}

// Routing matches Audio_StopSound, except that voices already marked stopped are not excluded
// here.
void Audio_PauseSound(int32_t id) {
  if (Audio_Off()) return;
  if (id >= kAudioFirstVoiceId) {
    Voice_Pause(Audio_FindVoiceById(id));
    return;
  }
  ForEachVoice([id](AudioVoice* v) {
    if (v->sound_id == id) Voice_Pause(v);
  });
}

void Audio_ResumeSound(int32_t id) {
  if (Audio_Off()) return;
  if (id >= kAudioFirstVoiceId) {
    Voice_Resume(Audio_FindVoiceById(id));
    return;
  }
  ForEachVoice([id](AudioVoice* v) {
    if (v->sound_id == id) Voice_Resume(v);
  });
}

void Audio_PauseAll() {
  if (Audio_Off()) return;
  ForEachVoice([](AudioVoice* v) { Voice_Pause(v); });
}

void Audio_ResumeAll() {
  if (Audio_Off()) return;
  ForEachVoice([](AudioVoice* v) { Voice_Resume(v); });
}
