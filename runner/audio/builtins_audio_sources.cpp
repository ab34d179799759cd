// The audio builtins of emitters, the listener and falloff, buffer sounds,
// play queues, recording, streams and sync groups. Under "-noaudio" each
// returns undefined at once, but for audio_stop_recording.
#include "runner/audio/audio_buffer_sounds.h"
#include "runner/audio/audio_emitters.h"
#include "runner/audio/audio_recording.h"
#include "runner/audio/audio_streams.h"
#include "runner/audio/builtins_audio.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/data/audio_services.h"

namespace {

// The same handler signature as in builtins_audio.cpp, defined again because that macro belongs to
// another source file.
#define AUDIO_BUILTIN(name) \
  void name(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int32_t /*argc*/, RValue* args)

// Reads argument i as a real and narrows it to float; it is used for coordinates, gains, pitches
// and falloff values.
float F(RValue* args, int32_t i) { return float(Arg_GetReal(args, i)); }

// One int32 argument, a number result.
template <typename Answer, Answer (*Operation)(int32_t)>
AUDIO_BUILTIN(F_IdQuery) {
  // Under -noaudio the result stays undefined. Otherwise it is the operation's value widened to
  // double, so an unsigned mask of 0xFFFFFFFF gives 4294967295.
  if (g_NoAudio) return;
  RValue_SetReal(&result, 0.0);
  const int32_t id = Arg_GetInt32(args, 0);
  RValue_SetReal(&result, double(Operation(id)));
}

// One int32 argument, no result (or 0 when kZero).
template <void (*Operation)(int32_t), bool kZero>
AUDIO_BUILTIN(F_IdAction) {
  if (g_NoAudio) return;
  // kZero is true for the sync-group rows, which give 0; audio_emitter_free and
  // audio_falloff_set_model leave the result undefined.
  if (kZero) RValue_SetReal(&result, 0.0);
  Operation(Arg_GetInt32(args, 0));
}

// An index then three coordinates; with kListener0 the index is 0 and the
// three come first.
template <void (*Operation)(int32_t, float, float, float), bool kListener0>
AUDIO_BUILTIN(F_Vector) {
  (void)result;
  if (g_NoAudio) return;
  // audio_listener_position(x, y, z) reads its values from arguments 0 to 2 with index 0;
  // audio_listener_set_position(i, x, y, z) takes the index from argument 0 and the values from
  // arguments 1 to 3.
  const int32_t base = kListener0 ? 0 : 1;
  const int32_t index = kListener0 ? 0 : Arg_GetInt32(args, 0);
  Operation(index, F(args, base), F(args, base + 1), F(args, base + 2));
}

template <bool kListener0>
AUDIO_BUILTIN(F_ListenerOrientation) {
  (void)result;
  if (g_NoAudio) return;
  const int32_t base = kListener0 ? 0 : 1;
  // The same index and base rule as F_Vector, with six floats passed in argument order from base
  // to base + 5.
  const int32_t index = kListener0 ? 0 : Arg_GetInt32(args, 0);
  Audio_ListenerSetOrientation(index, F(args, base), F(args, base + 1), F(args, base + 2),
                               F(args, base + 3), F(args, base + 4), F(args, base + 5));
}

// One coordinate of an emitter's position or velocity.
template <void (*Operation)(int32_t, float*, float*, float*), int kAxis>
AUDIO_BUILTIN(F_EmitterAxis) {
  if (g_NoAudio) return;
  RValue_SetReal(&result, 0.0);
  float v[3];
  // All three components are fetched into a local array and only v[kAxis] is returned;
  // audio_emitter_get_y uses index 1.
  Operation(Arg_GetInt32(args, 0), &v[0], &v[1], &v[2]);
  RValue_SetReal(&result, double(v[kAxis]));
}

template <void (*Operation)(int32_t, float)>
AUDIO_BUILTIN(F_SetFloat) {
  (void)result;
  if (g_NoAudio) return;
  const int32_t id = Arg_GetInt32(args, 0);
  // Takes an id, then one float; the emitter gain and pitch rows and audio_set_master_gain use it.
  Operation(id, F(args, 1));
}

AUDIO_BUILTIN(F_EmitterCreate) {
  (void)args;
  if (g_NoAudio) return;
  // The result is the id Audio_CreateEmitter returns, as a number.
  RValue_SetReal(&result, double(Audio_CreateEmitter()));
}

AUDIO_BUILTIN(F_EmitterFalloff) {
  (void)result;
  if (g_NoAudio) return;
  // Takes an emitter id, then three floats from arguments 1 to 3, passed in order.
  Audio_EmitterSetFalloff(Arg_GetInt32(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

AUDIO_BUILTIN(F_EmitterSetListenerMask) {
  (void)result;
  if (g_NoAudio) return;
  const int32_t id = Arg_GetInt32(args, 0);
  Audio_EmitterSetListenerMask(id, uint32_t(Arg_GetInt32(args, 1)));
}

AUDIO_BUILTIN(F_PlaySoundAt) {
  if (g_NoAudio) return;
  RValue_SetReal(&result, 0.0);
  const int32_t sound = Arg_GetInt32(args, 0);
  // The nine arguments are the sound, floats from arguments 1 to 6, an int32 at 7 and a float at
  // 8, passed unchanged. The result is the value Audio_PlaySoundAt returns.
  const int32_t voice = Audio_PlaySoundAt(sound, F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                                          F(args, 5), F(args, 6), Arg_GetInt32(args, 7),
                                          F(args, 8));
  RValue_SetReal(&result, double(voice));
}

AUDIO_BUILTIN(F_PlaySoundOn) {
  if (g_NoAudio) return;
  RValue_SetReal(&result, 0.0);
  // The emitter comes first and the sound second, unlike in Audio_PlaySimpleSound; argument 3 is
  // read as a float.
  const int32_t emitter = Arg_GetInt32(args, 0);
  const int32_t sound = Arg_GetInt32(args, 1);
  const int32_t loop = Arg_GetInt32(args, 2);
  RValue_SetReal(&result, double(Audio_PlaySound(emitter, sound, loop, F(args, 3))));
}

template <typename Answer, Answer (*Operation)()>
AUDIO_BUILTIN(F_Query) {
  (void)args;
  if (g_NoAudio) return;
  // Takes no arguments; the value is widened to double.
  RValue_SetReal(&result, double(Operation()));
}

AUDIO_BUILTIN(F_SetListenerMask) {
  (void)result;
  if (g_NoAudio) return;
  // The int32 is reinterpreted as unsigned, so -1 becomes 0xFFFFFFFF.
  Audio_SetListenerMask(uint32_t(Arg_GetInt32(args, 0)));
}

AUDIO_BUILTIN(F_MasterGain) {
  (void)result;
  if (g_NoAudio) return;
  // The one-argument audio_master_gain always passes 0 as the first argument, while
  // audio_set_master_gain reads that argument from the script.
  Audio_SetMasterGain(0, F(args, 0));
}

AUDIO_BUILTIN(F_CreateBufferSound) {
  if (g_NoAudio) return;
  RValue_SetReal(&result, 0.0);
  int32_t a[6];
  // All six arguments are read as int32 in order and passed on unchanged.
  for (int32_t i = 0; i < 6; ++i) a[i] = Arg_GetInt32(args, i);
  RValue_SetReal(&result, double(Audio_CreateBufferSound(a[0], a[1], a[2], a[3], a[4], a[5])));
}

AUDIO_BUILTIN(F_CreatePlayQueue) {
  if (g_NoAudio) return;
  RValue_SetReal(&result, 0.0);
  int32_t a[3];
  // Three int32 arguments, passed in order.
  for (int32_t i = 0; i < 3; ++i) a[i] = Arg_GetInt32(args, i);
  RValue_SetReal(&result, double(Audio_CreatePlayQueue(a[0], a[1], a[2])));
}

AUDIO_BUILTIN(F_QueueSound) {
  if (g_NoAudio) return;
  RValue_SetReal(&result, 0.0);
  int32_t a[4];
  // Four int32 arguments, passed in order.
  for (int32_t i = 0; i < 4; ++i) a[i] = Arg_GetInt32(args, i);
  RValue_SetReal(&result, double(Audio_QueueSound(a[0], a[1], a[2], a[3])));
}

// The one row that reaches its operation under "-noaudio" too.
AUDIO_BUILTIN(F_StopRecording) {
  // The result is a number in every case, the value Audio_StopRecording returns.
  RValue_SetReal(&result, 0.0);
  RValue_SetReal(&result, double(Audio_StopRecording(Arg_GetInt32(args, 0))));
}

AUDIO_BUILTIN(F_CreateStream) {
  if (g_NoAudio) return;
  RValue_SetReal(&result, 0.0);
  const char* name = Arg_GetString(args, 0);
  // A null from Arg_GetString is replaced by the empty string, so Audio_CreateStream never
  // receives null.
  RValue_SetReal(&result, double(Audio_CreateStream(name != nullptr ? name : "")));
}

AUDIO_BUILTIN(F_CreateSyncGroup) {
  if (g_NoAudio) return;
  RValue_SetReal(&result, 0.0);
  // Any argument above 0 makes the group loop; 0 or a negative value does not.
  RValue_SetReal(&result, double(Audio_CreateSyncGroup(Arg_GetInt32(args, 0) > 0)));
}

AUDIO_BUILTIN(F_PlayInSyncGroup) {
  if (g_NoAudio) return;
  RValue_SetReal(&result, 0.0);
  const int32_t group = Arg_GetInt32(args, 0);
  const int32_t sound = Arg_GetInt32(args, 1);
  // Takes the group, then the sound; the result is the value of Audio_PlayInSyncGroup, which is -1
  // when the sound is refused.
  RValue_SetReal(&result, double(Audio_PlayInSyncGroup(group, sound)));
}

}  // namespace

void Audio_RegisterSourcesAndGroups() {
  // The listener rows come in pairs: the short form acts on listener 0, and the set_ form reads
  // the index first, so their argument counts differ by one (3 and 4, 6 and 7).
  static constexpr BuiltinRow kRows[] = {
      {"audio_emitter_create", F_EmitterCreate, 0},
      {"audio_emitter_free", F_IdAction<Audio_FreeEmitter, false>, 1},
      {"audio_emitter_exists", F_IdQuery<bool, Audio_EmitterExists>, 1},
      {"audio_emitter_position", F_Vector<Audio_EmitterSetPosition, false>, 4},
      {"audio_emitter_velocity", F_Vector<Audio_EmitterSetVelocity, false>, 4},
      {"audio_emitter_get_x", F_EmitterAxis<Audio_EmitterGetPosition, 0>, 1},
      {"audio_emitter_get_y", F_EmitterAxis<Audio_EmitterGetPosition, 1>, 1},
      {"audio_emitter_get_z", F_EmitterAxis<Audio_EmitterGetPosition, 2>, 1},
      {"audio_emitter_get_vx", F_EmitterAxis<Audio_EmitterGetVelocity, 0>, 1},
      {"audio_emitter_get_vy", F_EmitterAxis<Audio_EmitterGetVelocity, 1>, 1},
      {"audio_emitter_get_vz", F_EmitterAxis<Audio_EmitterGetVelocity, 2>, 1},
      {"audio_emitter_gain", F_SetFloat<Audio_EmitterSetGain>, 2},
      {"audio_emitter_get_gain", F_IdQuery<float, Audio_EmitterGetGain>, 1},
      {"audio_emitter_pitch", F_SetFloat<Audio_EmitterSetPitch>, 2},
      {"audio_emitter_get_pitch", F_IdQuery<float, Audio_EmitterGetPitch>, 1},
      {"audio_emitter_falloff", F_EmitterFalloff, 4},
      {"audio_emitter_set_listener_mask", F_EmitterSetListenerMask, 2},
      {"audio_emitter_get_listener_mask", F_IdQuery<uint32_t, Audio_EmitterGetListenerMask>, 1},
      {"audio_play_sound_at", F_PlaySoundAt, 9},
      {"audio_play_sound_on", F_PlaySoundOn, 4},
      {"audio_listener_position", F_Vector<Audio_ListenerSetPosition, true>, 3},
      {"audio_listener_set_position", F_Vector<Audio_ListenerSetPosition, false>, 4},
      {"audio_listener_velocity", F_Vector<Audio_ListenerSetVelocity, true>, 3},
      {"audio_listener_set_velocity", F_Vector<Audio_ListenerSetVelocity, false>, 4},
      {"audio_listener_orientation", F_ListenerOrientation<true>, 6},
      {"audio_listener_set_orientation", F_ListenerOrientation<false>, 7},
      {"audio_listener_get_data", F_IdQuery<int32_t, Audio_GetListenerData>, 1},
      {"audio_get_listener_info", F_IdQuery<int32_t, Audio_GetListenerInfo>, 1},
      {"audio_get_listener_count", F_Query<int32_t, Audio_GetListenerCount>, 0},
      {"audio_get_listener_mask", F_Query<uint32_t, Audio_GetListenerMask>, 0},
      {"audio_set_listener_mask", F_SetListenerMask, 1},
      {"audio_master_gain", F_MasterGain, 1},
      {"audio_set_master_gain", F_SetFloat<Audio_SetMasterGain>, 2},
      {"audio_get_master_gain", F_IdQuery<float, Audio_GetMasterGain>, 1},
      {"audio_falloff_set_model", F_IdAction<Audio_SetFalloffModel, false>, 1},

      {"audio_create_buffer_sound", F_CreateBufferSound, 6},
      {"audio_free_buffer_sound", F_IdQuery<int32_t, Audio_FreeBufferSound>, 1},
      {"audio_create_play_queue", F_CreatePlayQueue, 3},
      {"audio_free_play_queue", F_IdQuery<int32_t, Audio_FreePlayQueue>, 1},
      {"audio_queue_sound", F_QueueSound, 4},
      {"audio_start_recording", F_IdQuery<int32_t, Audio_StartRecording>, 1},
      {"audio_stop_recording", F_StopRecording, 1},
      {"audio_get_recorder_count", F_Query<int32_t, Audio_GetRecorderCount>, 0},
      {"audio_get_recorder_info", F_IdQuery<int32_t, Audio_GetRecorderInfo>, 1},

      {"audio_create_stream", F_CreateStream, 1},
      {"audio_destroy_stream", F_IdQuery<int32_t, Audio_DestroyStream>, 1},
      {"audio_create_sync_group", F_CreateSyncGroup, 1},
      {"audio_destroy_sync_group", F_IdAction<Audio_DestroySyncGroup, true>, 1},
      {"audio_play_in_sync_group", F_PlayInSyncGroup, 2},
      {"audio_start_sync_group", F_IdAction<Audio_StartSyncGroup, true>, 1},
      {"audio_stop_sync_group", F_IdAction<Audio_StopSyncGroup, true>, 1},
      {"audio_pause_sync_group", F_IdAction<Audio_PauseSyncGroup, true>, 1},
      {"audio_resume_sync_group", F_IdAction<Audio_ResumeSyncGroup, true>, 1},
      {"audio_sync_group_get_track_pos", F_IdQuery<float, Audio_SyncGroupGetTrackPos>, 1},
      {"audio_sync_group_is_playing", F_IdQuery<bool, Audio_SyncGroupIsPlaying>, 1},
      {"audio_sync_group_debug", F_IdAction<Audio_SyncGroupDebug, true>, 1},
  };
  BuiltinRows_Register(kRows);
}
