// The table of 128 on-screen virtual buttons that scripts add, show, hide
// and delete; a button's handle is its index + 1.
#pragma once

#include <cstdint>

constexpr int32_t IO_VIRTUAL_BUTTON_COUNT = 128;
constexpr int16_t IO_VIRTUAL_BUTTON_IN_USE = 0x1;
constexpr int16_t IO_VIRTUAL_BUTTON_VISIBLE = 0x2;

struct IO_VirtualButton {
  int16_t flags;
  int16_t index;  // its place in the table
  int32_t x, y;
  int32_t right, bottom;  // x + width, y + height
  int32_t width, height;
  int32_t u, v;  // texture position; 0 for script buttons
  int32_t key;
  int32_t mouse_button;
};

extern IO_VirtualButton g_IOVirtualButtons[IO_VIRTUAL_BUTTON_COUNT];

// The first record not in use, or null when all 128 are.
IO_VirtualButton* IO_AllocVirtualButton();
// Frees the record when the index lies within the table.
void IO_DeleteVirtualButton(int32_t index);
// Every record free, each knowing its index.
void IO_ResetVirtualButtons();
