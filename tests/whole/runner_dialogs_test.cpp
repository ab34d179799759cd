// The whole runner with the scripted dialog back end: the dialog,
// file-name dialog, platform query and device-mouse builtins called through
// the started runner's table, and the asynchronous answers delivered one
// per dialog, oldest first, to an object's dialog event (7, 63).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialog/scripted/scripted_dialogs.h"
#include "platform/os/executable_path.h"
#include "platform/window/window.h"
#include "runner/base/console.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/allowed_paths.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"

namespace {

using namespace test_support;

constexpr int32_t kDialogEvent = 63;

ScriptedDialogs* g_scripted = nullptr;
// "id:status" of each dialog event, in delivery order.
std::vector<std::string> g_events;
std::vector<double> g_async_ids;
std::vector<std::string> g_results;

double MapReal(const CDS_Map* map, const char* name) {
  RValue key = String(name);
  const CDS_MapPair* pair = map->Find(&key);
  RValue_Free(&key);
  return pair != nullptr ? pair->value.real : -1;
}

RValue& OnDialog(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  if (const CDS_Map* map = DsMap_Get(g_AsyncLoad)) {
    g_events.push_back(std::to_string(int(MapReal(map, "id"))) + ":" +
                       std::to_string(int(MapReal(map, "status"))));
  }
  return result;
}

const std::array<CompiledCodeRow, 1> kRows = {
    CompiledCodeRow{"vsl_Object_dialog", OnDialog, nullptr}};

std::string TextResult(const char* name, std::initializer_list<RValue> args) {
  RValue result = CallRow(name, args);
  std::string text = TextOf(result);
  RValue_Free(&result);
  return text;
}

// Before the first frame: the modal rows answered at once, then five
// asynchronous dialogs queued with their answers; the run ends after the
// eighth frame.
void Drive(int32_t sleep) {
  if (sleep == 1) {
    g_scripted->Answer(true);
    g_results.push_back(std::to_string(int(CallReal("show_question", {String("Sure?")}))));
    g_scripted->Answer(true, "12abc");
    g_results.push_back(std::to_string(int(CallReal("get_integer", {String("n"), Real(1)}))));
    g_scripted->Answer(true, "Ann");
    g_results.push_back(TextResult("get_string", {String("Name"), String("")}));
    g_scripted->Answer(true, "/tmp/level.dat");
    g_results.push_back(TextResult("get_open_filename", {String("Levels|*.dat"), String("")}));
    g_scripted->Answer(true, "/tmp/level2.dat");
    g_results.push_back(TextResult(
        "get_open_filename_ext", {String("Levels|*.dat"), String(""), String("/tmp"), String("Open")}));
    g_scripted->Answer(true, "/tmp/shot");
    g_results.push_back(TextResult("get_save_filename", {String("Pictures|*.png"), String("")}));
    g_scripted->Answer(false);
    g_results.push_back(TextResult(
        "get_save_filename_ext", {String("Pictures|*.png"), String(""), String(""), String("")}));
    for (const char* name : {"device_mouse_check_button", "Vael_MouseCheckButton",
                             "device_mouse_check_button_pressed", "Vael_MouseCheckButtonPressed",
                             "device_mouse_check_button_released", "Vael_MouseCheckButtonReleased"}) {
      g_results.push_back(name + std::string("=") +
                          std::to_string(int(CallReal(name, {Real(0), Real(1)}))));
    }
    for (const char* name : {"device_mouse_x", "Vael_MouseX", "device_mouse_y", "Vael_MouseY"}) {
      CallReal(name, {Real(0)});
    }
    g_results.push_back(TextResult("os_get_language", {}));

    g_async_ids.push_back(CallReal("get_integer_async", {String("n"), Real(0)}));
    g_async_ids.push_back(CallReal("get_string_async", {String("s"), String("")}));
    g_async_ids.push_back(CallReal("show_message_async", {String("m")}));
    g_async_ids.push_back(CallReal("show_question_async", {String("q")}));
    g_async_ids.push_back(CallReal("get_login_async", {String(""), String("")}));
    g_scripted->Answer(true, "7");
    g_scripted->Answer(false);
    g_scripted->Answer(true);
    g_scripted->Answer(false);
    g_scripted->Answer(true, "bob", "pw");
  }
  if (sleep == 9) Window_PostQuit();
}

class RunnerDialogsTest : public WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_scripted = &scripted;
    g_events.clear();
    g_async_ids.clear();
    g_results.clear();
    LoopClock::on_sleep = Drive;
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }
  void TearDown() override {
    PlatDialog_SetBackend(nullptr);
    g_scripted = nullptr;
    WholeRunnerTest::TearDown();
  }
  void OnServicesInstalled() override { PlatDialog_SetBackend(&scripted); }

  std::string WriteGame() {
    datafile::DataFileWriter w;
    datafile::Header header = SmallHeader(64, 48);
    header.runtime_generation = 2;
    w.Gen8(header);
    w.Strg();
    w.Objt({ObjectOf("obj_listener", {{7, kDialogEvent, 0}})});
    w.Room({SmallRoom("rm_dialogs", 64, 48, {Placed(100001)}, 1)});
    return WriteGameFile("dialogs.win", w.Finish());
  }

  ScriptedDialogs scripted;
  ScopedEnv lang{"LANG", "hsb_DE.UTF-8"};
  ScopedEnv all{"LC_ALL", nullptr};
  ScopedEnv messages{"LC_MESSAGES", nullptr};
};

TEST_F(RunnerDialogsTest, BuiltinsOfTheStartedRunnerAskThroughTheBackEnd) {
  ASSERT_EQ(Run(WriteGame()), 0);
  const std::vector<std::string> results = {
      "1", "12", "Ann", "/tmp/level.dat", "/tmp/level2.dat", "/tmp/shot.png", "",
      "device_mouse_check_button=0", "Vael_MouseCheckButton=0",
      "device_mouse_check_button_pressed=0", "Vael_MouseCheckButtonPressed=0",
      "device_mouse_check_button_released=0", "Vael_MouseCheckButtonReleased=0", "dsb"};
  EXPECT_EQ(g_results, results);
  ASSERT_EQ(g_async_ids.size(), 5u);
  for (size_t i = 1; i < g_async_ids.size(); ++i) EXPECT_EQ(g_async_ids[i], g_async_ids[0] + double(i));
  auto event = [&](size_t i, int status) {
    return std::to_string(int(g_async_ids[i])) + ":" + std::to_string(status);
  };
  const std::vector<std::string> events = {event(0, 1), event(1, 0), event(2, 1), event(3, 0),
                                           event(4, 4)};
  EXPECT_EQ(g_events, events);
  ASSERT_EQ(scripted.opened.size(), 12u) << "seven modal dialogs, then five one at a time";
  EXPECT_EQ(scripted.opened[7].kind, PLAT_DIALOG_INPUT);
  EXPECT_EQ(scripted.opened[11].kind, PLAT_DIALOG_LOGIN);
  // The question and the input dialogs come fitted to their one-line
  // prompts (in pixels of 6 x 13 base units); the others keep the back
  // end's own size.
  const std::vector<std::vector<int32_t>> sizes = {{scripted.opened[0].width,
                                                    scripted.opened[0].height},
                                                   {scripted.opened[1].width,
                                                    scripted.opened[1].height},
                                                   {scripted.opened[9].width,
                                                    scripted.opened[9].height}};
  EXPECT_EQ(sizes, (std::vector<std::vector<int32_t>>{{478, 97}, {478, 133}, {0, 0}}));
}

// Started with no game file named and none beside the program, the runner
// asks for one under a title that says what it asks for, in the folder it
// looked in; cancelled, its message names the file it looked for, folder
// and all, and the run ends with 1.
TEST_F(RunnerDialogsTest, WithoutAGameFileThePickerAndTheMessageSayWhatIsWanted) {
  const std::string looked_for =
      (std::filesystem::path(GetExecutablePath()).parent_path() / "data.win").string();
  ASSERT_FALSE(std::filesystem::exists(looked_for));
  RecordingConsole output{OutputConsole};
  EXPECT_EQ(Run(std::vector<std::string>{"hexbees"}), 1);
  ASSERT_EQ(scripted.opened.size(), 1u);
  EXPECT_EQ(scripted.opened[0].kind, PLAT_DIALOG_OPEN_FILE);
  EXPECT_NE(scripted.opened[0].caption.find("game's data file"), std::string::npos)
      << scripted.opened[0].caption;
  // It opens where the file was looked for, at a size that fits an 800 x
  // 600 screen (or three quarters of a display the runner knows).
  EXPECT_EQ(scripted.opened[0].directory,
            std::filesystem::path(looked_for).parent_path().string());
  EXPECT_GT(scripted.opened[0].width, 0);
  EXPECT_LE(scripted.opened[0].width, 800);
  EXPECT_GT(scripted.opened[0].height, 0);
  EXPECT_LE(scripted.opened[0].height, 600);
  EXPECT_NE(output.text.find("Unable to find game!!: " + looked_for + "\n"), std::string::npos)
      << output.text;
}

}  // namespace
