// SDL key codes as the runner's virtual-key codes (the numbering of the
// keyboard builtins: letters and digits by their upper-case character,
// 0x70 F1, 0x25 left arrow, 0x60 keypad 0 and so on).
#pragma once

#include <cstdint>

// 0 for a key without a virtual-key code.
int32_t WindowKeys_VirtualKey(int32_t sdl_keycode);
