// Test programs of the audio layer end every test with the audio's global
// state back at start: no device or context, no errors, SDL2 as the system,
// no sounds or voices, the front end installed in the loader.
#include "runner/audio/alc_device.h"
#include "runner/audio/audio_install.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal_records.h"
#include "tests/support/runtime_reset.h"

namespace {

void ResetAudio() {
  Audio_Reset();
  AudioServices_Reset();
  Audio_InstallServices();
  KKOpenAL_Reset();
  AudioRecords_Reset();
  ALC_SetAudioSystem(nullptr);
}

const bool g_installed = [] {
  Audio_InstallServices();
  g_UpperLayersResetForTests = ResetAudio;
  return true;
}();

}  // namespace
