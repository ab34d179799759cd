// The audio's entries in the loader's audio table.
#include "runner/audio/audio_install.h"

#include "runner/audio/audio_chunks.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_playback.h"
#include "runner/audio/builtins_audio.h"

namespace {

// "AUDO" holds the entries of the default group.
bool DefaultGroupEntries(const DataImage& image, uint64_t body, uint64_t length) {
  return Audio_WAVs(image, body, length, 0);
}

}  // namespace

void Audio_InstallServices() {
  g_AudioServices.sounds_load = Audio_Load;
  g_AudioServices.groups_load = AudioGroup_Load;
  g_AudioServices.entries_load = DefaultGroupEntries;
  g_AudioServices.init = Audio_Init;
  g_AudioServices.prepare = Audio_Prepare;
  g_AudioServices.tick = Audio_Tick;
  g_AudioServices.stop_all = Audio_StopAll;
  g_AudioServices.find_sound = Audio_FindByName;
  g_AudioServices.register_builtins = Audio_Register;
  g_AudioServices.post_system_status = Audio_PostSystemStatusEvent;
}
