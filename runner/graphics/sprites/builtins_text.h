// The text families of the graphics builtin group, kept with the fonts they
// draw with; the group's registrar calls them in their places.
#pragma once

// draw_set_font ... draw_get_valign.
void Text_RegisterFontFunctions();
// string_width ... string_height_ext.
void Text_RegisterSizeFunctions();
// draw_text ... draw_text_ext_transformed_colour.
void Text_RegisterDrawFunctions();
