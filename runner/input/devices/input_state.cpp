// The keyboard and mouse tables, their handlers, the commit and the start
// of step. Key codes outside 0..255 after mapping, devices outside 0..9 and
// buttons outside 1..3 are ignored everywhere.
#include "runner/input/devices/input_state.h"

#include <cstring>
#include <initializer_list>

#include "platform/window/window_display.h"
#include "platform/window/window_input.h"
#include "runner/base/hook_tables.h"
#include "runner/base/memory_manager.h"
#include "runner/base/utf8.h"
#include "runner/input/devices/gamepad_device.h"
#include "runner/input/devices/input_record.h"
#include "runner/input/devices/virtual_buttons.h"

// Record 0 gets its state and position from the left-button handlers at once, and its position
// again at every commit. The frame copy is taken at the start of each step.
IO_PointerRecord g_IOPointers[IO_POINTER_RECORDS];
IO_PointerRecord g_IOPointersFrame[IO_POINTER_RECORDS];
// PollShift reads the two shift keys through this hook at every commit, instead of trusting key
// messages for them.
bool (*g_IOKeyHeld)(int32_t key) = Window_IsKeyHeld;
const Hook kIOKeyHeldHook("g_IOKeyHeld", g_IOKeyHeld, Window_IsKeyHeld,
                          "the window's own key state, which the devices reach directly; "
                          "tests hold keys of their own");

namespace {

// The key tables are read eight keys at a time.
static_assert(IO_KEY_COUNT % 8 == 0);

// There are two sets of these tables. g_pending is written by the window handlers between steps;
// g_current is what scripts read. IO_CommitPending moves pending into current once per step.
struct KeyTables {
  uint8_t down[IO_KEY_COUNT];
  uint8_t pressed[IO_KEY_COUNT];
  uint8_t released[IO_KEY_COUNT];
  int32_t key;
  int32_t last_key;
  int32_t last_char;
  // One more entry than IO_STRING_MAX, so a terminating 0 always fits. It holds UTF-16 units from
  // IO_OnChar, or whole code points from IO_SetKeyboardString.
  int32_t string[IO_STRING_MAX + 1];
};

// Button b is stored at index b - 1, so buttons 1..3 map to indexes 0..2.
struct MouseDevice {
  uint8_t down[3];
  uint8_t pressed[3];
  uint8_t released[3];
  int32_t button;
  int32_t last_button;
  uint8_t wheel_up;
  uint8_t wheel_down;
  int32_t x;
  int32_t y;
};

KeyTables g_current;
// Read from the window at every commit, set to 0,0 when that read fails, and otherwise only
// recorded and replayed.
int32_t g_cursor_screen[2] = {};
// Device 0's position from the last commit or the last imported record, returned by
// IO_GetMousePositionCopy.
int32_t g_mouse_copy[2] = {};
KeyTables g_pending;
// The two strings hold the same entries (past the end too): the commit then
// has no 4 KB to copy.
bool g_strings_same = true;
// Length of g_pending.string: the index where IO_OnChar writes the next character.
int32_t g_string_length = 0;
// The pending key before the latest key-down, so that releasing the newer key can hand
// keyboard_key back to it.
int32_t g_previous_key = 0;
// Starts as the identity, also before IO_Init.
struct KeyMap {
  int32_t entries[IO_KEY_COUNT];
  // A constexpr constructor makes this table constant-initialized, so it needs no dynamic
  // initialization.
  constexpr KeyMap() : entries() {
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k) entries[k] = k;
  }
};
KeyMap g_key_map_table;
int32_t* const g_key_map = g_key_map_table.entries;
// Device 0 is filled by the commit from g_pending_mouse. Devices 1 and up are written directly by
// IO_OnTouch, with no pending copy.
MouseDevice g_mouse[IO_MOUSE_DEVICES];
MouseDevice g_pending_mouse;
// Set by IO_Reset, cleared after the first commit has merged in the values scripts set before it.
bool g_first_commit = true;

// These two shift codes are the keys PollShift reads from the window at each commit.
constexpr int32_t kLeftShift = 160;
constexpr int32_t kRightShift = 161;
constexpr int32_t kTouching = int32_t(0x80000003u);

bool KeyInRange(int32_t key) { return key >= 0 && key < IO_KEY_COUNT; }
bool DeviceInRange(int32_t device) { return device >= 0 && device < IO_MOUSE_DEVICES; }
bool ButtonInRange(int32_t button) { return button >= 1 && button <= 3; }

// The position is left as it is; only buttons and wheel flags are cleared.
void ClearDeviceButtons(MouseDevice& device) {
  device.button = 0;
  device.last_button = 0;
  std::memset(device.down, 0, sizeof device.down);
  std::memset(device.pressed, 0, sizeof device.pressed);
  std::memset(device.released, 0, sizeof device.released);
  device.wheel_up = 0;
  device.wheel_down = 0;
}

// Writes the shared pointer record at once, bypassing the pending tables.
void WritePointer(int32_t state, int32_t x, int32_t y) {
  g_IOPointers[0].state = state;
  g_IOPointers[0].x = x;
  g_IOPointers[0].y = y;
  g_IOPointers[0].reserved1 = 0;
}

// The pending state is rebuilt from whether the window holds the key, compared with the last
// committed state, overriding anything the handlers wrote. Example: left shift is held and
// current.down[160] is 0, so pressed becomes 1. At the next commit down is already 1, so pressed
// becomes 0.
void PollShift(int32_t key) {
  if (g_IOKeyHeld(key)) {
    g_pending.pressed[key] = g_current.down[key] != 1 ? 1 : 0;
    g_pending.down[key] = 1;
    g_pending.released[key] = 0;
  } else {
    g_pending.released[key] = g_current.down[key] != 0 ? 1 : 0;
    g_pending.down[key] = 0;
    g_pending.pressed[key] = 0;
  }
}

// A valid scalar value, else the replacement character.
uint32_t Scalar(uint32_t c) {
  // Lone surrogates (0xD800..0xDFFF) and values above 0x10FFFF become U+FFFD before encoding.
  return (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? 0xFFFD : c;
}

}  // namespace

// IO_Clear keeps the pending mouse position, so the first commit does not move the mouse to 0,0.
void IO_Init() {
  std::memset(g_IOPointersFrame, 0, sizeof g_IOPointersFrame);
  IO_Clear();
  IO_ResetKeyMap();
  IO_ResetVirtualButtons();
}

// Stops the gamepads, closes any record file and resets the virtual buttons.
void IO_Shutdown() {
  Gamepad_Shutdown();
  IO_CloseInputFile();
  IO_ResetVirtualButtons();
}

// Pressed, released and wheel flags last one step and are cleared here before new input lands. The
// down flags persist. The touch devices' flags are cleared here as well.
void IO_StartStep() {
  std::memset(g_current.pressed, 0, sizeof g_current.pressed);
  std::memset(g_current.released, 0, sizeof g_current.released);
  for (MouseDevice& device : g_mouse) {
    std::memset(device.pressed, 0, sizeof device.pressed);
    std::memset(device.released, 0, sizeof device.released);
    device.wheel_up = 0;
    device.wheel_down = 0;
  }
  // During playback the file's record replaces the commit, the gamepad update and the
  // virtual-button test. Window messages still fill the pending tables but are not committed.
  if (IO_PlaybackOn()) {
    IO_PlaybackStep();
  } else {
    IO_CommitPending();
    Gamepad_Update();
    IO_TestVirtualButtons();
  }
  // Runs after this step's input is final, so the file holds exactly what the step saw. It does
  // nothing unless recording is on.
  IO_RecordStep();
}

void IO_CommitPending() {
  MouseDevice& mouse = g_mouse[0];
  // On the first commit only, values set before it are merged in. After that, pending simply
  // replaces current.
  if (g_first_commit) {
    // What scripts set before the first step carries over into it, but
    // without losing what the player did meanwhile: a press or a typed
    // character since start-up wins over the value it would replace.
    auto keep = [](int32_t& pending, int32_t current) {
      if (pending == 0) pending = current;
    };
    keep(g_pending.last_char, g_current.last_char);
    // The string set before the first step is kept only if nothing was typed since start-up, when
    // the pending string's first entry is still 0.
    if (g_pending.string[0] == 0) {
      std::memcpy(g_pending.string, g_current.string, sizeof g_pending.string);
    }
    keep(g_pending.last_key, g_current.last_key);
    keep(g_pending.key, g_current.key);
    // OR-merging keeps a key held, pressed or released in either table.
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k) {
      g_pending.down[k] |= g_current.down[k];
      g_pending.pressed[k] |= g_current.pressed[k];
      g_pending.released[k] |= g_current.released[k];
    }
    keep(g_pending_mouse.last_button, mouse.last_button);
    keep(g_pending_mouse.button, mouse.button);
    for (int32_t b = 0; b < 3; ++b) {
      g_pending_mouse.down[b] |= mouse.down[b];
      g_pending_mouse.pressed[b] |= mouse.pressed[b];
      g_pending_mouse.released[b] |= mouse.released[b];
    }
    g_pending_mouse.wheel_up |= mouse.wheel_up;
    g_pending_mouse.wheel_down |= mouse.wheel_down;
    // The string taken over sets the length the character handler goes on
    // from, or characters would land past its end.
    g_string_length = 0;
    while (g_string_length < IO_STRING_MAX && g_pending.string[g_string_length] != 0) {
      ++g_string_length;
    }
    g_first_commit = false;
  }
  // The screen cursor position; 0,0 if the window cannot give it.
  if (!Window_GetCursorPosition(&g_cursor_screen[0], &g_cursor_screen[1])) {
    g_cursor_screen[0] = g_cursor_screen[1] = 0;
  }
  // The pending position becomes device 0's committed position, its copy and record 0's position.
  mouse.x = g_pending_mouse.x;
  mouse.y = g_pending_mouse.y;
  g_mouse_copy[0] = mouse.x;
  g_mouse_copy[1] = mouse.y;
  g_IOPointers[0].x = mouse.x;
  g_IOPointers[0].y = mouse.y;
  g_IOPointers[0].reserved1 = 0;

  // Runs before the tables are copied into g_current, so the polled shift state is what gets
  // committed.
  PollShift(kLeftShift);
  PollShift(kRightShift);

  g_current.last_char = g_pending.last_char;
  // Copies the string only when a handler or setter changed it since the last commit.
  if (!g_strings_same) std::memcpy(g_current.string, g_pending.string, sizeof g_current.string);
  g_strings_same = true;
  g_current.last_key = g_pending.last_key;
  g_current.key = g_pending.key;
  // down is copied whole. pressed and released are only ever set here, never cleared, because
  // IO_StartStep cleared them before the commit.
  std::memcpy(g_current.down, g_pending.down, sizeof g_current.down);
  // Eight keys at a time: a step mostly has no press or release pending.
  for (int32_t k = 0; k < IO_KEY_COUNT; k += 8) {
    uint64_t pressed, released;
    std::memcpy(&pressed, g_pending.pressed + k, 8);
    std::memcpy(&released, g_pending.released + k, 8);
    if ((pressed | released) == 0) continue;
    for (int32_t j = k; j < k + 8; ++j) {
      if (g_pending.pressed[j] != 0) g_current.pressed[j] = 1;
      if (g_pending.released[j] != 0) g_current.released[j] = 1;
    }
  }
  mouse.last_button = g_pending_mouse.last_button;
  mouse.button = g_pending_mouse.button;
  std::memcpy(mouse.down, g_pending_mouse.down, sizeof mouse.down);
  mouse.wheel_up = g_pending_mouse.wheel_up;
  mouse.wheel_down = g_pending_mouse.wheel_down;
  for (int32_t b = 0; b < 3; ++b) {
    if (g_pending_mouse.pressed[b] != 0) mouse.pressed[b] = 1;
    if (g_pending_mouse.released[b] != 0) mouse.released[b] = 1;
  }

  // Once committed, the pending one-step flags are cleared so each press or release is seen in one
  // step only. down, key, last_key and the string carry over.
  std::memset(g_pending.pressed, 0, sizeof g_pending.pressed);
  std::memset(g_pending.released, 0, sizeof g_pending.released);
  std::memset(g_pending_mouse.pressed, 0, sizeof g_pending_mouse.pressed);
  std::memset(g_pending_mouse.released, 0, sizeof g_pending_mouse.released);
  g_pending_mouse.wheel_up = 0;
  g_pending_mouse.wheel_down = 0;
}

// The key is mapped first, and the range check applies to the mapped code. A repeat, or a key
// already down, sets down but not pressed.
void IO_OnKeyDown(int32_t key, bool repeat) {
  key = IO_MapKey(key);
  if (!KeyInRange(key)) return;
  g_previous_key = g_pending.key;
  g_pending.key = key;
  g_pending.last_key = key;
  if (g_pending.down[key] != 1 && !repeat) g_pending.pressed[key] = 1;
  g_pending.down[key] = 1;
}

void IO_OnKeyUp(int32_t key) {
  key = IO_MapKey(key);
  if (!KeyInRange(key)) return;
  if (key == g_pending.key) {
    // Only one earlier key is remembered: it takes over when still held.
    const bool previous_held = KeyInRange(g_previous_key) && g_pending.down[g_previous_key] == 1;
    g_pending.key = previous_held && g_previous_key != key ? g_previous_key : 0;
  }
  g_pending.down[key] = 0;
  // Released is set even for a key that was not down.
  g_pending.released[key] = 1;
}

// last_char takes every code, control codes included. When the length reaches IO_STRING_MAX - 1,
// the string restarts with its last entry as entry 0 and length 1. Backspace (8) removes one unit.
// Codes below 32 are otherwise not stored.
void IO_OnChar(uint32_t code) {
  g_pending.last_char = int32_t(code);
  g_strings_same = false;
  if (g_string_length >= IO_STRING_MAX - 1) {
    g_pending.string[0] = g_pending.string[g_string_length - 1];
    g_string_length = 1;
  }
  if (code == 8) {
    if (g_string_length > 0) --g_string_length;
  } else if (code >= 32) {
    g_pending.string[g_string_length++] = int32_t(code);
  }
  g_pending.string[g_string_length] = 0;
}

// Positions are kept to 16 bits: 70000 becomes 4464, and 40000 becomes -25536.
void IO_OnMouseMove(int32_t x, int32_t y) {
  g_pending_mouse.x = int16_t(x);
  g_pending_mouse.y = int16_t(y);
}

// pressed is set only when the button was up, so a second down message does not press again. For
// the left button, the pointer record takes this message's coordinates.
void IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y) {
  if (!ButtonInRange(button)) return;
  g_pending_mouse.last_button = button;
  g_pending_mouse.button = button;
  const int32_t b = button - 1;
  if (g_pending_mouse.down[b] == 0) g_pending_mouse.pressed[b] = 1;
  g_pending_mouse.down[b] = 1;
  if (button == 1) WritePointer(kTouching, x, y);
}

// button becomes 0 whichever button goes up. The pending press is cleared, so a press and release
// between two commits commit only the release.
void IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y) {
  if (!ButtonInRange(button)) return;
  g_pending_mouse.button = 0;
  const int32_t b = button - 1;
  g_pending_mouse.down[b] = 0;
  g_pending_mouse.pressed[b] = 0;
  g_pending_mouse.released[b] = 1;
  if (button == 1) WritePointer(0, x, y);
}

// Device 0 is excluded: it is the mouse, and its state goes through the pending tables. Touch
// devices write committed state and position directly.
void IO_OnTouch(int32_t device, bool down, int32_t x, int32_t y) {
  if (device < 1 || device >= IO_MOUSE_DEVICES) return;
  MouseDevice& d = g_mouse[device];
  if (down && d.down[0] == 0) d.pressed[0] = 1;
  if (!down && d.down[0] != 0) d.released[0] = 1;
  d.down[0] = down ? 1 : 0;
  d.x = x;
  d.y = y;
}

void IO_OnWheelUp() { g_pending_mouse.wheel_up = 1; }
void IO_OnWheelDown() { g_pending_mouse.wheel_down = 1; }

// Empties both strings and clears the keyboard and device 0's committed and pending buttons. The
// pending position is kept. Touch devices are not touched.
void IO_Clear() {
  g_current.string[0] = 0;
  g_pending.string[0] = 0;
  g_string_length = 0;
  IO_ClearKeyboard();
  ClearDeviceButtons(g_mouse[0]);
  const int32_t x = g_pending_mouse.x;
  const int32_t y = g_pending_mouse.y;
  ClearDeviceButtons(g_pending_mouse);
  g_pending_mouse.x = x;
  g_pending_mouse.y = y;
}

// Both tables are cleared, so the next commit cannot restore a cleared key. The strings are left
// as they are.
void IO_ClearKeyboard() {
  for (KeyTables* tables : {&g_current, &g_pending}) {
    tables->key = 0;
    tables->last_key = 0;
    tables->last_char = 0;
    std::memset(tables->down, 0, sizeof tables->down);
    std::memset(tables->pressed, 0, sizeof tables->pressed);
    std::memset(tables->released, 0, sizeof tables->released);
  }
}

// The key is a table index here and is not passed through the key map.
void IO_ClearKey(int32_t key) {
  if (!KeyInRange(key)) return;
  for (KeyTables* tables : {&g_current, &g_pending}) {
    tables->down[key] = 0;
    tables->pressed[key] = 0;
    tables->released[key] = 0;
  }
}

// Only device 0 has pending state to clear. Positions are kept.
void IO_ClearMouseDevice(int32_t device) {
  if (!DeviceInRange(device)) return;
  ClearDeviceButtons(g_mouse[device]);
  if (device == 0) {
    g_pending_mouse.button = 0;
    g_pending_mouse.last_button = 0;
    std::memset(g_pending_mouse.down, 0, sizeof g_pending_mouse.down);
    std::memset(g_pending_mouse.pressed, 0, sizeof g_pending_mouse.pressed);
    std::memset(g_pending_mouse.released, 0, sizeof g_pending_mouse.released);
    g_pending_mouse.wheel_up = 0;
    g_pending_mouse.wheel_down = 0;
  }
}

void IO_ClearMouseButton(int32_t button, int32_t device) {
  if (!ButtonInRange(button) || !DeviceInRange(device)) return;
  const int32_t b = button - 1;
  MouseDevice* devices[2] = {&g_mouse[device], device == 0 ? &g_pending_mouse : nullptr};
  for (MouseDevice* d : devices) {
    if (d == nullptr) continue;
    d->down[b] = 0;
    d->pressed[b] = 0;
    d->released[b] = 0;
  }
}

bool IO_KeyDown(int32_t key) { return KeyInRange(key) && g_current.down[key] != 0; }
bool IO_KeyPressed(int32_t key) { return KeyInRange(key) && g_current.pressed[key] != 0; }
bool IO_KeyReleased(int32_t key) { return KeyInRange(key) && g_current.released[key] != 0; }

// Returns the first key from `from` upward that is down, pressed or released, or IO_KEY_COUNT when
// there is none. Callers continue from the result plus one. Groups are tested only at multiples of
// 8: from 3, keys 3..7 are tested singly, then 8..15 at once.
int32_t IO_NextActiveKey(int32_t from) {
  // Eight keys at a time: a step mostly has no key in any of the three.
  int32_t k = from < 0 ? 0 : from;
  while (k < IO_KEY_COUNT) {
    if ((k & 7) == 0) {
      uint64_t down, pressed, released;
      std::memcpy(&down, g_current.down + k, 8);
      std::memcpy(&pressed, g_current.pressed + k, 8);
      std::memcpy(&released, g_current.released + k, 8);
      if ((down | pressed | released) == 0) {
        k += 8;
        continue;
      }
    }
    if ((g_current.down[k] | g_current.pressed[k] | g_current.released[k]) != 0) return k;
    ++k;
  }
  return IO_KEY_COUNT;
}

// Codes outside the table pass through unmapped and are then rejected by the handlers. Mapping an
// entry to an out-of-range value, such as -1, makes the handlers ignore that key.
int32_t IO_MapKey(int32_t key) { return KeyInRange(key) ? g_key_map[key] : key; }

void IO_SetKeyMap(int32_t key, int32_t value) {
  if (KeyInRange(key)) g_key_map[key] = value;
}

void IO_ResetKeyMap() {
  for (int32_t k = 0; k < IO_KEY_COUNT; ++k) g_key_map[k] = k;
}

int32_t IO_GetKeyboardKey() { return g_current.key; }

// Only in-range keys are accepted, and only the committed value changes, so the next commit
// replaces it with the pending key.
void IO_SetKeyboardKey(int32_t value) {
  if (KeyInRange(value)) g_current.key = value;
}

int32_t IO_GetKeyboardLastKey() { return g_current.last_key; }

// Set in both tables so it survives the commit. The pending key is cleared, so keyboard_key reads
// 0 after the next commit unless a key goes down first.
void IO_SetKeyboardLastKey(int32_t value) {
  g_current.last_key = value;
  g_pending.last_key = value;
  g_pending.key = 0;
}

int32_t IO_GetKeyboardLastChar() { return g_current.last_char; }

// The byte is sign-extended: 0xE9 is stored as -23. This is why IO_ImportRecord accepts values
// down to -128.
void IO_SetKeyboardLastChar(int8_t byte) {
  g_current.last_char = byte;
  g_pending.last_char = byte;
}

// Each entry encodes to at most 4 bytes, plus 1 for the terminator. The buffer comes from MM_Alloc
// and passes to the caller.
char* IO_GetKeyboardString() {
  char* text = static_cast<char*>(MM_Alloc(4 * IO_STRING_MAX + 1));
  char* out = text;
  const int32_t* at = g_current.string;
  while (*at != 0) {
    uint32_t c = uint32_t(*at++);
    // Characters beyond the basic plane arrive as two UTF-16 units. They
    // are joined into one code point on purpose: encoding each unit on its
    // own, as a unit-by-unit reading would, gives invalid UTF-8 that every
    // string builtin then has to cope with.
    if (c >= 0xD800 && c <= 0xDBFF && uint32_t(*at) >= 0xDC00 && uint32_t(*at) <= 0xDFFF) {
      // Example: 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(*at++) - 0xDC00);
    }
    UTF8_EncodeChar(&out, Scalar(c));
  }
  *out = '\0';
  return text;
}

// Stores whole code points, up to IO_STRING_MAX of them, stopping at a decoded 0. A null text
// gives an empty string. Both tables get the same string, so the next commit has nothing to copy.
void IO_SetKeyboardString(const char* text) {
  int32_t length = 0;
  if (text != nullptr) {
    while (length < IO_STRING_MAX) {
      const uint32_t c = UTF8_DecodeChar(&text);
      if (c == 0) break;
      g_current.string[length++] = int32_t(c);
    }
  }
  g_current.string[length] = 0;
  g_string_length = length;
  std::memcpy(g_pending.string, g_current.string, sizeof g_pending.string);
  g_strings_same = true;
}

int32_t IO_GetMouseButton(int32_t device) {
  return DeviceInRange(device) ? g_mouse[device].button : 0;
}

// Only 1..3 are accepted, so 0 cannot be set here. For device 0, the next commit replaces the
// value with the pending one.
void IO_SetMouseButton(int32_t value, int32_t device) {
  if (DeviceInRange(device) && ButtonInRange(value)) g_mouse[device].button = value;
}

int32_t IO_GetMouseLastButton(int32_t device) {
  return DeviceInRange(device) ? g_mouse[device].last_button : 0;
}

void IO_SetMouseLastButton(int32_t value, int32_t device) {
  if (DeviceInRange(device) && ButtonInRange(value)) g_mouse[device].last_button = value;
}

bool IO_MouseButtonDown(int32_t button, int32_t device) {
  return ButtonInRange(button) && DeviceInRange(device) && g_mouse[device].down[button - 1] != 0;
}

bool IO_MouseButtonPressed(int32_t button, int32_t device) {
  return ButtonInRange(button) && DeviceInRange(device) &&
         g_mouse[device].pressed[button - 1] != 0;
}

bool IO_MouseButtonReleased(int32_t button, int32_t device) {
  return ButtonInRange(button) && DeviceInRange(device) &&
         g_mouse[device].released[button - 1] != 0;
}

bool IO_MouseWheelUp(int32_t device) {
  return DeviceInRange(device) && g_mouse[device].wheel_up != 0;
}

bool IO_MouseWheelDown(int32_t device) {
  return DeviceInRange(device) && g_mouse[device].wheel_down != 0;
}

int32_t IO_GetMouseX(int32_t device) { return DeviceInRange(device) ? g_mouse[device].x : 0; }
int32_t IO_GetMouseY(int32_t device) { return DeviceInRange(device) ? g_mouse[device].y : 0; }
// The raw position is the same committed position as IO_GetMouseX and IO_GetMouseY.
int32_t IO_GetMouseRawX(int32_t device) { return IO_GetMouseX(device); }
int32_t IO_GetMouseRawY(int32_t device) { return IO_GetMouseY(device); }

namespace {

// Little-endian fields in record order.
class RecordWriter {
 public:
  explicit RecordWriter(uint8_t* out) : at_(out) {}
  // Low byte first: 0x01020304 is written as 04 03 02 01.
  void I32(int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int32_t k = 0; k < 4; ++k) *at_++ = uint8_t(u >> (8 * k));
  }
  void Byte(uint8_t v) { *at_++ = v; }

 private:
  uint8_t* at_;
};

class RecordReader {
 public:
  explicit RecordReader(const uint8_t* in) : at_(in) {}
  int32_t I32() {
    uint32_t u = 0;
    for (int32_t k = 0; k < 4; ++k) u |= uint32_t(*at_++) << (8 * k);
    return int32_t(u);
  }
  // Any nonzero byte reads as 1, so imported flags are always 0 or 1.
  uint8_t Flag() { return *at_++ != 0 ? 1 : 0; }

 private:
  const uint8_t* at_;
};

int32_t KeyOrZero(int32_t key) { return KeyInRange(key) ? key : 0; }
// Unlike ButtonInRange, 0 is accepted here and means no button.
int32_t ButtonOrZero(int32_t button) { return button >= 0 && button <= 3 ? button : 0; }

}  // namespace

// The field order here and in IO_ImportRecord must match, and it defines the file format. Released
// comes before pressed in each group. The writer emits 4*IO_STRING_MAX + 3*IO_KEY_COUNT +
// 19*IO_MOUSE_DEVICES + 32 bytes.
void IO_ExportRecord(uint8_t out[IO_RECORD_SIZE]) {
  RecordWriter w(out);
  w.I32(g_current.last_char);
  for (int32_t c : g_current.string) w.I32(c);
  w.I32(g_current.last_key);
  w.I32(g_current.key);
  for (uint8_t b : g_current.down) w.Byte(b);
  for (uint8_t b : g_current.released) w.Byte(b);
  for (uint8_t b : g_current.pressed) w.Byte(b);
  for (const MouseDevice& d : g_mouse) w.I32(d.last_button);
  for (const MouseDevice& d : g_mouse) w.I32(d.button);
  for (const MouseDevice& d : g_mouse) {
    for (uint8_t b : d.down) w.Byte(b);
  }
  for (const MouseDevice& d : g_mouse) {
    for (uint8_t b : d.released) w.Byte(b);
  }
  for (const MouseDevice& d : g_mouse) {
    for (uint8_t b : d.pressed) w.Byte(b);
  }
  for (const MouseDevice& d : g_mouse) w.Byte(d.wheel_up);
  for (const MouseDevice& d : g_mouse) w.Byte(d.wheel_down);
  w.I32(g_cursor_screen[0]);
  w.I32(g_cursor_screen[1]);
  w.I32(g_mouse_copy[0]);
  w.I32(g_mouse_copy[1]);
}

// Writes the committed tables directly and leaves the pending ones alone. Values are sanitized:
// keys and buttons out of range become 0, and flags become 0 or 1.
void IO_ImportRecord(const uint8_t in[IO_RECORD_SIZE]) {
  RecordReader r(in);
  const int32_t last_char = r.I32();
  // A UTF-16 unit as received, or a byte a script set (sign-extended).
  g_current.last_char = last_char >= -128 && last_char <= 0xFFFF ? last_char : 0;
  bool ended = false;
  for (int32_t& c : g_current.string) {
    const int32_t value = r.I32();
    // The first entry that is 0 or less, or above 0x10FFFF, ends the string, and every later entry
    // becomes 0. Example: 65, -5, 66 gives the string 65 only.
    if (value <= 0 || value > 0x10FFFF) ended = true;
    c = ended ? 0 : value;
  }
  g_current.string[IO_STRING_MAX] = 0;
  // Marked as differing, so a later live commit copies the pending string over the imported one.
  g_strings_same = false;
  g_string_length = 0;
  while (g_string_length < IO_STRING_MAX && g_current.string[g_string_length] != 0) {
    ++g_string_length;
  }
  g_current.last_key = KeyOrZero(r.I32());
  g_current.key = KeyOrZero(r.I32());
  for (uint8_t& b : g_current.down) b = r.Flag();
  for (uint8_t& b : g_current.released) b = r.Flag();
  for (uint8_t& b : g_current.pressed) b = r.Flag();
  for (MouseDevice& d : g_mouse) d.last_button = ButtonOrZero(r.I32());
  for (MouseDevice& d : g_mouse) d.button = ButtonOrZero(r.I32());
  for (MouseDevice& d : g_mouse) {
    for (uint8_t& b : d.down) b = r.Flag();
  }
  for (MouseDevice& d : g_mouse) {
    for (uint8_t& b : d.released) b = r.Flag();
  }
  for (MouseDevice& d : g_mouse) {
    for (uint8_t& b : d.pressed) b = r.Flag();
  }
  for (MouseDevice& d : g_mouse) d.wheel_up = r.Flag();
  for (MouseDevice& d : g_mouse) d.wheel_down = r.Flag();
  g_cursor_screen[0] = r.I32();
  g_cursor_screen[1] = r.I32();
  g_mouse_copy[0] = r.I32();
  g_mouse_copy[1] = r.I32();
}

void IO_GetMousePositionCopy(int32_t* x, int32_t* y) {
  *x = g_mouse_copy[0];
  *y = g_mouse_copy[1];
}

// Only sets flags in the committed tables, after the commit, and never clears any. Touched and
// flipped marks a press; touched alone marks down; flipped alone marks a release.
void IO_MarkVirtualKey(int32_t key, bool touched, bool flipped) {
  if (!KeyInRange(key)) return;
  if (touched && flipped) g_current.pressed[key] = 1;
  if (touched && !flipped) g_current.down[key] = 1;
  if (flipped && !touched) g_current.released[key] = 1;
}

void IO_MarkVirtualMouseButton(int32_t button, bool touched, bool flipped) {
  if (!ButtonInRange(button)) return;
  MouseDevice& d = g_mouse[0];
  const int32_t b = button - 1;
  if (touched && flipped) d.pressed[b] = 1;
  if (touched && !flipped) d.down[b] = 1;
  if (flipped && !touched) d.released[b] = 1;
}

// Everything returns to its start state: both tables zeroed, the key-held hook and the key map
// back to their defaults, the first-commit merge armed again, and any record file closed.
void IO_Reset() {
  std::memset(&g_current, 0, sizeof g_current);
  std::memset(&g_pending, 0, sizeof g_pending);
  std::memset(g_mouse, 0, sizeof g_mouse);
  std::memset(&g_pending_mouse, 0, sizeof g_pending_mouse);
  std::memset(g_IOPointers, 0, sizeof g_IOPointers);
  std::memset(g_IOPointersFrame, 0, sizeof g_IOPointersFrame);
  g_strings_same = true;
  g_string_length = 0;
  g_previous_key = 0;
  g_first_commit = true;
  g_cursor_screen[0] = g_cursor_screen[1] = 0;
  g_mouse_copy[0] = g_mouse_copy[1] = 0;
  g_IOKeyHeld = Window_IsKeyHeld;
  IO_ResetKeyMap();
  IO_ResetVirtualButtons();
  IO_CloseInputFile();
}
