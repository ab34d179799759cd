// Audio devices: the base every output and capture device shares (format,
// speaker layout and panning table the mixer reads) and the silent output
// that consumes the mix in real time when no real output can be opened.
#pragma once

#include <cstdint>

#include "runner/base/thread.h"

// Columns of the panning table.
enum SpeakerChannel : int32_t {
  kSpeakerFrontLeft = 0,
  kSpeakerFrontRight = 1,
  kSpeakerFrontCenter = 2,
  kSpeakerLFE = 3,
  kSpeakerBackLeft = 4,
  kSpeakerBackRight = 5,
  kSpeakerBackCenter = 6,
  kSpeakerSideLeft = 7,
  kSpeakerSideRight = 8,
};

constexpr int32_t kPanningPositions = 512;
constexpr int32_t kSpeakerChannels = 9;

// The base device does nothing in every operation; tests use it as a device
// that the caller mixes by hand.
struct ALCdevice_struct {
  ALCdevice_struct() = default;
  virtual ~ALCdevice_struct();
  virtual void OpenPlayback(const char* name);
  virtual void ClosePlayback();
  virtual void StartPlayback();
  virtual void StartMixing();
  virtual void StopMixing();
  virtual void OpenCapture(int32_t rate, int32_t bytes);
  virtual void CloseCapture();
  virtual void StartCapture();
  virtual void StopCapture();
  virtual int32_t CaptureSamples(void* destination, int32_t samples);
  virtual int32_t AvailableSamples();

  int32_t format = 0x1103;  // AL_FORMAT_STEREO16
  int32_t frequency = 48000;
  int32_t update_size = 1600;  // frames per block of the silent device
  int32_t listener_mask = 1;
  int32_t channel_count = 2;
  int32_t speaker_map[kSpeakerChannels] = {};
  float panning[kPanningPositions][kSpeakerChannels] = {};
};

// Microseconds of a clock; the silent device's is Timing_Time unless a test
// gives another.
using AudioClock = int64_t (*)();

struct ALCdevice_null : ALCdevice_struct {
  explicit ALCdevice_null(AudioClock clock = nullptr);
  ~ALCdevice_null() override;
  void StartMixing() override;
  void StopMixing() override;

  // One pass of the thread: mixes and discards every whole block due by
  // `now` since the start; returns how many. The first call takes the start.
  int32_t MixDue(int64_t now);
  // When the next block will be due, on the device's clock.
  int64_t NextBlockDue() const;

  ThreadObject thread;
  AudioClock clock;
  uint8_t* block = nullptr;
  bool started = false;
  int64_t start = 0;
};

class PlatAudioSystem;
class PlatAudioStream;

// The hardware the output and capture devices open: SDL2 unless another
// system was chosen (tests choose the null one). Null gives back SDL2.
PlatAudioSystem* ALC_AudioSystem();
void ALC_SetAudioSystem(PlatAudioSystem* system);
