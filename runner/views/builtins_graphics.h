// The graphics builtin group: its registrar (every family in the group's
// order) and the families of this folder.
#pragma once

// The skeleton rows come from the skeletal sprites' folder, above this
// one; without them the group is registered without its skeleton family.
void Graphics_RegisterFunctions(void (*skeleton_rows)() = nullptr);

// screen_save, screen_save_part, draw_getpixel, draw_getpixel_ext.
void Screen_RegisterFunctions();
// sprite_get_texture ... texture_global_scale.
void Texture_RegisterQueryFunctions();
// surface_create ... surface_copy_part, then draw_surface ...
// draw_surface_tiled_ext.
void Surface_RegisterFunctions();
