// The audio hardware as the runner's devices use it: output streams that pull
// frames from a callback and named capture devices that push recorded
// packets to one. Backends: SDL2 (sdl/) and null (null/: no hardware at all).
#pragma once

#include <cstdint>

struct PlatAudioFormat {
  int32_t frequency = 0;  // frames per second
  int32_t channels = 0;
  int32_t bits = 0;  // per sample
  bool is_float = false;
};

// Both run on the backend's own thread, never two at once for one stream.
using PlatAudioFill = void (*)(void* user, uint8_t* out, int32_t bytes);
using PlatAudioTake = void (*)(void* user, const uint8_t* data, int32_t bytes);

class PlatAudioStream {
 public:
  // Closes the stream; no callback runs once it has returned.
  virtual ~PlatAudioStream() = default;
  // The format the callback sees: always the one asked for.
  virtual PlatAudioFormat Format() const = 0;
  // A stream opens paused; no callback runs until it is resumed.
  virtual void Resume() = 0;
  // Returns once the callback has finished and will not run again until resumed.
  virtual void Pause() = 0;
};

class PlatAudioSystem {
 public:
  virtual ~PlatAudioSystem() = default;
  // The default output in exactly the wanted format (the backend converts to
  // the hardware's), paused; null when there is no usable output.
  virtual PlatAudioStream* OpenOutput(const PlatAudioFormat& wanted, PlatAudioFill fill,
                                      void* user) = 0;
  // Takes a fresh list of the capture devices present and returns its length;
  // the names stay valid until the next count.
  virtual int32_t CaptureDeviceCount() = 0;
  virtual const char* CaptureDeviceName(int32_t index) = 0;
  // The named capture device in exactly the wanted format, paused; null when
  // it cannot be opened.
  virtual PlatAudioStream* OpenCapture(const char* name, const PlatAudioFormat& wanted,
                                       PlatAudioTake take, void* user) = 0;
};

// Process-wide singletons; never freed.
PlatAudioSystem* PlatAudio_Sdl();
PlatAudioSystem* PlatAudio_Null();
