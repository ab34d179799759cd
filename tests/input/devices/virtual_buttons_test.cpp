// Virtual buttons from "options.ini" acting as keys and mouse buttons
// through the keyboard and mouse builtins, their saved-game block, and
// input records written with recording and read back by playback.
#include "runner/input/devices/virtual_buttons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/script/code_constant.h"
#include "runner/core/script/code_function.h"
#include "runner/input/devices/builtins_keyboard.h"
#include "runner/input/devices/input_record.h"
#include "runner/input/devices/input_state.h"
#include "runner/io/buffer.h"
#include "runner/io/ini_file.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace test_support;

// Constants and keyboard functions are registered so that CallReal can run the keyboard_ and
// mouse_ builtins by name. TearDown frees both registries before the runtime reset.
class VirtualButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Code_Constant_RegisterBuiltins();
    Keyboard_RegisterFunctions();
    IO_StartStep();  // the first commit only takes the current state
  }
  void TearDown() override {
    Code_Function_Free();
    Code_Constant_Free();
    Runtime_ResetForTests();
  }

  // The ASSERT returns only from this helper, so a test still runs on after a parse failure.
  static void Load(const std::string& text) {
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromString(text.c_str()));
    IO_LoadVirtualButtons(&ini);
  }

  // The main loop's frame copy of the pointers, then the input step.
  static void Step() {
    // The virtual-button test reads this frame copy, not g_IOPointers. A direct IO_StartStep
    // without this copy tests the old copy again, which
    // AnyTouchingRecordIsReadOnceForAnyTestedButton relies on.
    std::memcpy(g_IOPointersFrame, g_IOPointers, sizeof g_IOPointersFrame);
    IO_StartStep();
  }

  // Returns pressed, down, released, in that order, as the builtins' numbers.
  static std::vector<double> KeyState(int32_t key) {
    return {CallReal("keyboard_check_pressed", {Real(key)}),
            CallReal("keyboard_check", {Real(key)}),
            CallReal("keyboard_check_released", {Real(key)})};
  }
  static std::vector<double> ButtonState(int32_t button) {
    return {CallReal("mouse_check_button_pressed", {Real(button)}),
            CallReal("mouse_check_button", {Real(button)}),
            CallReal("mouse_check_button_released", {Real(button)})};
  }
};

TEST_F(VirtualButtonsTest, KeyAndButtonValuesFromTheOptionsFile) {
  // Button 0 reads 37 for VK_LEFT and spans X plus W to 40 and Y plus H to 60. A plain "a" gives
  // 97. Lowercase "vk_left" is not taken as a constant, so it gives its first character 'v'.
  // Likewise "mb_left" as BUTTON gives 0, and MB_ names as KEY give key 0. Every loaded button is
  // in use but not drawn, and place 7 stays free.
  Load(
      "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=7\nTEXTURE=pad.png\n"
      "[IO_BUTTON_0]\nX=10\nY=20\nW=30\nH=40\nU=5\nV=6\nKEY=VK_LEFT\n"
      "[IO_BUTTON_1]\nKEY=a\n"
      "[IO_BUTTON_2]\nKEY=MB_LEFT\nBUTTON=MB_LEFT\n"
      "[IO_BUTTON_3]\nKEY=vk_left\n"
      "[IO_BUTTON_4]\nKEY=VK_NOTHING\nBUTTON=mb_left\n"
      "[IO_BUTTON_5]\nKEY=MB_RIGHT\nBUTTON=MB_RIGHT\n"
      "[IO_BUTTON_6]\n");
  const struct {
    int32_t key, button;
  } expected[] = {{37, 0}, {97, 0}, {0, 1}, {'v', 0}, {0, 0}, {0, 2}, {0, 0}};
  for (int32_t i = 0; i < 7; ++i) {
    const IO_VirtualButton& b = g_IOVirtualButtons[i];
    EXPECT_EQ(b.key, expected[i].key) << i;
    EXPECT_EQ(b.button, expected[i].button) << i;
    EXPECT_EQ(b.flags, IO_VIRTUAL_BUTTON_IN_USE) << "in use, not drawn: " << i;
  }
  const IO_VirtualButton& first = g_IOVirtualButtons[0];
  EXPECT_EQ(first.right, 40);
  EXPECT_EQ(first.bottom, 60);
  EXPECT_EQ(first.u, 5);
  EXPECT_STREQ(IO_VirtualButtonTexture(), "pad.png");
  EXPECT_EQ(g_IOVirtualButtons[7].flags, 0);
}

TEST_F(VirtualButtonsTest, MoreButtonsThanRecordsFillTheTable) {
  // A count above the table size fills all 128 places, leaving nothing to allocate. After a clear,
  // allocation starts again at place 0.
  Load("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=200\n");
  for (const IO_VirtualButton& b : g_IOVirtualButtons) EXPECT_EQ(b.flags, IO_VIRTUAL_BUTTON_IN_USE);
  EXPECT_EQ(IO_AllocVirtualButton(), nullptr);
  IO_ClearVirtualButtons();
  EXPECT_EQ(IO_AllocVirtualButton(), &g_IOVirtualButtons[0]);
}

// Holding the left button over a key button: pressed first, then down;
// the release shows in the step after it. A mouse-button button likewise.
TEST_F(VirtualButtonsTest, TouchesAreKeysAndButtons) {
  // Key button 0 covers 0 to 49; button 1 covers 100 to 149 and acts as mouse button 2. The rows
  // share state in order, and the last row shows that the right and bottom edges are exclusive.
  Load(
      "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2\n"
      "[IO_BUTTON_0]\nX=0\nY=0\nW=50\nH=50\nKEY=VK_LEFT\n"
      "[IO_BUTTON_1]\nX=100\nY=0\nW=50\nH=50\nKEY=MB_RIGHT\nBUTTON=MB_RIGHT\n");
  const struct {
    const char* name;
    void (*input)();
    std::vector<double> key, button;
  } rows[] = {
      {"nothing", [] {}, {0, 0, 0}, {0, 0, 0}},
      {"touch the key",
       [] {
         IO_OnMouseMove(10, 10);
         IO_OnMouseButtonDown(1, 10, 10);
       },
       {1, 0, 0},
       {0, 0, 0}},
      {"held", [] {}, {0, 1, 0}, {0, 0, 0}},
      {"held on", [] {}, {0, 1, 0}, {0, 0, 0}},
      {"lift", [] { IO_OnMouseButtonUp(1, 10, 10); }, {0, 0, 1}, {0, 0, 0}},
      {"touch the button",
       [] {
         IO_OnMouseMove(120, 49);
         IO_OnMouseButtonDown(1, 120, 49);
       },
       {0, 0, 0},
       {1, 0, 0}},
      {"held", [] {}, {0, 0, 0}, {0, 1, 0}},
      {"lift", [] { IO_OnMouseButtonUp(1, 120, 49); }, {0, 0, 0}, {0, 0, 1}},
      {"right and bottom edges are outside",
       [] {
         IO_OnMouseMove(50, 50);
         IO_OnMouseButtonDown(1, 50, 50);
       },
       {0, 0, 0},
       {0, 0, 0}},
  };
  for (const auto& row : rows) {
    row.input();
    Step();
    EXPECT_EQ(KeyState(37), row.key) << row.name;
    EXPECT_EQ(ButtonState(2), row.button) << row.name;
  }
}

TEST_F(VirtualButtonsTest, Record32NeverReacts) {
  // The 32 decoys sit at 500 to 510, away from the touch. The covering button is at place 32, and
  // two steps show it neither pressed nor held.
  for (int32_t i = 0; i < 32; ++i) {
    IO_VirtualButton* b = IO_AllocVirtualButton();
    *b = {IO_VIRTUAL_BUTTON_IN_USE, int16_t(i), 500, 500, 510, 510, 10, 10, 0, 0, 65, 0};
  }
  IO_VirtualButton* late = IO_AllocVirtualButton();
  ASSERT_EQ(late, &g_IOVirtualButtons[32]);
  *late = {IO_VIRTUAL_BUTTON_IN_USE, 32, 0, 0, 50, 50, 50, 50, 0, 0, 66, 0};
  IO_OnMouseButtonDown(1, 10, 10);
  Step();
  Step();
  EXPECT_EQ(KeyState(66), (std::vector<double>{0, 0, 0}));
}

// A touching pointer in any record of the frame copy reaches a button of
// any of the 32 tested places, and the step's test resets the record: a
// second step on the same copy sees the touch gone.
TEST_F(VirtualButtonsTest, AnyTouchingRecordIsReadOnceForAnyTestedButton) {
  // The same state value a left press leaves pending in g_IOPointers, written here directly into
  // one record.
  constexpr int32_t kTouching = int32_t(0x80000003u);
  for (int32_t place : {0, 5, 31}) {
    for (int32_t record : {0, 1, 7, 8, 9, 64, 127}) {
      IO_ClearVirtualButtons();
      for (int32_t i = 0; i < 32; ++i) {
        IO_VirtualButton* b = IO_AllocVirtualButton();
        *b = {IO_VIRTUAL_BUTTON_IN_USE, int16_t(i), 500, 500, 510, 510, 10, 10, 0, 0, 65, 0};
      }
      g_IOVirtualButtons[place] = {
          IO_VIRTUAL_BUTTON_IN_USE, int16_t(place), 0, 0, 50, 50, 50, 50, 0, 0, 66, 0};
      const std::string name = std::to_string(place) + " " + std::to_string(record);
      // Pointer records 0 through 127 are tried, showing that the test is not limited to the first
      // records.
      g_IOPointers[record] = {kTouching, 10, 10, 0, 0};
      Step();
      EXPECT_EQ(KeyState(66), (std::vector<double>{1, 0, 0})) << name;
      // Reading the touch zeroes its record in the frame copy.
      EXPECT_EQ(g_IOPointersFrame[record].state, 0) << name;
      // This commit reuses the frame copy reset above, so key 66 shows released and the decoy key
      // 65 never reacts.
      IO_StartStep();
      EXPECT_EQ(KeyState(66), (std::vector<double>{0, 0, 1})) << name;
      g_IOPointers[record] = {};
      Step();
      EXPECT_EQ(KeyState(66), (std::vector<double>{0, 0, 0})) << name;
      EXPECT_EQ(KeyState(65), (std::vector<double>{0, 0, 0})) << name;
    }
  }
}

TEST_F(VirtualButtonsTest, SavedGameBlock) {
  for (int32_t i = 0; i < 3; ++i) {
    IO_VirtualButton* b = IO_AllocVirtualButton();
    *b = {int16_t(i == 1 ? 3 : 1), int16_t(i), i, 2 * i, i + 10, 2 * i + 10, 10, 10, 7, 8,
          65 + i, 0};
  }
  Buffer_Standard saved(64, BUFFER_GROW, 1);
  IO_WriteVirtualButtons(&saved);
  // The block is 8 header bytes and 44 bytes for each of all 128 places, whatever the count. 44 is
  // two 16-bit and ten 32-bit fields, the layout the block lambda writes.
  EXPECT_EQ(saved.Seek(BUFFER_SEEK_RELATIVE, 0), 8 + 128 * 44);
  const std::vector<IO_VirtualButton> before(g_IOVirtualButtons, g_IOVirtualButtons + 128);
  IO_ResetVirtualButtons();
  saved.Seek(BUFFER_SEEK_START, 0);
  ASSERT_TRUE(IO_ReadVirtualButtons(&saved));
  EXPECT_EQ(std::memcmp(before.data(), g_IOVirtualButtons, sizeof g_IOVirtualButtons), 0);

  // Blocks made by hand: tag, count, records.
  auto block = [](int32_t tag, int32_t count, int32_t records) {
    auto* b = new Buffer_Standard(16, BUFFER_GROW, 1);
    RValue v = Real(tag);
    b->Write(BUFFER_S32, &v);
    v = Real(count);
    b->Write(BUFFER_S32, &v);
    for (int32_t r = 0; r < records; ++r) {
      v = Real(1);
      b->Write(BUFFER_S16, &v);
      b->Write(BUFFER_S16, &v);
      for (int32_t k = 0; k < 10; ++k) b->Write(BUFFER_S32, &v);
    }
    b->Resize(b->Seek(BUFFER_SEEK_RELATIVE, 0));
    b->Seek(BUFFER_SEEK_START, 0);
    return b;
  };
  // Only the first tag is accepted, with a count from 0 to 128 and enough records. A wrong tag, an
  // out-of-range count or a short block is refused.
  const struct {
    const char* name;
    int32_t tag, count, records;
    bool accepted;
  } rows[] = {
      {"no buttons", 852, 0, 0, true},     {"a full table", 852, 128, 128, true},
      {"129 records", 852, 129, 129, false}, {"a negative count", 852, -1, 0, false},
      {"another tag", 851, 0, 0, false},   {"ends early", 852, 5, 4, false},
  };
  for (const auto& row : rows) {
    IO_ResetVirtualButtons();
    // This marks place 0 so a refused read can be seen to leave the table as it was.
    IO_AllocVirtualButton()->flags = 1;
    IBuffer* b = block(row.tag, row.count, row.records);
    EXPECT_EQ(IO_ReadVirtualButtons(b), row.accepted) << row.name;
    delete b;
    if (row.accepted) {
      EXPECT_EQ(g_IOVirtualButtonCount, row.count) << row.name;
      if (row.count == 128) {
        EXPECT_EQ(g_IOVirtualButtons[127].index, 127);
      }
    } else {
      EXPECT_EQ(g_IOVirtualButtonCount, 128) << row.name << ": the table stays";
      EXPECT_EQ(g_IOVirtualButtons[0].flags, 1) << row.name;
    }
  }
}

TEST_F(VirtualButtonsTest, RecordsRoundTripAndAreBounded) {
  // One step of keyboard, text, mouse and wheel input is committed and exported; importing after a
  // reset must bring each of them back.
  IO_OnKeyDown(65, false);
  IO_OnChar('h');
  IO_OnChar('i');
  IO_OnMouseMove(7, 8);
  IO_OnMouseButtonDown(3, 7, 8);
  IO_OnWheelUp();
  IO_StartStep();
  uint8_t record[IO_RECORD_SIZE];
  IO_ExportRecord(record);
  IO_Reset();
  IO_ImportRecord(record);
  EXPECT_TRUE(IO_KeyDown(65));
  EXPECT_TRUE(IO_KeyPressed(65));
  EXPECT_EQ(IO_GetKeyboardKey(), 65);
  char* text = IO_GetKeyboardString();
  EXPECT_STREQ(text, "hi");
  MM_Free(text);
  EXPECT_TRUE(IO_MouseButtonDown(3, 0));
  EXPECT_EQ(IO_GetMouseButton(0), 3);
  EXPECT_TRUE(IO_MouseWheelUp(0));
  int32_t x = 0, y = 0;
  IO_GetMousePositionCopy(&x, &y);
  EXPECT_EQ(x, 7);
  // The mouse position copy returns, but the device position does not.
  EXPECT_EQ(IO_GetMouseX(0), 0) << "device positions are no part of a record";
  uint8_t again[IO_RECORD_SIZE];
  IO_ExportRecord(again);
  EXPECT_EQ(std::memcmp(record, again, sizeof record), 0);

  // Bytes from outside: every value that indexes or becomes text bounded.
  uint8_t wild[IO_RECORD_SIZE];
  // A record filled with one repeated byte checks that bad values are bounded. Keys and buttons
  // read as 0 and the text as empty, while key 255 still reads down.
  std::memset(wild, 0xC7, sizeof wild);
  IO_ImportRecord(wild);
  EXPECT_EQ(IO_GetKeyboardKey(), 0);
  EXPECT_EQ(IO_GetKeyboardLastKey(), 0);
  EXPECT_EQ(IO_GetMouseButton(4), 0);
  EXPECT_TRUE(IO_KeyDown(255));
  text = IO_GetKeyboardString();
  EXPECT_STREQ(text, "");
  MM_Free(text);
  IO_ExportRecord(again);
  // Per the message, the byte checked here is a flag that exports as 0 or 1 whatever was imported.
  EXPECT_EQ(again[4100 + 4 + 4 + 4 + 10], 1) << "flags read as 0 or 1";
}

// A scripted run recorded, then played back: every key and button answer
// of the builtins comes back; mouse_x does not; after the file the last
// record holds.
TEST_F(VirtualButtonsTest, RecordThenPlayback) {
  ScratchFolder folder;
  const std::string file = (folder.path() / "input.rec").string();
  using Answers = std::vector<double>;
  // Collects 36 answers: three keyboard builtins for keys 0, 1, 65 and 66, and three mouse
  // builtins for buttons -1, 0, 1 and 2.
  auto answers = [] {
    Answers a;
    for (int32_t key : {0, 1, 65, 66}) {
      for (const char* name :
           {"keyboard_check", "keyboard_check_pressed", "keyboard_check_released"}) {
        a.push_back(CallReal(name, {Real(key)}));
      }
    }
    for (int32_t button : {-1, 0, 1, 2}) {
      for (const char* name :
           {"mouse_check_button", "mouse_check_button_pressed", "mouse_check_button_released"}) {
        a.push_back(CallReal(name, {Real(button)}));
      }
    }
    return a;
  };
  void (*const script[])() = {
      [] { IO_OnKeyDown(65, false); },
      [] { IO_OnMouseMove(30, 40); },
      [] { IO_OnMouseButtonDown(1, 30, 40); IO_OnKeyDown(66, false); },
      [] { IO_OnKeyUp(65); },
      [] { IO_OnMouseButtonUp(1, 30, 40); IO_OnMouseButtonDown(2, 30, 40); },
  };
  // Recording mode: each commit below writes one record while the builtins' answers are kept for
  // comparison.
  IO_OpenInputFile(true, false, file.c_str());
  std::vector<Answers> recorded;
  for (auto input : script) {
    input();
    IO_StartStep();
    recorded.push_back(answers());
  }
  EXPECT_EQ(IO_GetMouseX(0), 30);
  IO_CloseInputFile();
  IO_Reset();

  // Playback mode: each commit takes the next record, and window messages such as key 90 are not
  // used.
  IO_OpenInputFile(false, true, file.c_str());
  IO_OnKeyDown(90, false);  // window messages do not reach the state
  for (size_t i = 0; i < recorded.size(); ++i) {
    IO_StartStep();
    EXPECT_EQ(answers(), recorded[i]) << "step " << i;
  }
  EXPECT_EQ(IO_GetMouseX(0), 0) << "mouse_x is not replayed";
  // Past the last record the state of that record stays: 66 and button 2 stay down, but pressed
  // does not fire again.
  IO_StartStep();
  EXPECT_EQ(CallReal("keyboard_check", {Real(66)}), 1) << "the last record holds";
  EXPECT_EQ(CallReal("mouse_check_button", {Real(2)}), 1);
  EXPECT_EQ(CallReal("keyboard_check_pressed", {Real(66)}), 0);
  EXPECT_EQ(CallReal("keyboard_check", {Real(90)}), 0);
  IO_CloseInputFile();
}

// A file whose last record is cut short: the records before it play, the
// short one is not used.
TEST_F(VirtualButtonsTest, AShortLastRecordIsNotUsed) {
  ScratchFolder folder;
  const std::string file = (folder.path() / "short.rec").string();
  IO_OpenInputFile(true, false, file.c_str());
  IO_OnKeyDown(65, false);
  IO_StartStep();
  IO_CloseInputFile();
  {
    // 100 zero bytes appended after one full record form the cut-short record.
    std::FILE* f = std::fopen(file.c_str(), "ab");
    const std::vector<uint8_t> partial(100, 0);
    std::fwrite(partial.data(), 1, partial.size(), f);
    std::fclose(f);
  }
  IO_Reset();
  IO_OpenInputFile(false, true, file.c_str());
  IO_StartStep();
  // The second commit meets the short record and keeps the first record's state, so A still reads
  // down.
  IO_StartStep();
  EXPECT_TRUE(IO_KeyDown(65));
  IO_CloseInputFile();
}

}  // namespace
