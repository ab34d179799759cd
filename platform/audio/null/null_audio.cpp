// The audio system of a machine without sound hardware: nothing opens.
#include "platform/audio/audio_system.h"

namespace {

class NullAudioSystem final : public PlatAudioSystem {
 public:
  // Every open fails and nothing is allocated, so callers must take a null stream to mean running
  // without sound.
  PlatAudioStream* OpenOutput(const PlatAudioFormat&, PlatAudioFill, void*) override {
    return nullptr;
  }
  // With a count of zero, no index is valid and CaptureDeviceName returns null for every one.
  int32_t CaptureDeviceCount() override { return 0; }
  const char* CaptureDeviceName(int32_t) override { return nullptr; }
  PlatAudioStream* OpenCapture(const char*, const PlatAudioFormat&, PlatAudioTake,
                               void*) override {
    return nullptr;
  }
};

}  // namespace

PlatAudioSystem* PlatAudio_Null() {
  // A function-local static, built on the first call and shared for the whole process.
  static NullAudioSystem system;
  return &system;
}
