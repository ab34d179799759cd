// The clock, the best times with their file, and the keys of the playing
// object.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/structs/js_object.h"
#include "runner/io/kept_saves.h"
#include "runner/io/save_area.h"
#include "runner/world/instances/instance.h"
#include "tests/game/game_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"

namespace game_test {
namespace {

// The started board with the menu's presence, the pointer, the best-times
// file and the room requests stood in.
class ClockTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StandIns({"randomize", "sprite_get_width", "sprite_get_height", "draw_set_halign",
              "draw_set_valign", "instance_exists", "point_in_triangle", "file_exists",
              "room_goto"});
    StandInRows({kRow_obj_init_Create_0, kRow_jsons_save_encrypted, kRow_jsons_load_encrypted});
    ASSERT_TRUE(Start(BoardWorld(false)) && Game() != nullptr) << output.text;
    g_fakes.calls.clear();
  }

  RValue Global(int32_t id) {
    RValue v{};
    vsl::Read(vsl::Global(), id, &v);
    return v;
  }

  void SetTime(double h, double m, double s) {
    ValueGuard time;
    time.value = Global(kVar_time);
    SetMember(time.value, "hours", h);
    SetMember(time.value, "minutes", m);
    SetMember(time.value, "seconds", s);
  }

  std::vector<double> Time(int32_t holder_id, const char* member = nullptr) {
    ValueGuard holder, time;
    holder.value = Global(holder_id);
    if (member != nullptr) {
      vsl::StructGet(Game(), Game(), holder.value, member, &time.value);
    } else {
      RValue_Copy(&time.value, &holder.value);
    }
    return {Member(time.value, "hours"), Member(time.value, "minutes"),
            Member(time.value, "seconds")};
  }

  void SetDifficulty(const char* name) {
    ValueGuard settings;
    settings.value = Global(kVar_map);
    vsl::Text text(name);
    vsl::StructSet(Game(), Game(), settings.value, "difficulty", text.value);
  }

  bool CheckHighscore() {
    ValueGuard result;
    vsl_Script_check_highscore(Game(), Game(), result.value, 0, nullptr);
    return RValue_ToReal(&result.value) == 1;
  }

  // A plain struct of three times as the library decodes one.
  void Loaded(double hours) {
    JS_NewPlainObject(&g_fakes.bests);
    for (const char* name : {"easy", "norm", "hard"}) {
      ValueGuard time;
      JS_NewPlainObject(&time.value);
      SetMember(time.value, "hours", hours);
      SetMember(time.value, "minutes", 1);
      SetMember(time.value, "seconds", 2);
      vsl::StructSet(Game(), Game(), g_fakes.bests, name, time.value);
    }
  }
};

TEST_F(ClockTest, TheClockCarriesSecondsIntoMinutesAndHours) {
  const struct {
    std::vector<double> before, after;
  } kCases[] = {
      {{0, 0, 0}, {0, 0, 1}},
      {{0, 0, 59}, {0, 1, 0}},
      {{0, 59, 59}, {1, 0, 0}},
  };
  for (const auto& c : kCases) {
    SetTime(c.before[0], c.before[1], c.before[2]);
    Run(vsl_Object_obj_game_Alarm_1);
    EXPECT_EQ(Time(kVar_time), c.after);
    EXPECT_EQ(Game()->alarm[1], 60);
  }
  // A finished game's clock stands and is not set again.
  SetTime(0, 3, 12);
  Game()->alarm[1] = -1;
  vsl::Write(vsl::Obj(Game()), kVar_game_over, vsl::Real(1));
  Run(vsl_Object_obj_game_Alarm_1);
  EXPECT_EQ(Time(kVar_time), (std::vector<double>{0, 3, 12}));
  EXPECT_EQ(Game()->alarm[1], -1);
}

TEST_F(ClockTest, TheMenuHoldsTheClockAndTheHintFollowsAlarmZero) {
  g_fakes.existing = {9};
  Game()->alarm[1] = 30;
  Game()->alarm[0] = -1;
  Run(vsl_Object_obj_game_Step_1);
  EXPECT_EQ(Game()->alarm[1], 31);
  EXPECT_EQ(Own(kVar_display_hint), 1);
  g_fakes.existing.clear();
  Game()->alarm[0] = 10;
  Run(vsl_Object_obj_game_Step_1);
  EXPECT_EQ(Game()->alarm[1], 31);
  EXPECT_EQ(Own(kVar_display_hint), 0);
}

TEST_F(ClockTest, OnlyAShorterTimeIsANewBestAndIsSaved) {
  const struct {
    std::vector<double> best, time;
    bool better;
  } kCases[] = {
      {{0, 59, 59}, {0, 2, 5}, true},   {{0, 2, 5}, {0, 2, 5}, false},
      {{0, 10, 30}, {0, 10, 29}, true}, {{0, 10, 30}, {0, 10, 31}, false},
      {{0, 10, 30}, {0, 9, 45}, true},  {{0, 59, 59}, {1, 0, 0}, false},
      {{0, 0, 0}, {0, 0, 0}, false},
  };
  for (const auto& c : kCases) {
    ValueGuard bests, norm;
    bests.value = Global(kVar_highscore);
    vsl::StructGet(Game(), Game(), bests.value, "norm", &norm.value);
    SetMember(norm.value, "hours", c.best[0]);
    SetMember(norm.value, "minutes", c.best[1]);
    SetMember(norm.value, "seconds", c.best[2]);
    SetTime(c.time[0], c.time[1], c.time[2]);
    g_fakes.calls.clear();
    EXPECT_EQ(CheckHighscore(), c.better) << c.time[1] << ":" << c.time[2];
    EXPECT_EQ(Time(kVar_highscore, "norm"), c.better ? c.time : c.best);
    EXPECT_EQ(g_fakes.calls.size(), c.better ? 1u : 0u);
  }
  EXPECT_EQ(Time(kVar_highscore, "easy"), (std::vector<double>{0, 59, 59}));
  EXPECT_EQ(DebugLines("Highscore!!!").size(), 3u);
  // An hour or more says nothing.
  EXPECT_EQ(DebugLines("No Highscore :(").size(), 3u);
}

TEST_F(ClockTest, ALoadTakesOnlyAWellShapedTableOfBestTimes) {
  const struct {
    bool exists, fails;
    double hours;  // -1: a value that is no table
    bool taken;
  } kCases[] = {
      {false, false, 0, false},  // no file: the defaults stay, no load
      {true, false, 0, true},
      {true, true, 0, false},     // damaged: the load raises
      {true, false, 0.5, false},  // not whole
      {true, false, -1, false},   // not a table at all
  };
  test_support::RecordingConsole errors{ErrorConsole};
  for (const auto& c : kCases) {
    vsl::Write(vsl::Global(), kVar_highscore, vsl::Undefined());
    RValue_Free(&g_fakes.bests);
    g_fakes.bests = vsl::Undefined();
    if (c.hours >= 0) Loaded(c.hours);
    g_fakes.file_exists = c.exists;
    g_fakes.load_fails = c.fails;
    Run(vsl_Script_load_highscore);
    ValueGuard bests;
    bests.value = Global(kVar_highscore);
    const bool taken = RValue_Kind(&bests.value) == KIND_OBJECT;
    EXPECT_EQ(taken, c.taken) << c.exists << c.fails << c.hours;
  }
  // Each file not taken is said once, on the error console.
  size_t said = 0;
  for (size_t at = errors.text.find("load_highscore:"); at != std::string::npos;
       at = errors.text.find("load_highscore:", at + 1)) {
    ++said;
  }
  EXPECT_EQ(said, 3u) << errors.text;
  EXPECT_EQ(DebugLines("load_highscore:").size(), 0u) << output.text;
}

TEST_F(ClockTest, EscapeAndAnyKeyAfterTheEndLeaveForTheMenu) {
  Run(vsl_Object_obj_game_KeyPress_83);
  Run(vsl_Object_obj_game_KeyPress_76);
  Run(vsl_Object_obj_game_KeyPress_1);
  EXPECT_TRUE(g_fakes.calls.empty());
  Run(vsl_Object_obj_game_KeyPress_27);
  vsl::Write(vsl::Obj(Game()), kVar_game_over, vsl::Real(1));
  Run(vsl_Object_obj_game_KeyPress_1);
  EXPECT_EQ(g_fakes.calls, (std::vector<Call>{{"room_goto", {2}}, {"room_goto", {2}}}));
}

TEST_F(ClockTest, TheHoverFindsTheCellUnderThePointer) {
  const struct {
    double x, y;
    int32_t i, j;  // -1: none
  } kCases[] = {
      {50, 90, 0, 0},     // a cell's position
      {50, 75, 0, 0},     // on its spoke towards the upper corners
      {94, 71, 1, 0},     // an odd column's cell, half a cell higher
      {446, 223, 9, 4},   // the last cell
      {5, 5, -1, -1},     // above the board
      {-100, -100, -1, -1},
  };
  for (const auto& c : kCases) {
    g_fakes.mouse_x = c.x;
    g_fakes.mouse_y = c.y;
    Run(vsl_Object_obj_game_Step_1);
    ValueGuard hovering;
    vsl::Read(vsl::Obj(Game()), kVar_hovering, &hovering.value);
    if (c.i < 0) {
      EXPECT_TRUE(vsl::IsUndefined(hovering.value)) << c.x << "," << c.y;
      continue;
    }
    ValueGuard expected;
    expected.value = Cell(c.i, c.j);
    ASSERT_EQ(RValue_Kind(&hovering.value), KIND_OBJECT) << c.x << "," << c.y;
    EXPECT_EQ(hovering.value.obj, expected.value.obj) << c.x << "," << c.y;
  }
}

// The best-times file itself, through the real file builtins and the
// JSON-struct library, in a save area of the test's own.
class BestTimesFileTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StandIns({"randomize", "sprite_get_width", "sprite_get_height", "draw_set_halign",
              "draw_set_valign", "instance_exists", "point_in_triangle", "room_goto"});
    StandInRows({kRow_obj_init_Create_0});
    ASSERT_TRUE(Start(BoardWorld(false)) && Game() != nullptr) << output.text;
    SaveArea_SetProject("hexbees", false);
  }

  // What save_highscore writes for the value as the global table.
  std::string Saved(const RValue& bests) {
    vsl::Write(vsl::Global(), kVar_highscore, bests);
    Run(vsl_Script_save_highscore);
    return files_.ReadSave("hs.sav").value_or("");
  }

  test_support::SaveAreaFixture files_;
};

// A file the game cannot take is kept beside it under the first free name
// of "hs.sav.bad", "hs.sav.bad.1", ... (none kept before is replaced), said
// once on the error console with both paths, and the defaults stay; so the
// next save cannot destroy what a player may want back. A file it takes
// stays where it is.
TEST_F(BestTimesFileTest, AFileTheGameCannotTakeIsKeptAside) {
  namespace fs = std::filesystem;
  RValue table = vsl::Undefined();
  vsl::Read(vsl::Global(), kVar_highscore, &table);
  ASSERT_EQ(RValue_Kind(&table), KIND_OBJECT);
  const std::string good = Saved(table);
  const std::string not_a_table = Saved(vsl::Real(5));
  RValue_Free(&table);
  ASSERT_FALSE(good.empty());
  const struct {
    const char* what;
    std::string content;
    bool taken;
  } kCases[] = {
      {"taken", good, true},
      {"damaged", "@@not base64@@", false},
      {"not a table", not_a_table, false},
      {"enciphered garbage", "AAAA", false},
  };
  const auto load = [&](const std::string& content) {
    vsl::Write(vsl::Global(), kVar_highscore, vsl::Undefined());
    files_.WriteSave("hs.sav", content);
    output.text.clear();
    test_support::RecordingConsole errors{ErrorConsole};
    Run(vsl_Script_load_highscore);
    EXPECT_EQ(DebugLines("load_highscore:").size(), 0u) << "not on standard output";
    return errors.text;
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove(files_.SavePath("hs.sav.bad.1"));
    files_.WriteSave("hs.sav.bad", "an older bad file");
    const std::string errors = load(c.content);
    ValueGuard bests;
    vsl::Read(vsl::Global(), kVar_highscore, &bests.value);
    EXPECT_EQ(RValue_Kind(&bests.value) == KIND_OBJECT, c.taken);
    EXPECT_EQ(files_.ReadSave("hs.sav.bad"), "an older bad file");
    if (c.taken) {
      EXPECT_EQ(files_.ReadSave("hs.sav"), c.content);
      EXPECT_EQ(files_.ReadSave("hs.sav.bad.1"), std::nullopt);
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_EQ(files_.ReadSave("hs.sav"), std::nullopt);
      EXPECT_EQ(files_.ReadSave("hs.sav.bad.1"), c.content);
      EXPECT_EQ(errors, "load_highscore: \"" + files_.SavePath("hs.sav").string() + "\" " +
                            (c.content == not_a_table ? "is not a table of best times"
                                                      : "could not be read") +
                            "; kept as \"" + files_.SavePath("hs.sav.bad.1").string() +
                            "\", the defaults stay\n");
    }
  }
  // One more goes to the next free name; those kept before stay.
  const std::string errors = load("@@damaged again@@");
  EXPECT_EQ(files_.ReadSave("hs.sav.bad.2"), "@@damaged again@@");
  EXPECT_EQ(files_.ReadSave("hs.sav.bad.1"), "AAAA");
  EXPECT_EQ(files_.ReadSave("hs.sav.bad"), "an older bad file");
  EXPECT_NE(errors.find("kept as \"" + files_.SavePath("hs.sav.bad.2").string() + "\""),
            std::string::npos)
      << errors;
}

// A new best time that cannot be saved (the save folder blocked, the disk
// full, "hs.sav" a link out of the save folder) is said on the error
// console with the path and the reason. The bests stay in memory and the
// save is tried again at the next new best and when the game ends, which
// writes it once the cause is gone; a refusal stays a refusal, and the
// file the link names is never written.
TEST_F(BestTimesFileTest, AFailedSaveIsSaidAndTriedAgain) {
  namespace fs = std::filesystem;
  const fs::path area = files_.SavePath("").parent_path();
  const fs::path best = files_.SavePath("hs.sav");
  const fs::path outside = area.parent_path().parent_path() / "elsewhere.txt";
  std::optional<test_support::FileSizeLimit> limit;
  enum Cause { kFolderBlocked, kDiskFull, kLinkOut };
  const struct {
    Cause cause;
    const char* reason;
    bool mended;              // the cause gone before the next try
    bool retried_at_the_end;  // else at the next new best
  } kCases[] = {
      {kFolderBlocked, "Not a directory", true, false},
      {kDiskFull, "File too large", true, true},
      {kLinkOut, "a link leads out of the save folder", true, false},
      {kLinkOut, "a link leads out of the save folder", false, true},
  };
  ValueGuard table;
  vsl::Read(vsl::Global(), kVar_highscore, &table.value);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.reason) + (c.mended ? ", mended" : ""));
    fs::remove_all(area);
    fs::create_directories(area);
    files_.Write(outside, "not the game's");
    test_support::RecordingConsole errors{ErrorConsole};
    if (c.cause == kFolderBlocked) {
      fs::remove_all(area);
      files_.Write(area, "in the way");
    } else if (c.cause == kDiskFull) {
      limit.emplace(8);
    } else {
      fs::create_symlink(outside, best);
    }
    vsl::Write(vsl::Global(), kVar_highscore, table.value);
    Run(vsl_Script_save_highscore);
    EXPECT_NE(errors.text.find("Could not save '" + best.string() + "': "), std::string::npos)
        << errors.text;
    EXPECT_NE(errors.text.find(c.reason), std::string::npos) << errors.text;
    EXPECT_EQ(KeptSaves_Count(), 1);
    EXPECT_EQ(files_.Read(outside), "not the game's");
    ValueGuard bests;
    vsl::Read(vsl::Global(), kVar_highscore, &bests.value);
    EXPECT_EQ(RValue_Kind(&bests.value), KIND_OBJECT);

    if (c.mended && c.cause == kFolderBlocked) fs::remove(area);
    if (c.mended && c.cause == kLinkOut) fs::remove(best);
    limit.reset();
    if (c.retried_at_the_end) {
      KeptSaves_RetryAll();
    } else {
      // The next new best: other bests than the kept ones.
      vsl::Write(vsl::Global(), kVar_highscore, vsl::Real(7));
      Run(vsl_Script_save_highscore);
    }
    EXPECT_EQ(KeptSaves_Count(), 0);
    EXPECT_EQ(files_.Read(outside), "not the game's");
    if (c.mended) {
      EXPECT_FALSE(files_.ReadSave("hs.sav").value_or("").empty());
      // What is kept never comes back over what was saved since.
      const std::string saved = files_.ReadSave("hs.sav").value_or("");
      KeptSaves_RetryAll();
      EXPECT_EQ(files_.ReadSave("hs.sav"), saved);
    } else {
      EXPECT_TRUE(fs::is_symlink(best));
      EXPECT_NE(errors.text.find("is lost"), std::string::npos) << errors.text;
    }
  }
}

}  // namespace
}  // namespace game_test
