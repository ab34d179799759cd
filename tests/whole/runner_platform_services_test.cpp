// The whole runner's platform-service rows (achievements, challenges, ads,
// analytics, cloud) and the legacy highscore rows, called through the
// started runner's table; draw_highscore drawn from a Draw event with the
// text drawing the views install.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/input/devices/input_services.h"
#include "runner/io/high_score.h"
#include "runner/services/achievements.h"
#include "runner/world/instances/event_types.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"

namespace {

using namespace test_support;

// One text draw seen by RecordText; the Draw test reads them in pairs, a name at even index and
// its score after it.
struct Drawn {
  float x;
  float y;
  std::string text;
};

// The text drawing the views installed, called through by the recorder.
InputServices g_installed;
// Cleared at the start of each Draw event, so after the run it holds only the last frame's draws.
std::vector<Drawn> g_drawn;
// "row=result" of every call made before the first frame.
std::vector<std::string> g_results;

// Stores each draw, then forwards it to the views' own text drawing so the frame still draws;
// g_installed must be filled by OnServicesInstalled before the first Draw event.
void RecordText(float x, float y, const char* text) {
  g_drawn.push_back({x, y, text});
  g_installed.draw_text(x, y, text);
}

// Runs as obj_table's Draw event and calls draw_highscore with 10, 0, 100 and 95; the test expects
// names at x 10 and scores ending at x 100; result is returned untouched.
RValue& OnDraw(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  g_drawn.clear();
  RValue r = CallRow("draw_highscore", {Real(10), Real(0), Real(100), Real(95)});
  RValue_Free(&r);
  return result;
}

// The row's index 0 is the code index WriteGame gives obj_table's Draw event, so linking kRows
// makes that event call OnDraw.
const std::array<CompiledCodeRow, 1> kRows = {
    CompiledCodeRow{"vsl_Object_obj_table_Draw_0", OnDraw, nullptr}};

struct RowCase {
  const char* name;
  // Makers, not values, so each call builds fresh RValues that Call frees afterwards.
  std::vector<RValue (*)()> args;
  const char* result;  // as the value's text
};

// Plain functions so they fit RowCase::args as function pointers.
RValue Zero() { return Real(0); }
RValue Two() { return Real(2); }
RValue Name() { return String("ach_first"); }

// Every row that reaches one of the platform's services, with the result
// it gives here.
const RowCase kServiceRows[] = {
    {"achievement_login", {}, "undefined"},
    {"Vael_LoginAchievements", {}, "undefined"},
    {"achievement_logout", {}, "undefined"},
    {"Vael_LogoutAchievements", {}, "undefined"},
    {"achievement_login_status", {}, "0"},
    {"Vael_OF_IsOnline", {}, "0"},
    {"achievement_available", {}, "0"},
    {"achievement_post", {Name, Two}, "0"},
    {"Vael_PostAchievement", {Name, Two}, "0"},
    {"achievement_increment", {Name, Two}, "0"},
    {"achievement_post_score", {Name, Two}, "0"},
    {"Vael_PostScore", {Name, Two}, "0"},
    {"achievement_event", {Name}, "0"},
    {"achievement_get_info", {Name}, "0"},
    {"achievement_get_pic", {Name}, "undefined"},
    {"achievement_load_leaderboard", {Name, Zero, Two, Zero}, "0"},
    {"achievement_load_progress", {}, "0"},
    {"achievement_send_challenge", {Name, Name, Two, Zero, Name}, "0"},
    {"achievement_show_challenge_notifications", {Zero, Zero, Zero}, "undefined"},
    {"achievement_show", {Zero, Name}, "undefined"},
    {"achievement_get_challenges", {}, "undefined"},
    {"achievement_reset", {}, "undefined"},
    {"achievement_load_friends", {}, "undefined"},
    {"achievement_show_achievements", {}, "undefined"},
    {"achievement_show_leaderboards", {}, "undefined"},
    {"achievement_map_achievement", {Name, Name}, "undefined"},
    {"Vael_OF_AddAchievement", {Name, Name}, "undefined"},
    {"achievement_map_leaderboard", {Name, Name, Two}, "undefined"},
    {"Vael_OF_AddLeaderboard", {Name, Name}, "undefined"},
    {"openfeint_start", {}, "undefined"},
    {"Vael_OF_StartDashboard", {}, "undefined"},
    {"openfeint_send_challenge", {Name, Name, Name}, "undefined"},
    {"Vael_OF_SendChallenge", {Name, Name, Name}, "undefined"},
    {"openfeint_send_invite", {Name}, "undefined"},
    {"Vael_OF_SendInvite", {Name}, "undefined"},
    {"openfeint_send_social", {Name, Name, Name}, "undefined"},
    {"Vael_OF_SendSocial", {Name, Name, Name}, "undefined"},
    {"openfeint_set_url", {Name}, "undefined"},
    {"Vael_OF_SetURL", {Name}, "undefined"},
    {"openfeint_accept_challenge", {}, ""},
    {"Vael_OF_AcceptChallenge", {}, ""},
    {"openfeint_send_result", {Name, Two}, "undefined"},
    {"Vael_OF_SendChallengeResult", {Name, Two}, "undefined"},
    {"ads_enable", {Zero, Zero, Two}, "undefined"},
    {"Vael_EnableAds", {Zero, Zero, Zero, Zero, Zero}, "undefined"},
    {"ads_disable", {Two}, "undefined"},
    {"Vael_DisableAds", {}, "undefined"},
    {"ads_move", {Zero, Zero, Two}, "undefined"},
    {"ads_get_display_width", {Two}, "0"},
    {"ads_get_display_height", {Two}, "0"},
    {"ads_setup", {Name, Zero}, "undefined"},
    {"ads_event", {Name}, "undefined"},
    {"ads_event_preload", {Name}, "undefined"},
    {"analytics_event", {Name}, "undefined"},
    {"analytics_event_ext", {Name}, "undefined"},
    {"analytics_event_ext", {Name, Name, Two, Name, Zero}, "undefined"},
};

// Builds the arguments, calls the builtin by its row and returns the result as text; a name RowOf
// cannot find (negative row) makes no call and the result stays undefined.
std::string Call(const char* name, const std::vector<RValue (*)()>& makers) {
  RValue result;
  RValue_SetUndefined(&result);
  {
    std::vector<RValue> values;
    for (RValue (*make)() : makers) values.push_back(make());
    // Pointers are taken only after values is complete, since a later push_back could move its
    // elements and leave these pointers dangling.
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    const int32_t row = RowOf(name);
    if (row >= 0) {
      VM_CallBuiltin(nullptr, nullptr, result, int32_t(values.size()), row, pointers.data());
    }
    // Arguments are freed inside the inner scope, before the result is turned to text.
    for (RValue& v : values) RValue_Free(&v);
  }
  // The text is taken before the result is freed.
  std::string text = AppendedText(result);
  RValue_Free(&result);
  return text;
}

// Before the first frame: every service row, two cloud requests and the
// highscore rows; the run ends after the third frame.
void Drive(int32_t sleep) {
  // Drive is the loop clock's sleep hook, so at count 1 every call runs inside the started runner
  // with its table in place.
  if (sleep == 1) {
    for (const RowCase& row : kServiceRows) {
      g_results.push_back(std::string(row.name) + "=" + Call(row.name, row.args));
    }
    // Two saves with the same arguments; the test expects both, and the synchronise after them, to
    // answer the same id.
    for (int i = 0; i < 2; ++i) {
      const double id = CallReal("cloud_string_save", {String("d"), String("e")});
      g_results.push_back("cloud_string_save=" + std::to_string(int(id)));
    }
    const double id = CallReal("cloud_synchronise", {});
    g_results.push_back("cloud_synchronise=" + std::to_string(int(id)));
    // Clears the table, then adds Ann with 50 and Bob with 70; Bob's higher score puts him first,
    // giving the order the test checks.
    for (RValue r : {CallRow("highscore_clear", {}),
                     CallRow("highscore_add", {String("Ann"), Real(50)}),
                     CallRow("highscore_add", {String("Bob"), Real(70)})}) {
      RValue_Free(&r);
    }
    // Positions 1 to 3 read real and empty entries; 0 and 11 lie outside the table, and the test
    // expects an empty name and 0 for them.
    for (int32_t n : {1, 2, 3, 0, 11}) {
      RValue name = CallRow("highscore_name", {Real(n)});
      g_results.push_back("highscore " + std::to_string(n) + "=" + TextOf(name) + ":" +
                          std::to_string(int(CallReal("highscore_value", {Real(n)}))));
      RValue_Free(&name);
    }
  }
  // Posting quit makes Run return 0, which both tests assert.
  if (sleep == 4) Window_PostQuit();
}

class RunnerPlatformServicesTest : public WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_drawn.clear();
    g_results.clear();
    // Installs Drive so the service calls happen from within the runner's loop.
    LoopClock::on_sleep = Drive;
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }
  void TearDown() override {
    // Reinitialises the highscore state before the base teardown, so the entries this test added
    // are not left behind.
    HighScore_Init();
    WholeRunnerTest::TearDown();
  }
  void OnServicesInstalled() override {
    // The installed services are kept before draw_text is replaced, so RecordText can forward and
    // the Draw test can measure with the views' text_width.
    g_installed = g_InputServices;
    g_InputServices.draw_text = RecordText;
  }

  std::string WriteGame() {
    datafile::DataFileWriter w;
    datafile::Header header = SmallHeader(128, 128);
    header.runtime_generation = 2;
    w.Gen8(header);
    w.Strg();
    // The Draw event has subtype 0 and code index 0, which kRows links to OnDraw.
    w.Objt({ObjectOf("obj_table", {{EVENT_DRAW, 0, 0}})});
    // One placed instance, so each frame runs the Draw event, and draw_highscore, once.
    w.Room({SmallRoom("rm_table", 128, 128, {Placed(100001)}, 1)});
    return WriteGameFile("services.win", w.Finish());
  }

  // Points XDG_DATA_HOME into the test's folder, so anything the runner keeps under the data home
  // stays there.
  ScopedEnv data_home{"XDG_DATA_HOME", (folder.path() / "xdg").c_str()};
};

TEST_F(RunnerPlatformServicesTest, ServiceAndHighscoreRowsOfTheStartedRunner) {
  ASSERT_EQ(Run(WriteGame()), 0);
  // Each service row, then three cloud lines (two saves and a synchronise), then five highscore
  // lines.
  ASSERT_EQ(g_results.size(), std::size(kServiceRows) + 3 + 5);
  size_t i = 0;
  for (const RowCase& row : kServiceRows) {
    EXPECT_EQ(g_results[i++], std::string(row.name) + "=" + row.result);
  }
  // Nothing takes a request id: each call answers the same next id.
  const std::string cloud = g_results[i].substr(g_results[i].find('=') + 1);
  EXPECT_EQ(g_results[i++], "cloud_string_save=" + cloud);
  EXPECT_EQ(g_results[i++], "cloud_string_save=" + cloud);
  EXPECT_EQ(g_results[i++], "cloud_synchronise=" + cloud);
  const std::vector<std::string> table = {"highscore 1=Bob:70", "highscore 2=Ann:50",
                                          "highscore 3=<nobody>:0", "highscore 0=:0",
                                          "highscore 11=:0"};
  // The index is cast to long for the iterator arithmetic.
  EXPECT_EQ(std::vector<std::string>(g_results.begin() + long(i), g_results.end()), table);
  // The login rows above leave the player signed out.
  EXPECT_FALSE(Achievement_SignedIn());
  EXPECT_EQ(Achievement_QueueCount(), 0) << "posts go to the platform, never to the queue";
}

TEST_F(RunnerPlatformServicesTest, DrawHighscoreRowsStepATenthOfTheHeightScoresEndAtX2) {
  ASSERT_EQ(Run(WriteGame()), 0);
  // Ten table rows, each drawn as a name and a score, all from the last frame since OnDraw clears
  // first.
  ASSERT_EQ(g_drawn.size(), 20u);
  for (size_t n = 0; n < 10; ++n) {
    const Drawn& name = g_drawn[2 * n];
    const Drawn& score = g_drawn[2 * n + 1];
    // Rows step by 9, so n from 0 to 9 puts the last row at y 81.
    const float y = float(9 * n);
    EXPECT_EQ(name.x, 10.0f) << n;
    EXPECT_EQ(name.y, y) << n;
    EXPECT_EQ(score.y, y) << n;
    // Measured with the saved views' text_width, since g_InputServices now holds RecordText.
    const int32_t width = g_installed.text_width(score.text.c_str());
    EXPECT_GT(width, 0) << "the views' text measure";
    // Scores are right-aligned to end at 100: a width of 12 would give x 88.
    EXPECT_EQ(score.x, float(100 - width)) << n;
  }
  // Bob's 70 comes first and Ann's 50 second; from the third row on the table shows "<nobody>"
  // with 0.
  EXPECT_EQ(g_drawn[0].text, "Bob");
  EXPECT_EQ(g_drawn[1].text, "70");
  EXPECT_EQ(g_drawn[3].text, "50");
  EXPECT_EQ(g_drawn[4].text, "<nobody>");
  EXPECT_EQ(g_drawn[5].text, "0");
}

}  // namespace
