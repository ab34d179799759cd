// The draw-state and colour builtins: draw colour and alpha, circle
// precision, the corner-id switch, the vector and skeleton drawing flags,
// and making and taking apart colours.
#include "runner/graphics/drawing/builtins_draw.h"

#include <algorithm>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/graphics/drawing/colour.h"
#include "runner/graphics/drawing/draw_state.h"

namespace {

// Every numeric result in these builtins is returned as a real.
void Real(RValue& result, double x) { RValue_SetReal(&result, x); }

void F_DrawSetColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The argument is read as a 32-bit integer and reinterpreted as unsigned, so a negative number
  // keeps its bit pattern.
  Draw_SetColour(uint32_t(Arg_GetInt32(args, 0)));
}
void F_DrawGetColour(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Only the low 24 bits are returned, so bits above the colour never show. A stored 0xFF0000FF
  // reads as 255.
  Real(result, Draw_GetColour() & 0xFFFFFF);
}
void F_DrawSetAlpha(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The alpha is passed on as a float, and any range limit belongs to Draw_SetAlpha.
  Draw_SetAlpha(Arg_GetFloat(args, 0));
}
void F_DrawGetAlpha(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Real(result, Draw_GetAlpha());
}

void F_DrawSetCirclePrecision(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The precision is passed as given, and any range limit belongs to Draw_SetCirclePrecision.
  Draw_SetCirclePrecision(Arg_GetInt32(args, 0));
}
void F_DrawGetCirclePrecision(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Real(result, Draw_GetCirclePrecision());
}

void F_ShaderEnableCornerId(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Like the other setters here, this leaves result as the caller passed it.
  g_DrawState.corner_id = Arg_GetBool(args, 0);
}

void F_DrawEnableSkeletonBlendmodes(RValue& result, CInstance*, CInstance*, int32_t,
                                    RValue* args) {
  g_DrawState.skeleton_blend_modes = Arg_GetBool(args, 0);
  // Unlike the other setters, this one returns -1 instead of leaving the result alone.
  Real(result, -1.0);
}
void F_DrawGetEnableSkeletonBlendmodes(RValue& result, CInstance*, CInstance*, int32_t,
                                       RValue*) {
  // The flag reads back as 1 or 0, not as a bool value.
  Real(result, g_DrawState.skeleton_blend_modes ? 1.0 : 0.0);
}

void F_DrawEnableSwfAa(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The flag is stored as a bool, so any nonzero argument turns antialiasing on.
  g_DrawState.vector_antialias = Arg_GetBool(args, 0);
}
void F_DrawSetSwfAaLevel(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // NaN stays out: it would pass both bounds of the clamp.
  const float level = Arg_GetFloat(args, 0);
  // Levels above 1 become 1, and levels at or below 0 become 0. For example, 1.5 gives 1 and -0.2
  // gives 0.
  g_DrawState.vector_antialias_level = level > 0.0f ? std::min(level, 1.0f) : 0.0f;
}
void F_DrawGetSwfAaLevel(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Returns the level as clamped by the setter.
  Real(result, g_DrawState.vector_antialias_level);
}

void F_MakeColourRgb(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Components are not masked: (300, 0, 0) gives 300.
  const int64_t red = Arg_GetInt32(args, 0);
  const int64_t green = Arg_GetInt32(args, 1);
  const int64_t blue = Arg_GetInt32(args, 2);
  // The components are widened to 64 bits so the sum cannot overflow. Red fills the low byte and
  // blue the third: (10, 20, 30) gives 10 + 5120 + 1966080 = 1971210.
  Real(result, double(red + green * 256 + blue * 65536));
}
void F_MakeColourHsv(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Hue, saturation and value are clamped before the conversion, so out-of-range arguments still
  // give a colour.
  const ColourHSV hsv =
      Colour_ClampHSV(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
  Real(result, Colour_FromHSV(hsv));
}

// Each getter made by this macro reads argument 0 as an unsigned colour and returns the expression
// computed from it.
#define COLOUR_PART(function, expression)                                           \
  void function(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {    \
    const uint32_t colour = uint32_t(Arg_GetInt32(args, 0));                        \
    Real(result, expression);                                                       \
  }
// Red is the low byte, green the next and blue the third, matching make_colour_rgb. So 1971210
// gives red 10, green 20 and blue 30.
COLOUR_PART(F_ColourGetRed, colour & 0xFF)
COLOUR_PART(F_ColourGetGreen, (colour >> 8) & 0xFF)
COLOUR_PART(F_ColourGetBlue, (colour >> 16) & 0xFF)
COLOUR_PART(F_ColourGetHue, Colour_GetHSV(colour).hue)
COLOUR_PART(F_ColourGetSaturation, Colour_GetHSV(colour).saturation)
COLOUR_PART(F_ColourGetValue, Colour_GetHSV(colour).value)
#undef COLOUR_PART

void F_MergeColour(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The two colours and the amount are passed through unchanged, and any blending rule or limit
  // belongs to Colour_Merge.
  Real(result, Colour_Merge(uint32_t(Arg_GetInt32(args, 0)), uint32_t(Arg_GetInt32(args, 1)),
                            Arg_GetFloat(args, 2)));
}

}  // namespace

void DrawState_RegisterColourFunctions() {
  // Each row gives a script name, its function, and the number of arguments that function reads.
  static constexpr BuiltinRow kRows[] = {
      {"draw_set_colour", F_DrawSetColour, 1},
      {"draw_get_colour", F_DrawGetColour, 0},
      {"draw_set_alpha", F_DrawSetAlpha, 1},
      {"draw_get_alpha", F_DrawGetAlpha, 0},
  };
  BuiltinRows_Register(kRows);
}

void Colour_RegisterFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"make_colour_rgb", F_MakeColourRgb, 3},
      {"make_colour_hsv", F_MakeColourHsv, 3},
      {"colour_get_red", F_ColourGetRed, 1},
      {"colour_get_green", F_ColourGetGreen, 1},
      {"colour_get_blue", F_ColourGetBlue, 1},
      {"colour_get_hue", F_ColourGetHue, 1},
      {"colour_get_saturation", F_ColourGetSaturation, 1},
      {"colour_get_value", F_ColourGetValue, 1},
      {"merge_colour", F_MergeColour, 3},
  };
  BuiltinRows_Register(kRows);
}

void Draw_RegisterCircleFunctions() {
  // Circle precision is registered apart from the colour setters, as its own group.
  static constexpr BuiltinRow kRows[] = {
      {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
      {"draw_get_circle_precision", F_DrawGetCirclePrecision, 0},
  };
  BuiltinRows_Register(kRows);
}

void Draw_RegisterCornerIdFunction() {
  static constexpr BuiltinRow kRows[] = {{"shader_enable_corner_id", F_ShaderEnableCornerId, 1}};
  BuiltinRows_Register(kRows);
}

void Draw_RegisterSkeletonFlagFunctions() {
  // The enable function returns -1, while its getter returns 1 or 0.
  static constexpr BuiltinRow kRows[] = {
      {"draw_enable_skeleton_blendmodes", F_DrawEnableSkeletonBlendmodes, 1},
      {"draw_get_enable_skeleton_blendmodes", F_DrawGetEnableSkeletonBlendmodes, 0},
  };
  BuiltinRows_Register(kRows);
}

void Draw_RegisterVectorFunctions() {
  // Only the level is clamped. The enable flag and the getter store and return values as they are.
  static constexpr BuiltinRow kRows[] = {
      {"draw_enable_swf_aa", F_DrawEnableSwfAa, 1},
      {"draw_set_swf_aa_level", F_DrawSetSwfAaLevel, 1},
      {"draw_get_swf_aa_level", F_DrawGetSwfAaLevel, 0},
  };
  BuiltinRows_Register(kRows);
}
