// The options chunk in both forms, its constant list and special names, the
// "options.ini" keys, and the trimming of constant names.
#include <string>

#include "data_test_support.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/error_report.h"
#include "runner/io/ini_file.h"
#include "runner/io/load_save.h"

namespace {

using data_test::LoaderTest;

// Load builds a file with a header and only the options chunk, then returns the result of both
// loader passes. Every test therefore reads g_GameOptions as that chunk left it.
class OptionsTest : public LoaderTest {
 protected:
  bool Load(const datafile::Options& options) {
    datafile::DataFileWriter w;
    w.Gen8(datafile::Header{});
    w.Optn(options);
    image = w.Finish();
    return BothPasses();
  }
};

// The same values are written in each form and must read back the same. abort_on_error is checked
// in the global g_ErrorOptionAbortOnAll, not in g_GameOptions.
TEST_F(OptionsTest, BothFormsSetTheSameOptions) {
  for (bool old_form : {false, true}) {
    SCOPED_TRACE(old_form ? "old form" : "new form");
    datafile::Options o;
    o.old_form = old_form;
    o.audio = true;
    o.show_cursor = false;
    o.display_mode_switch = true;
    o.alt_enter = false;
    o.freeze_on_focus_loss = true;
    o.abort_on_error = true;
    o.window_colour = 0x123456;
    o.colour_depth = 2;
    o.resolution = 4;
    o.refresh = 5;
    ASSERT_TRUE(Load(o)) << output.text;
    const GameOptions& g = g_GameOptions;
    EXPECT_TRUE(g.audio_enabled);
    EXPECT_FALSE(g.show_cursor);
    EXPECT_TRUE(g.display_mode_switch);
    EXPECT_FALSE(g.alt_enter);
    EXPECT_TRUE(g.freeze_on_focus_loss);
    EXPECT_TRUE(g_ErrorOptionAbortOnAll);
    EXPECT_EQ(g.window_colour, 0x123456);
    EXPECT_EQ(g.colour_depth, 2);
    EXPECT_EQ(g.resolution, 4);
    EXPECT_EQ(g.refresh, 5);
  }
}

// The switch reaches the file sandbox: a name outside every root is then
// used as it is instead of being refused.
TEST_F(OptionsTest, SandboxSwitchOnlyInTheNewForm) {
  const char* outside = "/no-such-root/f.txt";
  // An empty result means the mapping refused the path. A result equal to the input means the path
  // was used as it is.
  auto mapped = [outside] {
    char path[256];
    LoadSave_MapToBundlePath(path, sizeof path, outside);
    return std::string(path);
  };
  datafile::Options o;
  ASSERT_TRUE(Load(o));
  EXPECT_EQ(mapped(), "");
  o.sandbox_off = true;
  ASSERT_TRUE(Load(o));
  EXPECT_EQ(mapped(), outside);
  // The previous load turned the sandbox off. The old form never writes the switch, so that state
  // is still there here.
  o.old_form = true;
  o.sandbox_off = false;
  ASSERT_TRUE(Load(o));
  EXPECT_EQ(mapped(), outside);  // the old form leaves it
}

// A new-form chunk of form version 3 is skipped completely. show_cursor keeps its default of true,
// and the constant is not stored.
TEST_F(OptionsTest, NewFormOfAnotherVersionSetsNothing) {
  datafile::Options o;
  o.form_version = 3;
  o.show_cursor = false;
  o.constants = {{"A", "1"}};
  ASSERT_TRUE(Load(o));
  EXPECT_TRUE(g_GameOptions.show_cursor);
  EXPECT_EQ(g_GameOptions.constant_count, 0);
}

// Names beginning with "@@" only set their fields and are left out of the list. VersionMajor and
// VersionMinor set their fields and also stay in the list. The three kept constants are stored in
// file order.
TEST_F(OptionsTest, ConstantListAndSpecialNames) {
  for (bool old_form : {false, true}) {
    SCOPED_TRACE(old_form ? "old form" : "new form");
    datafile::Options o;
    o.old_form = old_form;
    o.constants = {{"@@DrawColour", "0xFF00FF00"},
                   {"VersionMajor", "2"},
                   {"@@SleepMargin", "4"},
                   {"BEES", "10"},
                   {"VersionMinor", "7"}};
    ASSERT_TRUE(Load(o));
    const GameOptions& g = g_GameOptions;
    EXPECT_EQ(g.draw_colour, 0xFF00FF00u);
    EXPECT_EQ(g.draw_colour_start, 0xFF00FF00u);
    EXPECT_EQ(g.sleep_margin, 4);
    EXPECT_EQ(g.version_major, 2);
    EXPECT_EQ(g.version_minor, 7);
    ASSERT_EQ(g.constant_count, 3);
    EXPECT_STREQ(g.constant_names[0], "VersionMajor");
    EXPECT_STREQ(g.constant_names[1], "BEES");
    EXPECT_STREQ(g.constant_values[1], "10");
    EXPECT_STREQ(g.constant_names[2], "VersionMinor");
  }
}

TEST_F(OptionsTest, ConstantCountBeyondTheChunkIsRejected) {
  datafile::DataFileWriter w;
  w.Gen8(datafile::Header{});
  datafile::Body& b = w.Optn(datafile::Options{});
  // Offset 60 of the new form's body holds the constant count. Pass 1 accepts the file; pass 2
  // reads the constants and finds that 100 cannot fit.
  b.SetU32(60, 100);  // the new form's constant count
  image = w.Finish();
  ASSERT_TRUE(Pass1());
  EXPECT_FALSE(Pass2());
  EXPECT_NE(output.text.find("chunk OPTN: 100 constants"), std::string::npos) << output.text;
}

// debug_before stands for what "-debug" already set. trace starts false in every case. Only the
// [DEFAULT] section is read, so the [Windows] case changes nothing.
TEST_F(OptionsTest, OptionsIniDebugAndTrace) {
  struct Case {
    const char* text;
    bool debug_before, debug_after, trace_after;
  } cases[] = {
      {"[DEFAULT]\nDebug=1\nTrace=1\n", false, true, true},
      {"[DEFAULT]\nDebug=0\n", true, false, false},  // turns off what "-debug" turned on
      {"[DEFAULT]\nOther=1\n", true, true, false},   // absent keys leave the values
      {"[Windows]\nDebug=1\n", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    g_GameOptions.debug_mode = c.debug_before;
    g_GameOptions.trace = false;
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromString(c.text));
    Options_ReadIni(&ini);
    EXPECT_EQ(g_GameOptions.debug_mode, c.debug_after);
    EXPECT_EQ(g_GameOptions.trace, c.trace_after);
  }
}

// The four orientation keys: "True" and "False" exactly, else a decimal
// integer; an absent key leaves its value.
TEST_F(OptionsTest, OptionsIniOrientations) {
  // Preset so that leaving OrientLandscapeFlipped out of the file shows that an absent key leaves
  // its value unchanged.
  g_GameOptions.orient_landscape_flipped = false;
  IniFile ini;
  ASSERT_TRUE(ini.OpenFromString(
      "[DEFAULT]\nOrientLandscape=False\nOrientPortrait=true\nOrientPortraitFlipped=2\n"));
  Options_ReadIni(&ini);
  EXPECT_FALSE(g_GameOptions.orient_landscape);
  EXPECT_FALSE(g_GameOptions.orient_portrait) << "true in lower case reads as the integer 0";
  EXPECT_TRUE(g_GameOptions.orient_portrait_flipped);
  EXPECT_FALSE(g_GameOptions.orient_landscape_flipped) << "absent: unchanged";
  IniFile again;
  ASSERT_TRUE(again.OpenFromString("[DEFAULT]\nOrientLandscape=True\nOrientPortrait=0\n"));
  Options_ReadIni(&again);
  EXPECT_TRUE(g_GameOptions.orient_landscape);
  EXPECT_FALSE(g_GameOptions.orient_portrait);
  // Restore the defaults so that later tests do not see these orientation values.
  g_GameOptions = GameOptions{};
}

// Trimming removes spaces, tabs and control bytes such as 0x01 and 0x1F at both ends. The bytes of
// a UTF-8 character are not trimmed. A null input leaves a null slot, and an all-space input
// leaves an empty string.
TEST(StringAssignTrimmed, Table) {
  struct Case {
    const char* in;
    const char* out;  // null: a null slot
  } cases[] = {
      {"  a b\t", "a b"}, {"   ", ""}, {"", ""}, {nullptr, nullptr},
      {"\x01" "x\x1F", "x"},
      {" \xC3\xA9t\xC3\xA9 ", "\xC3\xA9t\xC3\xA9"},  // UTF-8 at both ends stays whole
  };
  for (const Case& c : cases) {
    char* slot = static_cast<char*>(MM_Alloc(4));  // freed by the call
    String_AssignTrimmed(&slot, c.in);
    if (c.out == nullptr) {
      EXPECT_EQ(slot, nullptr);
    } else {
      ASSERT_NE(slot, nullptr);
      EXPECT_STREQ(slot, c.out);
    }
    MM_Free(slot);
  }
}

}  // namespace
