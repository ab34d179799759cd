// Recording over a fake capture system of two devices whose packets the
// test pushes: the device list, recorder slots and texts, and the tick's
// events once more than 100 ms of samples wait.
#include "runner/audio/audio_recording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/audio_system.h"
#include "runner/audio/alc_device.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/buffer.h"
#include "runner/io/request_pump.h"
#include "tests/audio/audio_front_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using audio_test::FrontEndTest;
using test_support::RecordingConsole;

// Two microphones recording 16-bit mono at 16000 Hz; the test calls take.
class FakeCapture final : public PlatAudioSystem {
 public:
  // A capture stream with a fixed 16000 Hz 16-bit mono format. Resume and Pause do nothing, so
  // samples arrive only through Push.
  class Stream final : public PlatAudioStream {
   public:
    PlatAudioFormat Format() const override { return {16000, 1, 16, false}; }
    void Resume() override {}
    void Pause() override {}
  };
  PlatAudioStream* OpenOutput(const PlatAudioFormat&, PlatAudioFill, void*) override {
    return nullptr;
  }
  int32_t CaptureDeviceCount() override { return 2; }
  const char* CaptureDeviceName(int32_t index) override { return index == 0 ? "mic A" : "mic B"; }
  // Keeps the take callback and its user pointer so Push can deliver data as the device would.
  PlatAudioStream* OpenCapture(const char*, const PlatAudioFormat&, PlatAudioTake fn,
                               void* to) override {
    take = fn;
    user = to;
    return new Stream();
  }
  // Each sample is 2 bytes, so 1600 samples pass 3200 bytes of the value 1234.
  void Push(int32_t samples) {
    const std::vector<int16_t> data(size_t(samples), 1234);
    take(user, reinterpret_cast<const uint8_t*>(data.data()), samples * 2);
  }
  PlatAudioTake take = nullptr;
  void* user = nullptr;
};

// One delivered event: its kind, the map's buffer id, channel index and data length, and the used
// size of that buffer, or -1 when no buffer has the id.
struct Recorded {
  int32_t kind;
  double buffer, channel, length;
  int32_t used;
};
std::vector<Recorded> g_Recorded;

// Reads a number from the asynchronous event map, or -999 when the map or the key is missing.
double Number(const char* key) {
  CDS_Map* map = DsMap_Get(g_AsyncLoad);
  RValue k;
  RValue_InitString(&k, key);
  const CDS_MapPair* pair = map != nullptr ? map->Find(&k) : nullptr;
  RValue_Free(&k);
  return pair != nullptr ? pair->value.real : -999.0;
}

class RecordingTest : public FrontEndTest {
 protected:
  // The fake is installed before any recorder count, so the device list is read from it.
  void SetUp() override {
    FrontEndTest::SetUp();
    ALC_SetAudioSystem(&capture);
  }
  // Swaps in a recorder of each posted event for one pump of the request queue, then restores a
  // no-op handler.
  std::vector<Recorded> Deliver() {
    g_Recorded.clear();
    g_AsyncEventServices.perform_event = [](int32_t kind) {
      const IBuffer* b = Buffer_Get(int32_t(Number("buffer_id")));
      g_Recorded.push_back({kind, Number("buffer_id"), Number("channel_index"),
                            Number("data_len"), b != nullptr ? b->used_size : -1});
    };
    HttpRequests_Process();
    g_AsyncEventServices.perform_event = [](int32_t) {};
    return g_Recorded;
  }
  void NextTick() { Tick(audio_test::g_Now + 16000); }
  FakeCapture capture;
};

// Before the first count the device list is empty, and devices 0 and 1 get different texts. After
// two devices are counted, index 2 reads as no longer attached while 3 and -1 read as not
// available. Info for device 1 is a map whose name is "mic B".
TEST_F(RecordingTest, DeviceIndicesAndTheirTexts) {
  struct Case {
    int32_t (*operation)(int32_t);
    int32_t index;
    const char* text;
  };
  RecordingConsole console(OutputConsole);
  // Before the first count the list is empty.
  for (const Case& c :
       {Case{Audio_StartRecording, 0, "audio_start_recording: device 0 not available\n"},
        Case{Audio_StartRecording, 1, "audio_start_recording: device 1 out of range\n"}}) {
    console.text.clear();
    EXPECT_EQ(c.operation(c.index), -1);
    EXPECT_EQ(console.text, c.text);
  }
  EXPECT_EQ(Audio_GetRecorderCount(), 2);
  for (const Case& c :
       {Case{Audio_GetRecorderInfo, 2, "audio_get_recorder_info: device 2 no longer attached\n"},
        Case{Audio_GetRecorderInfo, 3, "audio_get_recorder_info: device 3 not available\n"},
        Case{Audio_GetRecorderInfo, -1, "audio_get_recorder_info: device -1 not available\n"},
        Case{Audio_StopRecording, 0,
             "audio_stop_recording : recorder 0 is not currently recording\n"}}) {
    console.text.clear();
    EXPECT_EQ(c.operation(c.index), -1);
    EXPECT_EQ(console.text, c.text);
  }
  const int32_t info = Audio_GetRecorderInfo(1);
  ASSERT_GE(info, 0);
  EXPECT_EQ(Number("x"), -999.0);
  CDS_Map* map = DsMap_Get(info);
  RValue key;
  RValue_InitString(&key, "name");
  EXPECT_EQ(test_support::TextOf(map->Find(&key)->value), "mic B");
  RValue_Free(&key);
}

// A recorder takes the first free slot: device 1 gets 0 and device 0 gets 1. Once slot 0 is
// stopped, device 1 takes it again. A device that is already recording is refused.
TEST_F(RecordingTest, RecordersTakeFreeSlotsAndADeviceRecordsOnce) {
  Audio_GetRecorderCount();
  RecordingConsole console(OutputConsole);
  EXPECT_EQ(Audio_StartRecording(1), 0);
  EXPECT_EQ(Audio_StartRecording(1), -1);
  EXPECT_EQ(console.text, "audio_start_recording: device 1 already recording\n");
  EXPECT_EQ(Audio_StartRecording(0), 1);
  EXPECT_EQ(Audio_StopRecording(0), 0);
  console.text.clear();
  EXPECT_EQ(Audio_StopRecording(0), -1);
  EXPECT_EQ(console.text, "audio_stop_recording : recorder 0 is not currently recording\n");
  EXPECT_EQ(Audio_StartRecording(1), 0);
}

// At 16000 Hz mono, 100 ms is 1600 samples, so 1600 alone is not enough. 400 more make 2000
// samples, or 4000 bytes, delivered in one event whose buffer holds all 4000. After that, nothing
// is left to send.
TEST_F(RecordingTest, AnEventCarriesEachMoreThan100MsOfSamples) {
  Audio_GetRecorderCount();
  const int32_t recorder = Audio_StartRecording(0);
  ASSERT_EQ(recorder, 0);
  capture.Push(1600);
  NextTick();
  EXPECT_TRUE(Deliver().empty());
  capture.Push(400);
  NextTick();
  const std::vector<Recorded> events = Deliver();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, kAudioRecordingEvent);
  EXPECT_EQ(events[0].channel, 0.0);
  EXPECT_EQ(events[0].length, 4000.0);
  EXPECT_EQ(events[0].used, 4000);
  NextTick();
  EXPECT_TRUE(Deliver().empty());
}

}  // namespace
