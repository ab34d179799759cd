// The graphic group's families of this folder; the group's order is the
// application's (app/builtin_registration.cpp).
#pragma once

// screen_save, screen_save_part, draw_getpixel, draw_getpixel_ext.
void Screen_RegisterFunctions();
// sprite_get_texture ... texture_global_scale.
void Texture_RegisterQueryFunctions();
// surface_create ... surface_copy_part, then draw_surface ...
// draw_surface_tiled_ext.
void Surface_RegisterFunctions();
