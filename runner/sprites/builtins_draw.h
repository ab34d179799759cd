// The drawing families of the graphics builtin group that draw sprites and
// text, kept with the sprites they draw (runner/drawing/builtins_draw.h has
// the others); the group's registrar calls them in their places.
#pragma once

// draw_set_font ... draw_get_valign.
void Text_RegisterFontFunctions();
// string_width ... string_height_ext.
void Text_RegisterSizeFunctions();
// draw_text ... draw_text_ext_transformed_colour.
void Text_RegisterDrawFunctions();
// draw_self ... draw_sprite_tiled_ext.
void Draw_RegisterSpriteFunctions();
