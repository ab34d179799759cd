// A game's sounds in groups 0, 1 and 2 read and prepared on the hand-mixed
// context, the group files written beside the game, and the delivery of
// the asynchronous events the audio posts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runner/audio/audio_groups.h"
#include "runner/base/thread.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/request_pump.h"
#include "tests/audio/audio_front_support.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"

namespace audio_test {

struct PostedEvent {
  int32_t number;
  std::string type;  // "type" or "event_type"
  std::string text;  // "status"
  double group_id;   // -1 when absent
};
inline std::vector<PostedEvent> g_Events;

inline void RecordEvent(int32_t number) {
  PostedEvent e{number, "", "", -1.0};
  if (CDS_Map* map = DsMap_Get(g_AsyncLoad)) {
    auto find = [map](const char* name) -> const RValue* {
      RValue key;
      RValue_InitString(&key, name);
      CDS_MapPair* pair = map->Find(&key);
      RValue_Free(&key);
      return pair != nullptr ? &pair->value : nullptr;
    };
    if (const RValue* v = find("type")) e.type = test_support::TextOf(*v);
    if (const RValue* v = find("event_type")) e.type = test_support::TextOf(*v);
    if (const RValue* v = find("status")) e.text = test_support::TextOf(*v);
    if (const RValue* v = find("group_id")) e.group_id = v->real;
  }
  g_Events.push_back(e);
}

// The events posted so far, delivered as the frame's asynchronous stage
// delivers them.
inline std::vector<PostedEvent> DeliverEvents() {
  g_Events.clear();
  g_AsyncEventServices.perform_event = RecordEvent;
  HttpRequests_Process();
  g_AsyncEventServices.perform_event = [](int32_t) {};
  return g_Events;
}

class GroupTest : public FrontEndTest {
 protected:
  void TearDown() override {
    FrontEndTest::TearDown();
    files.reset();
  }

  static datafile::SoundRecord Wav(const std::string& name, int32_t group) {
    datafile::SoundRecord s;
    s.name = name;
    s.group = group;
    s.audio = datafile::WavImage(1, 16, 8000, Mono16(500, 800));
    return s;
  }

  // Sounds a0 (group 0), b0..b3 (group 1), c0 (group 2); groups 0 to 3
  // named, group 3 without sounds. Both group files are written.
  void LoadGame() {
    sounds = {Wav("a0", 0), Wav("b0", 1), Wav("b1", 1), Wav("b2", 1), Wav("b3", 1), Wav("c0", 2)};
    datafile::DataFileWriter writer;
    datafile::WriteSounds(writer, sounds, {"audiogroup_default", "music", "effects", "empty"});
    image_ = writer.Finish();
    ASSERT_TRUE(ReadAudioChunks(image_));
    Audio_Prepare();
    WriteGroupFile(1, datafile::AudioGroupFile(sounds, 1));
    WriteGroupFile(2, datafile::AudioGroupFile(sounds, 2));
  }

  void WriteGroupFile(int32_t group, const std::vector<uint8_t>& bytes) {
    files->WriteBundle("audiogroup" + std::to_string(group) + ".dat",
                       std::string(bytes.begin(), bytes.end()));
  }

  // Frames until the group has left the loading state (each frame's update
  // runs once the load thread has ended).
  static void FinishLoad(int32_t group) {
    AudioGroup* g = AudioGroups_Get(group);
    while (g->state == AUDIO_GROUP_LOADING) {
      if (g->thread->running.load()) Thread_Sleep(1);
      AudioGroup_Update();
    }
  }

  std::vector<datafile::SoundRecord> sounds;
  std::optional<test_support::SaveAreaFixture> files{std::in_place};
};

}  // namespace audio_test
