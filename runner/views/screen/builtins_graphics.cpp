// The graphics group's rows up to the surfaces: every family of the layers
// below the skeletal sprites in its fixed place, as the builtin table's rows
// must stand. The app registers the skeleton rows and the rest of the group
// after these.
#include "runner/views/screen/builtins_graphics.h"

#include "runner/graphics/drawing/builtins_draw.h"
#include "runner/graphics/sprites/builtins_sprite_draw.h"
#include "runner/graphics/sprites/builtins_text.h"
#include "runner/input/devices/builtins_display.h"

void Graphics_RegisterFunctions() {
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
}
