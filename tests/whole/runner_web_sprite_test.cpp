// The whole runner on a game whose listener has the image-load event
// (7, 60): sprite_add of a web address, called from a frame, returns its
// slot at once; the frame step's delivery pass brings the downloaded image
// into the slot and performs the event with the slot and the status in
// async_load. A download the server refuses leaves its slot empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/window.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "tests/support/builtin_call.h"
#include "tests/support/local_http_server.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"

namespace {

using namespace test_support;

constexpr int32_t kImageLoadEvent = 60;

// "filename id http_status status frames" of each image-load event, the
// frame count that of the event's sprite as the handler sees it.
std::vector<std::string> g_events;
std::string g_bee, g_refused;
double g_added = -2, g_frames_at_once = -2;

std::string Pair(const CDS_Map* map, const char* name) {
  RValue key = String(name);
  const CDS_MapPair* pair = map->Find(&key);
  RValue_Free(&key);
  if (pair == nullptr) return "?";
  if (pair->value.kind == KIND_STRING) return TextOf(pair->value);
  return std::to_string(int32_t(pair->value.real));
}

RValue& OnImageLoad(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  if (const CDS_Map* map = DsMap_Get(g_AsyncLoad)) {
    const double id = std::stod(Pair(map, "id"));
    g_events.push_back(Pair(map, "filename") + " " + Pair(map, "id") + " " +
                       Pair(map, "http_status") + " " + Pair(map, "status") + " " +
                       std::to_string(int32_t(CallReal("sprite_get_number", {Real(id)}))));
  }
  return result;
}

const std::array<CompiledCodeRow, 1> kRows = {
    CompiledCodeRow{"vsl_Object_image_load", OnImageLoad, nullptr}};

void Drive(int32_t sleep) {
  if (sleep == 1) {
    const auto add = [](const std::string& url) {
      return CallReal("sprite_add", {String(url.c_str()), Real(1), Real(0), Real(0), Real(2),
                                     Real(3)});
    };
    g_added = add(g_bee);
    g_frames_at_once = CallReal("sprite_get_number", {Real(g_added)});
    add(g_refused);
  }
  // The clock is fake; the transfers take real time.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (g_events.size() == 2 || sleep == 5000) Window_PostQuit();
}

class RunnerWebSpriteTest : public WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_events.clear();
    g_added = g_frames_at_once = -2;
    LoopClock::on_sleep = Drive;
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }

  std::string WriteGame() {
    datafile::DataFileWriter w;
    datafile::Header header = SmallHeader(64, 48);
    header.runtime_generation = 2;
    w.Gen8(header);
    w.Strg();
    w.Objt({ObjectOf("obj_listener", {{7, kImageLoadEvent, 0}})});
    w.Room({SmallRoom("rm_web", 64, 48, {Placed(100001)}, 1)});
    return WriteGameFile("web.win", w.Finish());
  }
};

}  // namespace

TEST_F(RunnerWebSpriteTest, ASpriteFromAWebAddressArrivesWithTheImageLoadEvent) {
  LocalHttpServer server;
  const std::vector<uint8_t> png = WhitePng(5);
  server.Answer("/bee.png", LocalHttpServer::Response(200, std::string(png.begin(), png.end())));
  server.Answer("/gone.png", LocalHttpServer::Response(403, "no"));
  g_bee = server.Url("/bee.png");
  g_refused = server.Url("/gone.png");
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_GE(g_added, 0);
  EXPECT_EQ(g_frames_at_once, 0) << "the slot waits empty";
  ASSERT_EQ(g_events.size(), 2u);
  const std::string slot = std::to_string(int32_t(g_added));
  const std::string next = std::to_string(int32_t(g_added) + 1);
  std::vector<std::string> expected = {g_bee + " " + slot + " 200 0 1",
                                       g_refused + " " + next + " 403 0 0"};
  std::sort(g_events.begin(), g_events.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(g_events, expected);
}
