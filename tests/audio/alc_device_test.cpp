/*
 * Checks the audio device layer. It covers how platform output formats map to AL formats, the
 * fallback to a silent device when no output opens, and the silent device's block timing on a fake
 * clock and on its own thread. It also checks that SDL's disk driver receives played samples and
 * how capture devices are listed and opened by name. Tests drive the AL calls directly on the
 * current context. PlayConstant and State start a source and read its state back, and the runtime
 * is reset after every test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/audio/sdl/sdl_audio_format.h"
#include "runner/audio/alc_device.h"
#include "runner/audio/alc_device_capture.h"
#include "runner/audio/alc_device_output.h"
#include "runner/audio/alu_mix.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/kkopenal_records.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace {

class DeviceTest : public ::testing::Test {
 protected:
  void TearDown() override { Runtime_ResetForTests(); }

  // Waits (without a time goal: the limit only ends a hung test) until done().
  template <typename Done>
  static bool Eventually(Done done) {
    // Up to 1000 polls 10 ms apart, about 10 s, then one last check, so a slow machine still
    // passes and a hang still ends.
    for (int i = 0; i < 1000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }

  // Plays 16-bit mono samples at 48000 Hz on the current context; the byte count is twice the
  // sample count. For example, 4800 samples make 100 ms.
  int32_t PlayConstant(const std::vector<int16_t>& samples, bool looping) {
    int32_t buffer = 0;
    int32_t source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(),
                 static_cast<int32_t>(samples.size() * 2), 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, buffer);
    alSourcei(source, AL_LOOPING, looping ? 1 : 0);
    alSourcePlay(source);
    return source;
  }

  static int32_t State(int32_t source) {
    int32_t state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
  }
};

// As the cases show, float output maps only at 32 bits, and a float channel count with no entry
// (3) falls back to mono float. 24-bit and 32-bit integer output and 64-bit float give 0.
TEST_F(DeviceTest, FormatOfTheObtainedOutput) {
  const struct {
    int32_t channels, bits;
    bool is_float;
    int32_t expected;
  } cases[] = {
      {2, 32, true, AL_FORMAT_STEREO_FLOAT32}, {6, 32, true, AL_FORMAT_51CHN32},
      {1, 32, true, AL_FORMAT_MONO_FLOAT32},   {3, 32, true, AL_FORMAT_MONO_FLOAT32},
      {2, 16, false, AL_FORMAT_STEREO16},      {8, 16, false, AL_FORMAT_71CHN16},
      {7, 16, false, AL_FORMAT_61CHN16},       {4, 8, false, AL_FORMAT_QUAD8},
      {2, 24, false, 0},                       {2, 32, false, 0},
      {2, 64, true, 0},
  };
  // SDL's 48000 Hz float stereo (AUDIO_F32LSB) as the device's format.
  EXPECT_EQ(WASAPI_FormatFromWaveFormat(SdlAudio_FormatOf(0x8120, 48000, 2)),
            AL_FORMAT_STEREO_FLOAT32);
  for (const auto& c : cases) {
    PlatAudioFormat format;
    format.frequency = 48000;
    format.channels = c.channels;
    format.bits = c.bits;
    format.is_float = c.is_float;
    EXPECT_EQ(WASAPI_FormatFromWaveFormat(format), c.expected)
        << c.channels << " " << c.bits << " " << c.is_float;
  }
}

// With the null audio system, opening prints the fallback notice and returns the silent device at
// 16-bit stereo and 48000 Hz. An unknown query (0x1234) leaves the caller's value untouched.
TEST_F(DeviceTest, WithoutOutputTheSilentDeviceStandsIn) {
  ALC_SetAudioSystem(PlatAudio_Null());
  testing::internal::CaptureStdout();
  ALCdevice_struct* device = alcOpenDevice(nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "Could not initialize audio output device.  Falling back to use dummy output.\n"),
            std::string::npos);
  ASSERT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
  EXPECT_EQ(device->format, AL_FORMAT_STEREO16);
  EXPECT_EQ(device->frequency, 48000);
  EXPECT_EQ(device->channel_count, 2);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  EXPECT_STREQ(alcGetString(device, ALC_DEVICE_SPECIFIER), "KKOpenAL Device");
  EXPECT_EQ(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
  int32_t untouched = 42;
  alcGetIntegerv(device, 0x1234, 1, &untouched);
  EXPECT_EQ(untouched, 42);
  EXPECT_TRUE(alcCloseDevice(device));
}

int64_t g_FakeNow = 0;
int64_t FakeClock() { return g_FakeNow; }

// A 100 ms source on the silent device is done once 100 ms of 1600-frame
// blocks are due, not before.
TEST_F(DeviceTest, SilentDeviceConsumesWholeBlocksAtTheRealRate) {
  // A silent device on the fake clock. One block of 1600 frames at 48000 Hz is 33333.3 µs. The
  // first MixDue at 5000000 mixes nothing and sets the next block due at 5033334, so 5033333 mixes
  // none and 5033334 mixes one. The 4800-frame source needs three blocks, due at 5033334, 5066667
  // and 5100000. It is still playing at 5099000 and stops at 5100000.
  ALCdevice_null device(FakeClock);
  ALu_SetupPanning(&device);
  KKOpenALContext* context = alcCreateContext(&device);
  alcMakeContextCurrent(context);
  const std::vector<int16_t> samples(4800, 1000);
  const int32_t source = PlayConstant(samples, false);
  g_FakeNow = 5000000;
  EXPECT_EQ(device.MixDue(g_FakeNow), 0);
  EXPECT_EQ(device.NextBlockDue(), 5033334);
  g_FakeNow += 33333;  // one block is 33333.3 µs
  EXPECT_EQ(device.MixDue(g_FakeNow), 0);
  g_FakeNow += 1;
  EXPECT_EQ(device.MixDue(g_FakeNow), 1);
  EXPECT_EQ(device.NextBlockDue(), 5066667);
  g_FakeNow = 5000000 + 99000;
  EXPECT_EQ(device.MixDue(g_FakeNow), 1);
  EXPECT_EQ(State(source), AL_PLAYING);
  g_FakeNow = 5000000 + 100000;
  EXPECT_EQ(device.MixDue(g_FakeNow), 1);
  EXPECT_EQ(State(source), AL_STOPPED);
  alcDestroyContext(context);
}

TEST_F(DeviceTest, SilentDeviceThreadPlaysSourcesToTheirEnd) {
  ALC_SetAudioSystem(PlatAudio_Null());
  testing::internal::CaptureStdout();
  int32_t data = 0;
  ASSERT_TRUE(Audio_OpenDefaultDevice(&data, &data));
  testing::internal::GetCapturedStdout();
  // A second open fails while the default device is open.
  EXPECT_FALSE(Audio_OpenDefaultDevice(&data, &data));  // once only
  const std::vector<int16_t> samples(4800, 1000);
  const int32_t source = PlayConstant(samples, false);
  // The device's own thread has to mix the 100 ms source to its end, with no explicit mixing by
  // the test.
  EXPECT_TRUE(Eventually([&] { return State(source) == AL_STOPPED; }));
}

// Between blocks the silent device's thread sleeps until the next is due:
// once it has started, with nothing playing, the process uses next to no
// processor.
TEST_F(DeviceTest, SilentDeviceSleepsBetweenBlocks) {
  ALC_SetAudioSystem(PlatAudio_Null());
  testing::internal::CaptureStdout();
  int32_t data = 0;
  ASSERT_TRUE(Audio_OpenDefaultDevice(&data, &data));
  testing::internal::GetCapturedStdout();
  // The first 100 ms let the device thread start before CPU time is measured. std::clock counts
  // the process's processor time, not wall time.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::clock_t before = std::clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // A device thread that spins takes about 0.3 s of the process's CPU time
  // here; one that sleeps, next to nothing. The margin is for a loaded
  // machine's scheduling noise.
  EXPECT_LT(double(std::clock() - before) / CLOCKS_PER_SEC, 0.05);
}

// Passing one pointer without the other makes the open fail, and no context is made current.
TEST_F(DeviceTest, OpeningNeedsBothOrNeitherPointer) {
  ALC_SetAudioSystem(PlatAudio_Null());
  int32_t data = 0;
  EXPECT_FALSE(Audio_OpenDefaultDevice(&data, nullptr));
  EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

// SDL's disk driver writes what the device plays to a file.
TEST_F(DeviceTest, PlayingSourceReachesTheDiskDriversFile) {
  test_support::ScratchFolder folder;
  const std::string path = (folder.path() / "out.raw").string();
  // The disk driver writes what the device plays to the file named in SDL_DISKAUDIOFILE. A real
  // output device is expected here, not the fallback.
  test_support::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  test_support::ScopedEnv file("SDL_DISKAUDIOFILE", path.c_str());
  int32_t data = 0;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Audio_OpenDefaultDevice(&data, &data));
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_EQ(log.find("Falling back"), std::string::npos) << log;
  const ALCdevice_struct* device = alcGetCurrentContext()->device;
  ASSERT_NE(dynamic_cast<const ALCdevice_wasapi*>(device), nullptr);
  EXPECT_EQ(device->format, AL_FORMAT_STEREO16);
  EXPECT_EQ(device->frequency, 48000);
  const std::vector<int16_t> samples(480, 8000);
  // A looping source keeps writing non-zero samples until one reaches the file.
  PlayConstant(samples, true);
  const auto nonzero = [&] {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    for (char b : bytes) {
      if (b != 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(Eventually(nonzero));
  Audio_CloseDefaultDevice();
}

TEST_F(DeviceTest, CaptureDevicesAreFoundByName) {
  test_support::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  // The capture list is a run of NUL-terminated names. Passing `list` as a name opens its first
  // entry.
  const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
  ASSERT_NE(list, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(alcCaptureOpenDevice("no such microphone", 0, 0, 0), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("could not find device no such microphone"),
            std::string::npos);
  // With no capture device, only the not-found path can be checked.
  if (list[0] == 0) GTEST_SKIP() << "the dummy driver lists no capture device";
  ALCdevice_struct* device = alcCaptureOpenDevice(list, 44100, AL_FORMAT_MONO16, 1024);
  ASSERT_NE(device, nullptr);
  alcCaptureStart(device);
  int32_t waiting = -1;
  alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &waiting);
  EXPECT_GE(waiting, 0);
  alcCaptureStop(device);
  EXPECT_TRUE(alcCaptureCloseDevice(device));
  delete device;
}

TEST_F(DeviceTest, CaptureListStopsWhenFull) {
  // A system reporting 20 capture devices with the same long name. OpenCapture returns null, so
  // any listed name still fails to open.
  class ManyInputs final : public PlatAudioSystem {
   public:
    PlatAudioStream* OpenOutput(const PlatAudioFormat&, PlatAudioFill, void*) override {
      return nullptr;
    }
    int32_t CaptureDeviceCount() override { return 20; }
    const char* CaptureDeviceName(int32_t) override {
      return "a capture device with a long name of about sixty bytes in all";
    }
    PlatAudioStream* OpenCapture(const char*, const PlatAudioFormat&, PlatAudioTake,
                                 void*) override {
      return nullptr;
    }
  } inputs;
  ALC_SetAudioSystem(&inputs);
  testing::internal::CaptureStdout();
  const char* list = WASAPI_EnumerateCaptureDevices();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("out of space for device string 16"),
            std::string::npos);
  int32_t names = 0;
  const char* p = list;
  // Counts names up to the empty string that ends the list. It stops at 16, matching the printed
  // "out of space" notice, and the list stays inside kCaptureListBytes.
  for (; *p != 0; p += std::strlen(p) + 1) ++names;
  EXPECT_EQ(names, 16);
  EXPECT_LT(p - list, kCaptureListBytes);
  // Listed but not openable.
  testing::internal::CaptureStdout();
  EXPECT_EQ(alcCaptureOpenDevice(list, 0, 0, 0), nullptr);
  testing::internal::GetCapturedStdout();
}

}  // namespace
