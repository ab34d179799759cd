// Test programs of the audio layer end every test with the audio's global
// state back at start: no device or context, no errors, SDL2 as the system,
// no sounds, voices or groups (load threads started as threads), the front
// end installed in the loader; then the io layer's part, with no
// asynchronous event waiting.
#include "runner/audio/alc_device.h"
#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_install.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal_records.h"
#include "runner/io/request_context.h"
#include "tests/support/runtime_reset.h"

namespace {

void ResetAudio() {
  Audio_Reset();
  AudioServices_Reset();
  Audio_InstallServices();
  KKOpenAL_Reset();
  AudioRecords_Reset();
  ALC_SetAudioSystem(nullptr);
  AudioGroups_SetThreadStart(nullptr);
  HttpRequests_FreeAll();
  Io_ResetForTests();
}

const bool g_installed = [] {
  Audio_InstallServices();
  g_UpperLayersResetForTests = ResetAudio;
  return true;
}();

}  // namespace
