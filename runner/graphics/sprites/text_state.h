// The text state the text operations share.
#pragma once

#include <cstdint>

class CFontBL;

struct TextState {
  int32_t font = -1;  // -1: the default font
  int32_t halign = 0;
  int32_t valign = 0;
  CFontBL* default_font = nullptr;  // owned
  // The font the last text operation chose.
  CFontBL* font_in_use = nullptr;
};
extern TextState g_TextState;
