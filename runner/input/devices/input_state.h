// The keyboard and mouse state the game reads. Window events fill a
// pending copy between frames; the start of each frame step commits it into
// the current copy, so a whole step sees one snapshot and "pressed" and
// "released" mean since the previous step.
#pragma once

#include <cstdint>

constexpr int32_t IO_KEY_COUNT = 256;
constexpr int32_t IO_MOUSE_DEVICES = 10;
constexpr int32_t IO_STRING_MAX = 1024;
constexpr int32_t IO_POINTER_RECORDS = 128;

struct IO_PointerRecord {
  int32_t state;  // negative: touching
  int32_t x;
  int32_t y;
  int32_t reserved0;
  int32_t reserved1;
};
static_assert(sizeof(IO_PointerRecord) == 20);

// The live records (record 0 follows the left button) and the frame copy
// the main loop takes before each frame step.
extern IO_PointerRecord g_IOPointers[IO_POINTER_RECORDS];
extern IO_PointerRecord g_IOPointersFrame[IO_POINTER_RECORDS];

// How the commit polls the Shift keys (160, 161): true while held. The
// window layer's poll by default.
extern bool (*g_IOKeyHeld)(int32_t key);

void IO_Init();
// At shutdown: the pads stop, the input record or playback file closes and
// the virtual buttons go.
void IO_Shutdown();
// Clears the step's pressed and released bytes; then, in playback, reads
// one input record and nothing else, otherwise commits, polls the gamepads
// and tests the virtual buttons; then, when recording, writes one record.
void IO_StartStep();
void IO_CommitPending();

// Handlers of the window procedure's messages.
void IO_OnKeyDown(int32_t key, bool repeat);
void IO_OnKeyUp(int32_t key);
void IO_OnChar(uint32_t code);
void IO_OnMouseMove(int32_t x, int32_t y);
void IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y);
// A finger on a touch screen as device 1..9: button 1 and the position,
// straight into the current tables (device 0 comes through the handlers
// above; this platform's window feeds no other).
void IO_OnTouch(int32_t device, bool down, int32_t x, int32_t y);
void IO_OnWheelUp();
void IO_OnWheelDown();

void IO_Clear();
void IO_ClearKeyboard();
void IO_ClearKey(int32_t key);
void IO_ClearMouseDevice(int32_t device);
void IO_ClearMouseButton(int32_t button, int32_t device);

// The current state; any argument is accepted, out of range reads 0.
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
// The first key from `from` on that is down, pressed or released this step;
// IO_KEY_COUNT when none is.
int32_t IO_NextActiveKey(int32_t from);
int32_t IO_MapKey(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t value);
void IO_ResetKeyMap();
int32_t IO_GetKeyboardKey();
void IO_SetKeyboardKey(int32_t value);
int32_t IO_GetKeyboardLastKey();
void IO_SetKeyboardLastKey(int32_t value);
int32_t IO_GetKeyboardLastChar();
void IO_SetKeyboardLastChar(int8_t byte);
// Valid UTF-8 (surrogate pairs joined); the caller frees it with MM_Free.
char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* text);
int32_t IO_GetMouseButton(int32_t device);
void IO_SetMouseButton(int32_t value, int32_t device);
int32_t IO_GetMouseLastButton(int32_t device);
void IO_SetMouseLastButton(int32_t value, int32_t device);
bool IO_MouseButtonDown(int32_t button, int32_t device);
bool IO_MouseButtonPressed(int32_t button, int32_t device);
bool IO_MouseButtonReleased(int32_t button, int32_t device);
bool IO_MouseWheelUp(int32_t device);
bool IO_MouseWheelDown(int32_t device);
// Device's committed position in window pixels; 0 for another device.
int32_t IO_GetMouseX(int32_t device);
int32_t IO_GetMouseY(int32_t device);
// The raw window position of device 0..9 (what a finger on it reports);
// 0 for another device.
int32_t IO_GetMouseRawX(int32_t device);
int32_t IO_GetMouseRawY(int32_t device);

// One input record: the committed keyboard and mouse-button state, in the
// byte layout of the record file (little-endian).
constexpr int32_t IO_RECORD_SIZE = 5086;
void IO_ExportRecord(uint8_t out[IO_RECORD_SIZE]);
// Values that index tables or become text are bounded: keys outside 0..255
// and buttons outside 0..3 read 0, bytes read 0 or 1, string entries that
// are no character end the string.
void IO_ImportRecord(const uint8_t in[IO_RECORD_SIZE]);
// The pointer position the last commit took, kept for records and the
// debug overlay.
void IO_GetMousePositionCopy(int32_t* x, int32_t* y);

// What a virtual button does to the current tables: only ever sets bytes,
// pressed when touched and flipped, down when touched and not flipped,
// released when flipped and not touched. Keys outside 0..255 and buttons
// outside 1..3 do nothing.
void IO_MarkVirtualKey(int32_t key, bool touched, bool flipped);
void IO_MarkVirtualMouseButton(int32_t button, bool touched, bool flipped);

// Everything back to the start state, the key map the identity.
void IO_Reset();
