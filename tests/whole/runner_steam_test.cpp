// The whole runner over a scripted Steam client on a writer-built game with
// a Steam app id: start-up initialises Steam, an instance's step reaches the
// Workshop rows through the builtin table, Steam's call result comes back
// in the frame's Steam stage and reaches the instance as its asynchronous
// Steam event; the languages of the game's "LANG" chunk are loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "runner/core/script/compiled_link.h"
#include "runner/data/language.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/services/steam.h"
#include "runner/services/steam_backend.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scripted_steam.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"

namespace {

using test_support::Real;

struct Seen {
  bool steam_initialised = false;
  double request = -1;
  std::vector<std::string> events;  // "<id> <event_type> <published_file_id>"
  int32_t steps = 0;
  std::string greeting;  // the first language's first text
};
Seen g_seen;
test_support::ScriptedSteam* g_steam = nullptr;

std::string MapText(const char* key) {
  CDS_Map* map = DsMap_Get(g_AsyncLoad);
  if (map == nullptr) return "";
  RValue name;
  RValue_InitString(&name, key);
  const CDS_MapPair* pair = map->Find(&name);
  RValue_Free(&name);
  if (pair == nullptr) return "";
  switch (RValue_Kind(&pair->value)) {
    case KIND_NUMBER: return std::to_string(int64_t(pair->value.real));
    case KIND_INT64: return std::to_string(pair->value.i64);
    case KIND_STRING: return test_support::TextOf(pair->value);
    default: return "?";
  }
}

RValue& OnStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  if (++g_seen.steps == 1) {
    g_seen.steam_initialised = Steam_IsInitialised();
    const Language* first = g_Languages.language_count > 0 ? &g_Languages.languages[0] : nullptr;
    if (first != nullptr && first->texts[0] != nullptr) g_seen.greeting = first->texts[0];
    RValue id = test_support::CallRow("steam_ugc_create_item", {Real(480), Real(0)});
    g_seen.request = RValue_Kind(&id) == KIND_NUMBER ? id.real : -1;
    RValue_Free(&id);
    g_steam->Answer(g_steam->LastCall(), CreateItemResult_t{1, 21, true});
  }
  if (!g_seen.events.empty() || g_seen.steps >= 30) Command_GameEnd();
  return result;
}

RValue& OnSteam(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  g_seen.events.push_back(MapText("id") + " " + MapText("event_type") + " " +
                          MapText("published_file_id"));
  return result;
}

enum Row : int32_t { kStep, kSteam, kRowCount };
const std::array<CompiledCodeRow, kRowCount> kRows = {
    CompiledCodeRow{"vsl_Object_obj_workshop_Step_0", OnStep, nullptr},
    CompiledCodeRow{"vsl_Object_obj_workshop_Other_69", OnSteam, nullptr}};
class RunnerSteamTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_seen = Seen{};
    g_steam = &steam;
    RegisterStepStages();
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }
  void TearDown() override {
    Steam_SetBackend(nullptr);
    g_steam = nullptr;
    WholeRunnerTest::TearDown();
  }
  // The application layer installs the absent client; the scripted one
  // takes its place before start-up.
  void OnServicesInstalled() override { Steam_SetBackend(&steam); }

  std::string WriteGame() {
    datafile::DataFileWriter w;
    datafile::Header header = test_support::SmallHeader(64, 48);
    // Negative: Steam is told the id and no "steam_appid.txt" is written.
    header.steam_app_id = -480;
    w.Gen8(header);
    w.Optn(datafile::Options{});
    w.Lang({"greeting"}, {{"English", "en", {"Hello"}}, {"Deutsch", "de", {"Hallo"}}});
    w.Strg();
    w.Objt({test_support::ObjectOf("obj_workshop",
                                   {{EVENT_STEP, 0, kStep}, {EVENT_OTHER, 69, kSteam}})});
    w.Room({test_support::SmallRoom("rm_workshop", 64, 48, {test_support::Placed(100001)},
                                    /*version=*/1)});
    return WriteGameFile("workshop.win", w.Finish());
  }

  test_support::ScriptedSteam steam;
};

}  // namespace

TEST_F(RunnerSteamTest, AWorkshopRequestComesBackAsTheInstancesSteamEvent) {
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_TRUE(g_seen.steam_initialised);
  EXPECT_EQ(g_seen.greeting, "Hello");
  ASSERT_GE(g_seen.request, 0);
  ASSERT_EQ(g_seen.events.size(), 1u) << "after " << g_seen.steps << " steps";
  EXPECT_EQ(g_seen.events[0],
            std::to_string(int64_t(g_seen.request)) + " ugc_create_item 21");
  // Start-up asked for the user's stats first.
  EXPECT_NE(std::find(steam.asked.begin(), steam.asked.end(), "CreateItem 480 0"), steam.asked.end());
  EXPECT_LT(g_seen.steps, 30);
}
