// The audio builtins of sounds, playback and groups, the deprecated music
// builtins and MCI_command, with their registrar; and the system-status
// event posted once at start. Under "-noaudio" every builtin except
// audio_sound_is_playable, audio_system_is_available, audio_stop_recording
// and MCI_command returns undefined at once, doing nothing.
#include "runner/audio/builtins_audio.h"

#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_playback.h"
#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/data/audio_services.h"
#include "runner/ds/ds_entry.h"
#include "runner/io/async_event.h"

namespace {

// The async event kind passed by Audio_PostSystemStatusEvent.
constexpr int32_t kAudioSystemStatusEvent = 75;

// A builtin with a number result starts it at 0 before reading arguments.
#define AUDIO_BUILTIN(name) \
  void name(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int32_t /*argc*/, RValue* args)

// audio_play_sound(sound, priority, loop). Under -noaudio the result stays undefined; otherwise it
// becomes the value Audio_PlaySimpleSound returns.
AUDIO_BUILTIN(F_AudioPlaySound) {
  if (g_NoAudio) return;
  RValue_SetReal(&result, 0.0);
  const int32_t sound = Arg_GetInt32(args, 0);
  const double priority = Arg_GetReal(args, 1);
  const int32_t loop = Arg_GetInt32(args, 2);
  RValue_SetReal(&result, Audio_PlaySimpleSound(sound, priority, loop));
}

// The builtins of one id and no result.
template <void (*Operation)(int32_t)>
AUDIO_BUILTIN(F_AudioIdAction) {
  (void)result;
  // Serves the one-id actions such as stop, pause, resume, group stop-all and channel count. The
  // result is never set, so scripts get undefined.
  if (g_NoAudio) return;
  Operation(Arg_GetInt32(args, 0));
}

// Serves the actions with no arguments; the result is never set.
template <void (*Operation)()>
AUDIO_BUILTIN(F_AudioAction) {
  (void)result;
  (void)args;
  if (g_NoAudio) return;
  Operation();
}

// Wraps Audio_StopAll with false so that a plain void() function can be the template argument of
// audio_stop_all.
void StopAllSoft() { Audio_StopAll(false); }

// The builtins of one int32 argument and a number result.
template <typename Answer, Answer (*Operation)(int32_t)>
AUDIO_BUILTIN(F_AudioIdQuery) {
  // Answer may be bool, int32_t, uint32_t, float or double; each is widened to double, so true
  // becomes 1.0.
  if (g_NoAudio) return;
  RValue_SetReal(&result, 0.0);
  const int32_t id = Arg_GetInt32(args, 0);
  RValue_SetReal(&result, double(Operation(id)));
}

template <const char* (*Operation)(int32_t)>
AUDIO_BUILTIN(F_AudioIdText) {
  // Under -noaudio nothing is set; otherwise the string the operation returns is stored in the
  // result.
  if (g_NoAudio) return;
  const int32_t id = Arg_GetInt32(args, 0);
  RValue_SetString(&result, Operation(id));
}

// Has no -noaudio test: it asks only Audio_Exists, so an existing sound gives 1 whatever the audio
// state.
AUDIO_BUILTIN(F_AudioSoundIsPlayable) {
  RValue_SetReal(&result, 0.0);
  const int32_t id = Arg_GetInt32(args, 0);
  RValue_SetReal(&result, Audio_Exists(id) ? 1.0 : 0.0);
}

// Gain of a sound or a group over a time in milliseconds.
template <void (*Operation)(int32_t, float, int32_t)>
AUDIO_BUILTIN(F_AudioSetGain) {
  (void)result;
  // The id and time are read as int32 and the gain as float, then passed in that order.
  // Audio_SoundSetGain and Audio_GroupSetGain share this handler.
  if (g_NoAudio) return;
  const int32_t id = Arg_GetInt32(args, 0);
  const float gain = Arg_GetFloat(args, 1);
  const int32_t time_ms = Arg_GetInt32(args, 2);
  Operation(id, gain, time_ms);
}

template <void (*Operation)(int32_t, float)>
AUDIO_BUILTIN(F_AudioSetFloat) {
  (void)result;
  if (g_NoAudio) return;
  const int32_t id = Arg_GetInt32(args, 0);
  const float value = Arg_GetFloat(args, 1);
  Operation(id, value);
}

AUDIO_BUILTIN(F_AudioSoundSetListenerMask) {
  (void)result;
  if (g_NoAudio) return;
  const int32_t id = Arg_GetInt32(args, 0);
  const int32_t mask = Arg_GetInt32(args, 1);
  // The mask is read as int32 and reinterpreted as unsigned, so -1 becomes 0xFFFFFFFF.
  Audio_SoundSetListenerMask(id, uint32_t(mask));
}

AUDIO_BUILTIN(F_AudioSystem) {
  (void)args;
  if (g_NoAudio) return;
  // 1 when the audio is enabled, 0 when it is not; undefined under -noaudio.
  RValue_SetReal(&result, Audio_IsEnabled() ? 1.0 : 0.0);
}

AUDIO_BUILTIN(F_AudioSystemIsAvailable) {
  (void)args;
  // Always 1, under -noaudio too, because it never asks the audio state.
  RValue_SetReal(&result, 1.0);
}

AUDIO_BUILTIN(F_AudioDebug) {
  if (g_NoAudio) return;
  RValue_SetReal(&result, 0.0);
  // Any argument above 0 turns debugging on; 0 or a negative value turns it off.
  Audio_SetDebug(Arg_GetInt32(args, 0) > 0);
}

// Deprecated builtins write their line and do nothing else.
template <const char* Line, bool kNumberResult>
AUDIO_BUILTIN(F_AudioDeprecated) {
  (void)args;
  if (g_NoAudio) return;
  // Of the rows below, only audio_music_is_playing sets kNumberResult and so gives 0; the others
  // give undefined.
  if (kNumberResult) RValue_SetReal(&result, 0.0);
  OutputConsole->Output("%s", Line);
}

// Each message is a named constexpr array because a string used as a non-type template argument
// has to be an object with static storage, not a literal.
constexpr char kPlayMusic[] = "audio_play_music :: deprecated function\n";
constexpr char kStopMusic[] = "audio_stop_music :: deprecated function\n";
constexpr char kPauseMusic[] = "audio_pause_music :: deprecated function\n";
constexpr char kResumeMusic[] = "audio_resume_music :: deprecated function\n";
constexpr char kMusicGain[] = "audio_music_gain :: deprecated function\n";
constexpr char kMusicIsPlaying[] = "audio_music_is_playing :: deprecated function\n";

// This system has no multimedia command strings: every command gives the
// empty reply of a command that failed.
AUDIO_BUILTIN(F_MCICommand) {
  // The argument is read and ignored; the result is the empty string every time, under -noaudio
  // too.
  Arg_GetString(args, 0);
  RValue_SetString(&result, "");
}

}  // namespace

void Audio_Register() {
  // Each row gives a script name, its handler and its argument count. Many rows share one template
  // with a different operation: audio_is_playing, audio_is_paused, audio_exists and the group
  // load, unload and is_loaded rows all use F_AudioIdQuery<bool, ...>, so they give 1 or 0.
  static constexpr BuiltinRow kRows[] = {
      {"audio_play_sound", F_AudioPlaySound, 3},
      {"audio_stop_sound", F_AudioIdAction<Audio_StopSound>, 1},
      {"audio_pause_sound", F_AudioIdAction<Audio_PauseSound>, 1},
      {"audio_resume_sound", F_AudioIdAction<Audio_ResumeSound>, 1},
      {"audio_pause_all", F_AudioAction<Audio_PauseAll>, 0},
      {"audio_resume_all", F_AudioAction<Audio_ResumeAll>, 0},
      {"audio_stop_all", F_AudioAction<StopAllSoft>, 0},
      {"audio_is_playing", F_AudioIdQuery<bool, Audio_SoundIsPlaying>, 1},
      {"audio_is_paused", F_AudioIdQuery<bool, Audio_SoundIsPaused>, 1},
      {"audio_exists", F_AudioIdQuery<bool, Audio_Exists>, 1},
      {"audio_sound_is_playable", F_AudioSoundIsPlayable, 1},
      {"audio_get_type", F_AudioIdQuery<int32_t, Audio_GetType>, 1},
      {"audio_get_name", F_AudioIdText<Audio_GetName>, 1},
      {"audio_sound_gain", F_AudioSetGain<Audio_SoundSetGain>, 3},
      {"audio_sound_get_gain", F_AudioIdQuery<float, Audio_SoundGetGain>, 1},
      {"audio_sound_pitch", F_AudioSetFloat<Audio_SoundSetPitch>, 2},
      {"audio_sound_get_pitch", F_AudioIdQuery<float, Audio_SoundGetPitch>, 1},
      {"audio_sound_length", F_AudioIdQuery<float, Audio_SoundLength>, 1},
      {"audio_sound_set_track_position", F_AudioSetFloat<Audio_SetTrackPosition>, 2},
      {"audio_sound_get_track_position", F_AudioIdQuery<float, Audio_GetTrackPos>, 1},
      {"audio_sound_get_listener_mask", F_AudioIdQuery<uint32_t, Audio_SoundGetListenerMask>, 1},
      {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2},
      {"audio_channel_num", F_AudioIdAction<Audio_SetChannelCount>, 1},
      {"audio_system", F_AudioSystem, 0},
      {"audio_system_is_available", F_AudioSystemIsAvailable, 0},
      {"audio_debug", F_AudioDebug, 1},

      {"audio_group_load", F_AudioIdQuery<bool, AudioGroup_StartLoad>, 1},
      {"audio_group_unload", F_AudioIdQuery<bool, AudioGroup_Unload>, 1},
      {"audio_group_is_loaded", F_AudioIdQuery<bool, AudioGroup_IsLoaded>, 1},
      {"audio_group_load_progress", F_AudioIdQuery<double, AudioGroups_LoadProgress>, 1},
      {"audio_group_name", F_AudioIdText<AudioGroups_GetName>, 1},
      {"audio_group_stop_all", F_AudioIdAction<Audio_GroupStopAll>, 1},
      {"audio_group_set_gain", F_AudioSetGain<Audio_GroupSetGain>, 3},

      {"audio_play_music", F_AudioDeprecated<kPlayMusic, false>, 2},
      {"audio_stop_music", F_AudioDeprecated<kStopMusic, false>, 0},
      {"audio_pause_music", F_AudioDeprecated<kPauseMusic, false>, 0},
      {"audio_resume_music", F_AudioDeprecated<kResumeMusic, false>, 0},
      {"audio_music_gain", F_AudioDeprecated<kMusicGain, false>, 2},
      {"audio_music_is_playing", F_AudioDeprecated<kMusicIsPlaying, true>, 0},
      {"MCI_command", F_MCICommand, 1},
  };
  BuiltinRows_Register(kRows);
  // The second registrar adds the emitter, listener, buffer, queue, recording, stream and
  // sync-group rows after these.
  Audio_RegisterSourcesAndGroups();
}

void Audio_PostSystemStatusEvent() {
  const int32_t map =
      DsMap_CreateWithPairs(2, "event_type", 0.0, "audio_system_status", "status", 0.0, "available");
  Async_CreateEventWithMap(map, kAudioSystemStatusEvent);
}
