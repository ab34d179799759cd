// The capture device: records from a named input through the platform's
// audio capture and keeps 16-bit mono samples at 16000 Hz in a ring for the
// main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "runner/audio/alc_device.h"

class RingBuffer;

constexpr int32_t kCaptureListBytes = 1024;
constexpr int32_t kCaptureAreaSamples = 2048;

// Takes the present capture devices into the name list (each name ends with
// a zero byte, the list with an empty name) and returns it.
const char* WASAPI_EnumerateCaptureDevices();
// The device of that name in the last list, opened and recording; null when
// the name is not listed or the device cannot be opened.
struct ALCdevice_capture_wasapi;
ALCdevice_capture_wasapi* WASAPI_OpenCaptureDevice(const char* name);

// Converts recorded frames to 16-bit mono samples at 16000 Hz: 16-bit mono is
// taken as it is, float mono and stereo are resampled by taking a frame every
// rate/16000 frames. `position` is the next frame to take, in 1/16384 frames
// from the first of `in`, and carries over to the next piece of the same
// packet. Writes at most `capacity` samples and returns how many; -1 for a
// format it cannot convert.
int32_t Capture_Convert(const void* in, int32_t frames, int32_t channels, int32_t bits,
                        int32_t rate, uint64_t* position, int16_t* out, int32_t capacity);

struct ALCdevice_capture_wasapi : ALCdevice_struct {
  explicit ALCdevice_capture_wasapi(const char* endpoint);
  ~ALCdevice_capture_wasapi() override;
  void OpenCapture(int32_t rate, int32_t bytes) override;
  void CloseCapture() override;
  void StartCapture() override;
  void StopCapture() override;
  int32_t CaptureSamples(void* destination, int32_t samples) override;
  int32_t AvailableSamples() override;

  // One recorded packet, on the platform's capture thread: converted in
  // pieces that fit the fixed areas, silence while not capturing.
  void TakePacket(const uint8_t* data, int32_t bytes);

  RingBuffer* ring = nullptr;
  char* endpoint;
  PlatAudioStream* stream = nullptr;
  int32_t capture_rate = 16000;
  int32_t channels = 0;
  int32_t bits = 0;
  std::atomic<uint8_t> capturing{0};
  float conversion[kCaptureAreaSamples] = {};
  int16_t output[kCaptureAreaSamples] = {};
};
