// The font, alignment, string-size and text-drawing builtins over the text
// module. Text drawing takes any value as its text, in the value's text
// form (1.5 draws "1.50").
#include <cstdint>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/rvalue_results.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/graphics/sprites/builtins_text.h"
#include "runner/graphics/sprites/text.h"

namespace {

// The size passed to RValue_ToNewText for each text that is drawn.
constexpr int32_t kTextBuffer = 1024;

float F(RValue* args, int32_t i) { return Arg_GetFloat(args, i); }
int32_t I(RValue* args, int32_t i) { return Arg_GetInt32(args, i); }
// Colours pass through int32, so the bit pattern carries over; -1 becomes 0xFFFFFFFF.
uint32_t C(RValue* args, int32_t i) { return uint32_t(Arg_GetInt32(args, i)); }
void Real(RValue& result, double x) { RValue_SetReal(&result, x); }

// The third argument's text, freed however the draw ends.
struct ValueText {
  // The text is freed in the destructor, so it is released however the draw returns. Copying is
  // deleted so the text cannot be freed twice.
  explicit ValueText(const RValue* value) : text(RValue_ToNewText(value, kTextBuffer)) {}
  ~ValueText() { CodeMain_Free(text); }
  ValueText(const ValueText&) = delete;
  ValueText& operator=(const ValueText&) = delete;
  char* text;
};

void F_DrawSetFont(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  GR_Text_SetFont(I(args, 0));
}
void F_DrawGetFont(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Real(result, GR_Text_GetFont());
}
void F_DrawSetHalign(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  GR_Text_SetHAlign(I(args, 0));
}
void F_DrawSetValign(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  GR_Text_SetVAlign(I(args, 0));
}
void F_DrawGetHalign(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Real(result, GR_Text_GetHAlign());
}
void F_DrawGetValign(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Real(result, GR_Text_GetVAlign());
}

void F_StringWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The plain forms pass -1 for the two values that the _ext forms read from arguments 1 and 2.
  Real(result, GR_Text_Width(Arg_GetString(args, 0), -1, -1));
}
void F_StringHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, GR_Text_Height(Arg_GetString(args, 0), -1, -1));
}
void F_StringWidthExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, GR_Text_Width(Arg_GetString(args, 0), I(args, 1), I(args, 2)));
}
void F_StringHeightExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, GR_Text_Height(Arg_GetString(args, 0), I(args, 1), I(args, 2)));
}

void F_DrawText(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Argument 2 can be of any kind; its text form is what gets drawn.
  const ValueText t(&args[2]);
  GR_Text_Draw(F(args, 0), F(args, 1), t.text, -1, -1);
}
void F_DrawTextExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const ValueText t(&args[2]);
  GR_Text_Draw(F(args, 0), F(args, 1), t.text, I(args, 3), I(args, 4));
}
void F_DrawTextColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const ValueText t(&args[2]);
  // Four colour arguments at 3 to 6 are followed by a float at 7.
  GR_Text_DrawColour(F(args, 0), F(args, 1), t.text, -1, -1, C(args, 3), C(args, 4), C(args, 5),
                     C(args, 6), F(args, 7));
}
void F_DrawTextExtColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const ValueText t(&args[2]);
  // The _ext form adds its two integers at 3 and 4, which pushes the colours to 5–8 and the float
  // to 9.
  GR_Text_DrawColour(F(args, 0), F(args, 1), t.text, I(args, 3), I(args, 4), C(args, 5),
                     C(args, 6), C(args, 7), C(args, 8), F(args, 9));
}
void F_DrawTextTransformed(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const ValueText t(&args[2]);
  // Three floats follow the text at 3 to 5, or at 5 to 7 in the _ext form.
  GR_Text_DrawTransformed(F(args, 0), F(args, 1), t.text, -1, -1, F(args, 3), F(args, 4),
                          F(args, 5));
}
void F_DrawTextExtTransformed(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const ValueText t(&args[2]);
  GR_Text_DrawTransformed(F(args, 0), F(args, 1), t.text, I(args, 3), I(args, 4), F(args, 5),
                          F(args, 6), F(args, 7));
}
void F_DrawTextTransformedColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const ValueText t(&args[2]);
  // This has the transformed layout and then the colour layout: three floats, four colours and a
  // final float at 10.
  GR_Text_DrawTransformedColour(F(args, 0), F(args, 1), t.text, -1, -1, F(args, 3), F(args, 4),
                                F(args, 5), C(args, 6), C(args, 7), C(args, 8), C(args, 9),
                                F(args, 10));
}
void F_DrawTextExtTransformedColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const ValueText t(&args[2]);
  GR_Text_DrawTransformedColour(F(args, 0), F(args, 1), t.text, I(args, 3), I(args, 4),
                                F(args, 5), F(args, 6), F(args, 7), C(args, 8), C(args, 9),
                                C(args, 10), C(args, 11), F(args, 12));
}

}  // namespace

void Text_RegisterFontFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"draw_set_font", F_DrawSetFont, 1},     {"draw_get_font", F_DrawGetFont, 0},
      {"draw_set_halign", F_DrawSetHalign, 1}, {"draw_set_valign", F_DrawSetValign, 1},
      {"draw_get_halign", F_DrawGetHalign, 0}, {"draw_get_valign", F_DrawGetValign, 0},
  };
  BuiltinRows_Register(kRows);
}

void Text_RegisterSizeFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"string_width", F_StringWidth, 1},
      {"string_height", F_StringHeight, 1},
      {"string_width_ext", F_StringWidthExt, 3},
      {"string_height_ext", F_StringHeightExt, 3},
  };
  BuiltinRows_Register(kRows);
}

void Text_RegisterDrawFunctions() {
  // Each count matches the highest argument index that row's function reads, plus one.
  static constexpr BuiltinRow kRows[] = {
      {"draw_text", F_DrawText, 3},
      {"draw_text_ext", F_DrawTextExt, 5},
      {"draw_text_colour", F_DrawTextColour, 8},
      {"draw_text_ext_colour", F_DrawTextExtColour, 10},
      {"draw_text_transformed", F_DrawTextTransformed, 6},
      {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
      {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11},
      {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13},
  };
  BuiltinRows_Register(kRows);
}
