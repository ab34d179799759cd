// Mapping texts: the value and line parsers (with the values that used to
// read past their end or overflow), the writer, the database's order and
// lookup, and the mapped layout.
#include "runner/input/devices/gamepad_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"
#include "tests/support/scoped_env.h"

namespace {

using test_support::RecordingConsole;

class MappingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Gamepad_FreeMappings();
    g_GamepadPlatformCode = GAMEPAD_PLATFORM_LINUX;
  }
  static std::string Written(const GamepadMapping* m) {
    char* text = Gamepad_MappingToString(m);
    std::string s = text;
    MM_Free(text);
    return s;
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const GamepadMapping* m = g_GamepadMappings; m != nullptr; m = m->next) {
      names.push_back(m->name);
    }
    return names;
  }
};

TEST_F(MappingTest, Values) {
  const struct {
    const char* value;
    GamepadMappingElement element;
  } cases[] = {
      {"a10~", {GAMEPAD_ELEMENT_AXIS, 10, -1, 0}},
      {"a1~", {GAMEPAD_ELEMENT_AXIS, 1, -1, GAMEPAD_MODIFIER_INVERT}},
      {"+a2", {GAMEPAD_ELEMENT_AXIS, 2, -1, GAMEPAD_MODIFIER_PLUS}},
      {"-a3~", {GAMEPAD_ELEMENT_AXIS, 3, -1, GAMEPAD_MODIFIER_MINUS | GAMEPAD_MODIFIER_INVERT}},
      {"b7", {GAMEPAD_ELEMENT_BUTTON, 7, -1, 0}},
      {"h0.4", {GAMEPAD_ELEMENT_HAT, 0, 4, 0}},
      // The mask is read three places after the letter: here the ".".
      {"h12.3", {GAMEPAD_ELEMENT_HAT, 12, 0, 0}},
      // Values shorter than the places read: no mask, no "~".
      {"h", {GAMEPAD_ELEMENT_HAT, 0, 0, 0}},
      {"h1", {GAMEPAD_ELEMENT_HAT, 1, 0, 0}},
      {"h1.", {GAMEPAD_ELEMENT_HAT, 1, 0, 0}},
      {"a", {GAMEPAD_ELEMENT_AXIS, 0, -1, 0}},
      {"a~", {GAMEPAD_ELEMENT_AXIS, 0, -1, 0}},
      // Numbers that do not fit leave the element unset.
      {"b99999999999", {GAMEPAD_ELEMENT_NONE, -1, -1, 0}},
      {"h0.99999999999", {GAMEPAD_ELEMENT_NONE, -1, -1, 0}},
      {"a-2147483648", {GAMEPAD_ELEMENT_AXIS, INT32_MIN, -1, 0}},
      {"b2147483647", {GAMEPAD_ELEMENT_BUTTON, INT32_MAX, -1, 0}},
  };
  for (const auto& c : cases) {
    GamepadMappingElement e = {GAMEPAD_ELEMENT_NONE, -1, -1, 0};
    Gamepad_ParseMappingValue(&e, c.value);
    EXPECT_EQ(e.kind, c.element.kind) << c.value;
    EXPECT_EQ(e.number, c.element.number) << c.value;
    EXPECT_EQ(e.hat_mask, c.element.hat_mask) << c.value;
    EXPECT_EQ(e.modifiers, c.element.modifiers) << c.value;
  }
  RecordingConsole log(DebugOutputConsole);
  GamepadMappingElement e = {GAMEPAD_ELEMENT_BUTTON, 3, -1, 0};
  Gamepad_ParseMappingValue(&e, "q3");
  EXPECT_EQ(log.text, "Unable to parse gamepad mapping value - q3");
  EXPECT_EQ(e.kind, GAMEPAD_ELEMENT_BUTTON);
  EXPECT_EQ(e.number, 3);
}

TEST_F(MappingTest, Lines) {
  EXPECT_EQ(Gamepad_ParseMapping("0300,only one comma"), nullptr);
  GamepadMapping* m = Gamepad_ParseMapping(
      "0300,Pad,platform:iOS,GUIDE:,a:b1,a:b2,Start:b9,unknown:b3,x:b4,y,b:b5");
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->guid, "0300");
  EXPECT_STREQ(m->name, "Pad");
  EXPECT_EQ(m->platform, GAMEPAD_PLATFORM_WINDOWS);
  EXPECT_EQ(m->in_database, 0);
  EXPECT_EQ(m->elements[8].kind, GAMEPAD_ELEMENT_NONE);  // guide, empty
  EXPECT_EQ(m->elements[0].number, 2);                    // the later "a"
  EXPECT_EQ(m->elements[9].number, 9);                    // start, any case
  EXPECT_EQ(m->elements[2].number, 4);
  // "y" without ":" ends the line.
  EXPECT_EQ(m->elements[1].kind, GAMEPAD_ELEMENT_NONE);
  Gamepad_FreeMapping(m);

  // Without a platform key the running code stays.
  m = Gamepad_ParseMapping("0300,Pad,a:b0");
  EXPECT_EQ(m->platform, GAMEPAD_PLATFORM_LINUX);
  Gamepad_FreeMapping(m);
  m = Gamepad_ParseMapping("0300,Pad,platform:LINUX,");
  EXPECT_EQ(m->platform, GAMEPAD_PLATFORM_LINUX);
  Gamepad_FreeMapping(m);
}

TEST_F(MappingTest, Texts) {
  RecordingConsole log(DebugOutputConsole);
  const std::string text =
      "\r\n# comment\n01,First,a:b0,\r\n\r\nnot a mapping\n02,Second,platform:Mac OS X\n03,Last,";
  EXPECT_EQ(Gamepad_ParseMappings(text.c_str(), int32_t(text.size())), 3);
  EXPECT_EQ(log.text,
            "Unable to parse mapping string - \nUnable to parse mapping string - not a mapping\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Last", "Second", "First"}));
  EXPECT_EQ(g_GamepadMappings->in_database, 1);
  EXPECT_EQ(g_GamepadMappings->next->platform, GAMEPAD_PLATFORM_MAC);
  EXPECT_EQ(Gamepad_ParseMappings(nullptr, 5), 0);
  // The length bounds the text.
  EXPECT_EQ(Gamepad_ParseMappings("04,Cut,a:b0\n05,Away", 12), 1);
  EXPECT_EQ(Names().front(), "Cut");
}

TEST_F(MappingTest, TheWriterPutsThePlatformFirstAndTheElementsInOrder) {
  g_GamepadPlatformCode = GAMEPAD_PLATFORM_WINDOWS;
  ASSERT_GT(Gamepad_ParseMappings(g_GamepadBuiltinMappings, g_GamepadBuiltinMappingsLength), 2);
  const uint8_t acme[16] = {0x8f, 0x0e, 0x12, 0, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
  const GamepadMapping* m = Gamepad_FindMapping(acme);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Written(m),
            "8f0e1200000000000000504944564944,Acme,platform:Windows,a:b0,b:b1,x:b2,y:b3,"
            "leftshoulder:b4,rightshoulder:b6,lefttrigger:b5,righttrigger:b7,start:b9,"
            "leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,"
            "leftx:a0,lefty:a1,rightx:a3,righty:a2,back:b8,");
  GamepadMapping* own = Gamepad_ParseMapping("x,y,platform:android,a:+a1~,");
  EXPECT_EQ(Written(own), "x,y,platform:android,a:a1,");
  own->platform = 99;
  EXPECT_EQ(Written(own), "x,y,platform:Windows,a:a1,");
  Gamepad_FreeMapping(own);
}

TEST_F(MappingTest, LookupTakesTheNewestRowOfTheRunningPlatform) {
  Gamepad_ParseMappings(g_GamepadBuiltinMappings, g_GamepadBuiltinMappingsLength);
  const uint8_t twice[16] = {0xe5, 0xf6, 0x01, 0, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
  // The built-in rows are Windows rows: none matches here.
  EXPECT_EQ(Gamepad_FindMapping(twice), nullptr);
  g_GamepadPlatformCode = GAMEPAD_PLATFORM_WINDOWS;
  ASSERT_NE(Gamepad_FindMapping(twice), nullptr);
  EXPECT_STREQ(Gamepad_FindMapping(twice)->name, "Drone Flight Pad II");
  // Upper-case digits match too.
  const std::string row = "E5F60100000000000000504944564944,Newer,platform:Windows,a:b0,";
  Gamepad_ParseMappings(row.c_str(), int32_t(row.size()));
  EXPECT_STREQ(Gamepad_FindMapping(twice)->name, "Newer");
}

TEST_F(MappingTest, StartUpOrderEnvironmentOverFileOverBuiltIn) {
  test_support::SaveAreaFixture files;
  files.WriteBundle("gamecontrollerdb.txt", "c3d40100000000000000504944564944,From File,a:b0\n");
  test_support::ScopedEnv env("SDL_GAMECONTROLLERCONFIG",
                              "c3d40100000000000000504944564944,From Env,a:b1");
  Gamepad_LoadMappingDatabase();
  const uint8_t guid[16] = {0xc3, 0xd4, 0x01, 0, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
  ASSERT_NE(Gamepad_FindMapping(guid), nullptr);
  EXPECT_STREQ(Gamepad_FindMapping(guid)->name, "From Env");
  std::vector<std::string> names = Names();
  EXPECT_EQ(names[0], "From Env");
  EXPECT_EQ(names[1], "From File");
  EXPECT_EQ(names.back(), "Acme");
  // The save area's file comes first.
  files.WriteSave("more.txt", "01,Saved,a:b0\n02,Saved too,a:b0");
  files.WriteBundle("more.txt", "01,Bundled,a:b0");
  EXPECT_EQ(Gamepad_LoadMappingFile("more.txt"), 2);
  EXPECT_EQ(Gamepad_LoadMappingFile("missing.txt"), 0);
  EXPECT_EQ(Names().front(), "Saved too");
}

TEST_F(MappingTest, MappedLayouts) {
  // Twelve raw buttons 1.0 .. 12.0 (values tell them apart), three axes,
  // one hat pointing up and right.
  float raw_buttons[12];
  for (int32_t i = 0; i < 12; ++i) raw_buttons[i] = float(i + 1);
  const float raw_axes[3] = {0.5f, -0.5f, 0.25f};
  const int32_t raw_hats[1] = {3};
  float buttons[17 + 12];
  float axes[4 + 3];
  int32_t nb = 0;
  int32_t na = 0;

  GamepadMapping* all = Gamepad_ParseMapping(
      "g,All,a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
      "righttrigger:b7,guide:b8,start:b9,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,"
      "leftx:a0,lefty:a1,");
  GamepadMapping_ApplyLayout(*all, raw_buttons, 12, raw_axes, 3, raw_hats, 1, buttons, &nb, axes,
                             &na);
  EXPECT_EQ(nb, 17);
  EXPECT_EQ(na, 5);
  EXPECT_FLOAT_EQ(buttons[11], 12.0f);
  EXPECT_FLOAT_EQ(buttons[12], 1.0f);  // dpup on the hat
  EXPECT_FLOAT_EQ(buttons[13], 0.0f);
  EXPECT_FLOAT_EQ(buttons[16], 0.0f);  // back: none
  EXPECT_FLOAT_EQ(axes[1], -0.5f);
  EXPECT_FLOAT_EQ(axes[4], 0.25f);  // the free raw axis
  Gamepad_FreeMapping(all);

  // Ten of twelve as buttons; a trigger on an axis, a stick on a button, a
  // number past the raw count.
  GamepadMapping* ten = Gamepad_ParseMapping(
      "g,Ten,a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,lefttrigger:a2,"
      "righttrigger:b40,start:b6,back:b7,leftstick:b8,rightstick:b9,leftx:b11,rightx:a7,");
  GamepadMapping_ApplyLayout(*ten, raw_buttons, 12, raw_axes, 3, raw_hats, 1, buttons, &nb, axes,
                             &na);
  EXPECT_EQ(nb, 19);
  EXPECT_FLOAT_EQ(buttons[6], 0.625f);  // (0.25 + 1) / 2
  EXPECT_FLOAT_EQ(buttons[7], 0.0f);
  EXPECT_FLOAT_EQ(buttons[16], 8.0f);   // back
  EXPECT_FLOAT_EQ(buttons[17], 11.0f);  // raw 10 and 11 are free: 11 is read as an axis only
  EXPECT_FLOAT_EQ(buttons[18], 12.0f);
  EXPECT_FLOAT_EQ(axes[0], 12.0f);
  EXPECT_FLOAT_EQ(axes[2], 0.0f);
  // No raw axis was read as an axis: all three follow.
  EXPECT_EQ(na, 7);
  Gamepad_FreeMapping(ten);
}

}  // namespace
