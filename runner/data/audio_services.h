// What the layers below the audio ask of it: game end stops every voice,
// and the asset look-up by name finds sounds. Audio_InstallServices fills
// the table; without the audio nothing plays and no sound has a name.
#pragma once

#include <cstdint>

struct AudioServices {
  // Game end stops every voice at once (true).
  void (*stop_all)(bool immediate);
  // The asset look-up by name: the sound's index, -1 for none.
  int32_t (*find_sound)(const char* name);
};
extern AudioServices g_AudioServices;

// "-noaudio": nothing of the audio is opened, prepared or played.
extern bool g_NoAudio;

// Back to a world without audio (the switch cleared too).
void AudioServices_Reset();
