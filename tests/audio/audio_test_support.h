// A context over a device that the test mixes by hand (no thread), with
// helpers to make sources and buffers over synthetic samples.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runner/audio/alc_device.h"
#include "runner/audio/alu_mix.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/kkopenal_records.h"
#include "tests/support/runtime_reset.h"

namespace audio_test {

class ManualDeviceTest : public ::testing::Test {
 protected:
  // The device's format and rate; panning is set up for it.
  void Open(int32_t format = AL_FORMAT_STEREO16, int32_t frequency = 48000) {
    device_.format = format;
    device_.frequency = frequency;
    ALu_SetupPanning(&device_);
    context_ = alcCreateContext(&device_);
    alcMakeContextCurrent(context_);
  }
  void SetUp() override { Open(); }
  void TearDown() override {
    alcDestroyContext(context_);
    Runtime_ResetForTests();
  }

  int32_t NewSource() {
    int32_t name = 0;
    alGenSources(1, &name);
    return name;
  }
  // A buffer over the caller's samples, which must outlive it.
  int32_t NewBuffer(int32_t format, const void* data, int32_t bytes, int32_t frequency) {
    int32_t name = 0;
    alGenBuffers(1, &name);
    alBufferData(name, format, data, bytes, frequency);
    return name;
  }
  KKOpenALSource* Source(int32_t name) { return KKOpenAL_FindSource(context_, name); }

  // One block mixed into s16 frames and the sources advanced past it.
  std::vector<int16_t> MixS16(int32_t frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * device_.channel_count);
    ALu_MixSources(&device_, out.data(), frames);
    ALu_AdvanceSources(&device_, frames);
    return out;
  }
  std::vector<float> MixFloat(int32_t frames) {
    std::vector<float> out(static_cast<size_t>(frames) * device_.channel_count);
    ALu_MixSources(&device_, out.data(), frames);
    ALu_AdvanceSources(&device_, frames);
    return out;
  }

  ALCdevice_struct device_;
  KKOpenALContext* context_ = nullptr;
};

}  // namespace audio_test
