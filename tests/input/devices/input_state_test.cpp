// The keyboard and mouse tables: handler sequences between two steps and
// what the next step's snapshot shows.
#include "runner/input/devices/input_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "tests/support/runtime_reset.h"

namespace {

// Each test starts from reset and initialised tables with one commit already taken; TearDown
// resets the shared runtime globals.
class IOMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IO_Reset();
    IO_Init();
    IO_StartStep();
  }
  void TearDown() override { Runtime_ResetForTests(); }

  // The text comes from memory the caller must release with MM_Free, so it is copied before being
  // freed.
  static std::string KeyboardString() {
    char* text = IO_GetKeyboardString();
    std::string out = text;
    MM_Free(text);
    return out;
  }
};

constexpr int32_t kA = 'A';
constexpr int32_t kB = 'B';

// What the player does before the first step reaches it; what was set
// before it fills only what no message set.
TEST_F(IOMainTest, TheFirstCommitKeepsEarlyInputAndTheStateSetBeforeIt) {
  IO_Reset();
  IO_SetKeyboardString("kept");
  IO_SetKeyboardKey(kB);
  IO_OnChar('x');
  IO_OnMouseButtonDown(1, 5, 6);
  IO_StartStep();
  // Typed 'x' is appended to the string set before the commit. The set key B stays because no key
  // message replaced it.
  EXPECT_EQ(KeyboardString(), "keptx");
  EXPECT_EQ(IO_GetKeyboardKey(), kB);
  EXPECT_TRUE(IO_MouseButtonPressed(1, 0));
  EXPECT_TRUE(IO_MouseButtonDown(1, 0));
  // After the first commit a key message does replace the set key, and typing keeps appending.
  IO_OnKeyDown(kA, false);
  IO_OnChar('y');
  IO_StartStep();
  EXPECT_TRUE(IO_KeyPressed(kA));
  EXPECT_EQ(IO_GetKeyboardKey(), kA);
  EXPECT_EQ(KeyboardString(), "keptxy");
}

// A press and release inside one gap show both edges but never down. The next commit clears both
// edges.
TEST_F(IOMainTest, KeyPressedAndReleasedBetweenStepsShowsBothButNotDown) {
  IO_OnKeyDown(kA, false);
  IO_OnKeyUp(kA);
  IO_StartStep();
  EXPECT_TRUE(IO_KeyPressed(kA));
  EXPECT_TRUE(IO_KeyReleased(kA));
  EXPECT_FALSE(IO_KeyDown(kA));
  IO_StartStep();
  EXPECT_FALSE(IO_KeyPressed(kA));
  EXPECT_FALSE(IO_KeyReleased(kA));
}

TEST_F(IOMainTest, MouseReleaseClearsThePendingPress) {
  IO_OnMouseButtonDown(1, 5, 6);
  // A press leaves a nonzero pending state. A release before the commit zeroes it and moves x to
  // 7, so the step sees only the release, with 1 as the last button.
  EXPECT_EQ(g_IOPointers[0].state, int32_t(0x80000003u));
  IO_OnMouseButtonUp(1, 7, 8);
  EXPECT_EQ(g_IOPointers[0].state, 0);
  EXPECT_EQ(g_IOPointers[0].x, 7);
  IO_StartStep();
  EXPECT_FALSE(IO_MouseButtonPressed(1, 0));
  EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
  EXPECT_EQ(IO_GetMouseButton(0), 0);
  EXPECT_EQ(IO_GetMouseLastButton(0), 1);
}

// Only one earlier key is remembered for the held key.
TEST_F(IOMainTest, KeyboardKeyFollowsThePreviousKey) {
  struct Step {
    // The cases show that releasing the held key falls back to the key pressed just before it. A
    // repeat of the held key forgets that earlier key (case 2). Releasing W after E leaves 0 even
    // though Q is still down (case 3).
    char op;  // d down, r repeat, u up
    int32_t key;
    int32_t expected_key;
  };
  const std::vector<std::vector<Step>> cases = {
      {{'d', kA, kA}, {'d', kB, kB}, {'u', kB, kA}, {'u', kA, 0}},
      {{'d', kA, kA}, {'d', kB, kB}, {'r', kB, kB}, {'u', kB, 0}},
      {{'d', 'Q', 'Q'}, {'d', 'W', 'W'}, {'d', 'E', 'E'}, {'u', 'E', 'W'}, {'u', 'W', 0}},
  };
  // Each case starts from a reset and a commit, so no key carries over from the case before.
  for (size_t c = 0; c < cases.size(); ++c) {
    IO_Reset();
    IO_StartStep();
    for (const Step& step : cases[c]) {
      if (step.op == 'u') {
        IO_OnKeyUp(step.key);
      } else {
        IO_OnKeyDown(step.key, step.op == 'r');
      }
      IO_StartStep();
      EXPECT_EQ(IO_GetKeyboardKey(), step.expected_key) << "case " << c << " " << step.op
                                                        << char(step.key);
    }
  }
}

TEST_F(IOMainTest, AutoRepeatNeverPressesAgain) {
  IO_OnKeyDown(kA, false);
  IO_StartStep();
  EXPECT_TRUE(IO_KeyPressed(kA));
  // B is tapped in between so that A's later auto-repeat is not simply its first press again.
  IO_OnKeyDown(kB, false);
  IO_OnKeyUp(kB);
  IO_OnKeyDown(kA, true);
  IO_StartStep();
  EXPECT_FALSE(IO_KeyPressed(kA));
  EXPECT_TRUE(IO_KeyDown(kA));
  EXPECT_EQ(IO_GetKeyboardLastKey(), kA);
}

TEST_F(IOMainTest, KeyMapRedirectsMessages) {
  // Messages for 65 land on 66, and 65 itself never becomes down. A code with no mapping, such as
  // 300, maps to itself.
  IO_SetKeyMap(65, 66);
  IO_OnKeyDown(65, false);
  IO_StartStep();
  EXPECT_TRUE(IO_KeyDown(66));
  EXPECT_FALSE(IO_KeyDown(65));
  EXPECT_EQ(IO_MapKey(65), 66);
  EXPECT_EQ(IO_MapKey(300), 300);
  IO_OnKeyUp(65);
  IO_StartStep();
  EXPECT_TRUE(IO_KeyReleased(66));
  EXPECT_FALSE(IO_KeyDown(66));
}

TEST_F(IOMainTest, StringRestartsAfter1023Characters) {
  // The 1023rd character is 'y'. The 1024th, 'z', restarts the string keeping only that previous
  // character, which gives "yz".
  for (int32_t i = 0; i < 1023; ++i) IO_OnChar(i == 1022 ? 'y' : 'x');
  IO_OnChar('z');
  IO_StartStep();
  EXPECT_EQ(KeyboardString(), "yz");
  // Character 8 deletes the last character; 13 changes only the last character, not the string.
  IO_OnChar(8);
  IO_OnChar(13);  // sets the last character only
  IO_StartStep();
  EXPECT_EQ(KeyboardString(), "y");
  EXPECT_EQ(IO_GetKeyboardLastChar(), 13);
}

// A character beyond the basic plane arrives as two units, two entries;
// the text joins them again.
TEST_F(IOMainTest, SurrogatePairsGiveValidUtf8) {
  // The pair 0xD83D, 0xDE00 becomes one four-byte UTF-8 sequence. The lone 0xDC00 is not dropped
  // but gives a three-byte sequence of its own.
  IO_OnChar(0xD83D);
  IO_OnChar(0xDE00);
  IO_OnChar(0xDC00);  // a lone low surrogate
  IO_StartStep();
  EXPECT_EQ(KeyboardString(), "\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST_F(IOMainTest, SettingTheStringKeepsTheFirst1024Characters) {
  // Only the first 1024 characters are kept, both at once and after the commit. A null pointer
  // gives an empty string.
  IO_SetKeyboardString(std::string(2000, 'a').c_str());
  EXPECT_EQ(KeyboardString().size(), 1024u);
  IO_StartStep();
  EXPECT_EQ(KeyboardString().size(), 1024u);
  IO_SetKeyboardString(nullptr);
  EXPECT_EQ(KeyboardString(), "");
}

// Each step's commit takes the pending string, whatever changed either
// string since the last one: typing, a script's text, a record read into
// the current tables only (undone whole by the next commit), or nothing.
TEST_F(IOMainTest, EachCommitTakesThePendingString) {
  IO_OnChar('a');
  IO_StartStep();
  EXPECT_EQ(KeyboardString(), "a");
  IO_StartStep();
  EXPECT_EQ(KeyboardString(), "a");
  // before, read and after are whole records, used to show an imported record is undone by the
  // next commit.
  std::vector<uint8_t> before(IO_RECORD_SIZE), read(IO_RECORD_SIZE), after(IO_RECORD_SIZE);
  IO_ExportRecord(before.data());
  read = before;
  // The string's entries follow the last character's 4 bytes.
  for (int32_t i = 0; i < 4; ++i) read[size_t(4 + 4 * i)] = uint8_t("xyz"[i]);
  IO_ImportRecord(read.data());
  EXPECT_EQ(KeyboardString(), "xyz");
  IO_StartStep();
  // The commit replaces the imported tables whole, so the string returns to "a" and the exported
  // record matches before byte for byte.
  EXPECT_EQ(KeyboardString(), "a");
  IO_ExportRecord(after.data());
  EXPECT_EQ(after, before);
  IO_SetKeyboardString("set");
  IO_StartStep();
  EXPECT_EQ(KeyboardString(), "set");
  IO_OnChar('!');
  IO_StartStep();
  EXPECT_EQ(KeyboardString(), "set!");
  IO_OnChar(8);
  IO_StartStep();
  EXPECT_EQ(KeyboardString(), "set");
}

// Setting the last key changes only the last key at once. The current key A becomes 0 at the next
// commit, and the set last key stays.
TEST_F(IOMainTest, SettingLastKeyZeroesTheKeyFromTheNextStep) {
  IO_OnKeyDown(kA, false);
  IO_StartStep();
  IO_SetKeyboardLastKey(kB);
  EXPECT_EQ(IO_GetKeyboardLastKey(), kB);
  EXPECT_EQ(IO_GetKeyboardKey(), kA);
  IO_StartStep();
  EXPECT_EQ(IO_GetKeyboardKey(), 0);
  EXPECT_EQ(IO_GetKeyboardLastKey(), kB);
}

TEST_F(IOMainTest, ShiftSidesArePolledAtCommit) {
  static bool held = false;
  // The held test reports only key 160, and only while held is true. Each commit polls it, so the
  // edges appear exactly as for messages, and 161 never reads down.
  g_IOKeyHeld = [](int32_t key) { return key == 160 && held; };
  held = true;
  IO_StartStep();
  EXPECT_TRUE(IO_KeyPressed(160));
  EXPECT_TRUE(IO_KeyDown(160));
  IO_StartStep();
  EXPECT_FALSE(IO_KeyPressed(160));
  held = false;
  IO_StartStep();
  EXPECT_TRUE(IO_KeyReleased(160));
  EXPECT_FALSE(IO_KeyDown(161));
}

TEST_F(IOMainTest, WheelAndPositionReachTheNextStepOnly) {
  // Neither the wheel nor the position shows before the commit, and the wheel edges last for one
  // step only.
  IO_OnMouseMove(40, 50);
  IO_OnWheelUp();
  IO_OnWheelDown();
  EXPECT_EQ(IO_GetMouseX(0), 0);
  IO_StartStep();
  EXPECT_TRUE(IO_MouseWheelUp(0));
  EXPECT_TRUE(IO_MouseWheelDown(0));
  EXPECT_EQ(IO_GetMouseX(0), 40);
  EXPECT_EQ(IO_GetMouseY(0), 50);
  EXPECT_EQ(g_IOPointers[0].x, 40);
  IO_StartStep();
  EXPECT_FALSE(IO_MouseWheelUp(0));
}

// IO_Clear empties the committed state and what is pending, so the next commit brings nothing
// back.
TEST_F(IOMainTest, ClearsAndOutOfRangeArguments) {
  IO_OnKeyDown(kA, false);
  IO_OnMouseButtonDown(2, 0, 0);
  IO_OnChar('q');
  IO_StartStep();
  IO_Clear();
  EXPECT_FALSE(IO_KeyDown(kA));
  EXPECT_FALSE(IO_MouseButtonDown(2, 0));
  EXPECT_EQ(KeyboardString(), "");
  IO_StartStep();  // nothing pending comes back
  EXPECT_FALSE(IO_KeyDown(kA));
  EXPECT_FALSE(IO_MouseButtonDown(2, 0));
  // Keys outside 0 to 255, buttons outside 1 to 3 and devices outside 0 to 9 all read as not down
  // rather than failing.
  for (int32_t bad : {-1, 256}) EXPECT_FALSE(IO_KeyDown(bad));
  for (int32_t bad : {-1, 0, 4}) EXPECT_FALSE(IO_MouseButtonDown(bad, 0));
  for (int32_t bad : {-1, 10}) EXPECT_FALSE(IO_MouseButtonDown(1, bad));
  // Button 7 is out of range and is ignored. Device 9 is the last valid one and takes button 3.
  IO_SetMouseButton(7, 0);
  EXPECT_EQ(IO_GetMouseButton(0), 0);
  IO_SetMouseButton(3, 9);
  EXPECT_EQ(IO_GetMouseButton(9), 3);
  IO_SetKeyboardKey(300);
  EXPECT_EQ(IO_GetKeyboardKey(), 0);
  // The last character is stored signed, so 0xC3 reads back as -61.
  IO_SetKeyboardLastChar(int8_t(0xC3));
  EXPECT_EQ(IO_GetKeyboardLastChar(), -61);
}

}  // namespace
