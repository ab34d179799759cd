// The drawing families of the graphics builtin group, each registering its
// rows in its place of the group's order (the group's registrar calls them);
// those that draw sprites and text are in runner/graphics/sprites/builtins_sprite_draw.h
// and runner/graphics/sprites/builtins_text.h.
#pragma once

// draw_set_colour, draw_get_colour, draw_set_alpha, draw_get_alpha.
void DrawState_RegisterColourFunctions();
// make_colour_rgb ... merge_colour.
void Colour_RegisterFunctions();
// draw_clear ... draw_path, then the coloured shapes.
void Draw_RegisterShapeFunctions();
void Draw_RegisterCircleFunctions();
// draw_primitive_begin ... draw_primitive_end.
void Draw_RegisterPrimitiveFunctions();
void Draw_RegisterCornerIdFunction();
// draw_enable_skeleton_blendmodes, draw_get_enable_skeleton_blendmodes.
void Draw_RegisterSkeletonFlagFunctions();
// draw_enable_swf_aa, draw_set_swf_aa_level, draw_get_swf_aa_level.
void Draw_RegisterVectorFunctions();
