// The graphics builtin group: its registrar (every family in the group's
// order) and the families of this folder.
#pragma once

// display_get_width ... draw_surface_tiled_ext. The group goes on with the
// skeleton rows (from the skeletal sprites' folder, above this one), the
// skeleton blend-mode flags and the vector rows.
void Graphics_RegisterFunctions();

// screen_save, screen_save_part, draw_getpixel, draw_getpixel_ext.
void Screen_RegisterFunctions();
// sprite_get_texture ... texture_global_scale.
void Texture_RegisterQueryFunctions();
// surface_create ... surface_copy_part, then draw_surface ...
// draw_surface_tiled_ext.
void Surface_RegisterFunctions();
