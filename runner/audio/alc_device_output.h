// The output device: plays the mix through the platform's default audio
// output, which pulls blocks from the mixer on its own thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "runner/audio/alc_device.h"

struct PlatAudioFormat;

// The obtained output format as a device format; 0 for a format the mixer
// cannot write (any bit depth but 8, 16 and 32-bit float).
int32_t WASAPI_FormatFromWaveFormat(const PlatAudioFormat& format);

// Obtains the output stream. State: 0 idle, 2 activating, 4 activated, 1 failed.
struct WASAPIInitialiser {
  // True when the stream was obtained; it is then `client`, the caller's.
  bool Activate(PlatAudioSystem* system, void* user);
  PlatAudioStream* client = nullptr;
  int32_t state = 0;
};

struct ALCdevice_wasapi : ALCdevice_struct {
  ~ALCdevice_wasapi() override;
  // Any failure raises AL_INVALID_VALUE for the caller's fallback.
  void OpenPlayback(const char* name) override;
  void ClosePlayback() override;
  void StartPlayback() override;
  void StartMixing() override;
  void StopMixing() override;

  PlatAudioStream* stream = nullptr;
  // Until mixing starts, and after it stops, the output is silence.
  std::atomic<bool> mixing{false};
  int32_t frame_bytes = 0;
};
