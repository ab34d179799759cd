// The graphics group's registrar: every family in its fixed place, as the
// builtin table's rows must stand.
#include "runner/views/builtins_graphics.h"

#include "runner/drawing/builtins_draw.h"
#include "runner/input/builtins_display.h"
#include "runner/sprites/builtins_sprite_draw.h"
#include "runner/sprites/builtins_text.h"

void Graphics_RegisterFunctions(void (*skeleton_rows)()) {
  Display_RegisterFunctions();
  Window_RegisterControlFunctions();
  Screen_RegisterFunctions();
  DrawState_RegisterColourFunctions();
  Colour_RegisterFunctions();
  Draw_RegisterShapeFunctions();
  Draw_RegisterCircleFunctions();
  Draw_RegisterPrimitiveFunctions();
  Texture_RegisterQueryFunctions();
  Text_RegisterFontFunctions();
  Text_RegisterSizeFunctions();
  Text_RegisterDrawFunctions();
  Draw_RegisterSpriteFunctions();
  Draw_RegisterCornerIdFunction();
  Surface_RegisterFunctions();
  // The skeleton rows live with skeleton drawing, above this folder.
  if (skeleton_rows != nullptr) skeleton_rows();
  Draw_RegisterSkeletonFlagFunctions();
  Draw_RegisterVectorFunctions();
}
