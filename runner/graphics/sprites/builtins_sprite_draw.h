// The sprite-drawing family of the graphics builtin group, kept with the
// sprites it draws; the group's registrar calls it in its place.
#pragma once

// draw_self ... draw_sprite_tiled_ext.
void Draw_RegisterSpriteFunctions();
