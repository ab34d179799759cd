// The audio layer sits above the loader. The loader's second pass reaches
// the readers of the sound chunks, the prepare step the audio's start and
// preparation, the main loop and game end its tick and stop, start-up its
// builtins and its status event, and the asset look-up by name its sounds,
// through this table, which Audio_InstallServices fills. Without the audio
// the chunks are accepted unread, the calls do nothing and no audio builtin
// is registered.
#pragma once

#include <cstdint>

struct DataImage;

struct AudioServices {
  // "SOND" (false, reported naming the chunk, for a malformed sound
  // record), "AGRP" (read only while the options enable audio) and "AUDO".
  bool (*sounds_load)(const DataImage& image, uint64_t body, uint64_t length);
  bool (*groups_load)(const DataImage& image, uint64_t body, uint64_t length);
  bool (*entries_load)(const DataImage& image, uint64_t body, uint64_t length);
  // The prepare step: after the rooms; prepare runs once init succeeded.
  void (*init)();
  void (*prepare)();
  // Once per frame tick, before the frame step.
  void (*tick)();
  // Game end stops every voice at once (true).
  void (*stop_all)(bool immediate);
  // The asset look-up by name: the sound's index, -1 for none.
  int32_t (*find_sound)(const char* name);
  // The audio builtins, in the "Sound.." group of the builtin registration.
  void (*register_builtins)();
  // Once, after the game has been prepared and started.
  void (*post_system_status)();
};
extern AudioServices g_AudioServices;

// "-noaudio": nothing of the audio is opened, prepared or played.
extern bool g_NoAudio;

// Back to a loader without audio (the switch cleared too).
void AudioServices_Reset();
