// Test programs of the audio layer end every test with the audio's global
// state back at start: no device or context, no errors, SDL2 as the system.
#include "runner/audio/alc_device.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal_records.h"
#include "tests/support/runtime_reset.h"

namespace {

void ResetAudio() {
  KKOpenAL_Reset();
  AudioRecords_Reset();
  ALC_SetAudioSystem(nullptr);
}

const bool g_installed = [] {
  g_UpperLayersResetForTests = ResetAudio;
  return true;
}();

}  // namespace
