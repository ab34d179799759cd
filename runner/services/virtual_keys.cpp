/*
 * Keeps a fixed table of virtual button records, each free while its in-use flag is clear.
 * Allocation hands back the first free record with its index set, deletion clears every flag of
 * one record, and reset zeroes the whole table.
 */
#include "runner/services/virtual_keys.h"

#include <cstring>

IO_VirtualButton g_IOVirtualButtons[IO_VIRTUAL_BUTTON_COUNT];

IO_VirtualButton* IO_AllocVirtualButton() {
  for (int32_t i = 0; i < IO_VIRTUAL_BUTTON_COUNT; ++i) {
    IO_VirtualButton& button = g_IOVirtualButtons[i];
    if ((button.flags & IO_VIRTUAL_BUTTON_IN_USE) != 0) continue;
    // The index is the handle's source: kept right even before a reset ran.
    button.index = int16_t(i);
    return &button;
  }
  return nullptr;
}

void IO_DeleteVirtualButton(int32_t index) {
  if (index >= 0 && index < IO_VIRTUAL_BUTTON_COUNT) g_IOVirtualButtons[index].flags = 0;
}

void IO_ResetVirtualButtons() {
  std::memset(g_IOVirtualButtons, 0, sizeof g_IOVirtualButtons);
  // The memset also zeroed each index, so every index is written back afterwards.
  for (int32_t i = 0; i < IO_VIRTUAL_BUTTON_COUNT; ++i) g_IOVirtualButtons[i].index = int16_t(i);
}
