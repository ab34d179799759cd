// Virtual buttons: up to 128 rectangles in GUI coordinates that act as a
// key or a mouse button of device 0 while a pointer touches them. They come
// from "options.ini" or the virtual-key builtins, are tested once per step,
// drawn when visible and carried by saved games. A button's handle is its
// index + 1.
#pragma once

#include <cstdint>

class IBuffer;
class IniFile;

constexpr int32_t IO_VIRTUAL_BUTTON_COUNT = 128;
constexpr int16_t IO_VIRTUAL_BUTTON_IN_USE = 0x1;
constexpr int16_t IO_VIRTUAL_BUTTON_VISIBLE = 0x2;
// The first value of the saved-game block.
constexpr int32_t IO_VIRTUAL_BUTTONS_TAG = 852;

struct IO_VirtualButton {
  int16_t flags;  // 0: free
  int16_t index;  // its place in the table
  int32_t x, y;
  int32_t right, bottom;  // x + width, y + height
  int32_t width, height;
  int32_t u, v;  // texture position from the options file; unused
  int32_t key;   // 1..255, or 0
  int32_t button;  // 1..3, for key 0
};

extern IO_VirtualButton g_IOVirtualButtons[IO_VIRTUAL_BUTTON_COUNT];
// The table's record count: 128, or what a loaded game brought (the
// records past it are free then).
extern int32_t g_IOVirtualButtonCount;

// The first free record, or null when none is.
IO_VirtualButton* IO_AllocVirtualButton();
// Frees the record when the index is below the count.
void IO_DeleteVirtualButton(int32_t index);
// Every record free (room end).
void IO_ClearVirtualButtons();
// Section "IO_VIRTUAL_BUTTONS" and one "IO_BUTTON_%d" per button.
void IO_LoadVirtualButtons(IniFile* document);
// The frame copy of the pointer records against the buttons; records 32
// and up never react (the touch mask has 32 bits).
void IO_TestVirtualButtons();
// The saved-game block: s32 852, s32 count, then per record s16 flags,
// s16 index and ten s32. The reader answers false (leaving the table as it
// was) for another tag, a count outside 0..128 or a stream that ends early.
void IO_WriteVirtualButtons(IBuffer* stream);
bool IO_ReadVirtualButtons(IBuffer* stream);

// The texture name "options.ini" gave, or null; nothing uses it.
const char* IO_VirtualButtonTexture();

// 128 free records knowing their indices, no touch remembered, no texture.
void IO_ResetVirtualButtons();
