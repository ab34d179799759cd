// The shape and user-primitive builtins: arguments in, one draw call out.
// Three rows record fewer arguments than they read; calls short of what
// they read are refused by name.
#include <cstdint>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/graphics/drawing/builtins_draw.h"
#include "runner/graphics/drawing/colour.h"
#include "runner/graphics/drawing/draw_path.h"
#include "runner/graphics/drawing/draw_primitive.h"
#include "runner/graphics/drawing/draw_shapes.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/world/instances/path_table.h"

namespace {

// Script builtins for shapes, paths and user primitives. Each handler reads floats with F and
// colours with C, which reinterprets an int32 as a uint32, and forwards them to a single Draw_*
// call, so geometry, pixel offsets and alpha are all handled on the draw side. No handler sets a
// result. Two tables, shapes and primitives, go to BuiltinRows_Register. In the shape table, the
// rows for draw_roundrect_ext and draw_roundrect_colour_ext list fewer arguments than their
// handlers read, so those handlers check argc through HasArguments before reading.
float F(RValue* args, int32_t i) { return Arg_GetFloat(args, i); }
uint32_t C(RValue* args, int32_t i) { return uint32_t(Arg_GetInt32(args, i)); }

// For builtins registered with fewer arguments than they read: a shorter
// call is refused rather than read past its end.
bool HasArguments(int32_t argc, int32_t needed, const char* name) {
  // argc is the count the script actually passed. For example, draw_roundrect_ext needs 7, so a
  // call with the 5 its row allows fails here and the handler returns without drawing.
  if (argc >= needed) return true;
  VM_ReportError("%s() - wrong number of arguments", name);
  return false;
}

void F_DrawClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Setting the top byte makes draw_clear opaque whatever the script passed above the 24 colour
  // bits. draw_clear_alpha instead takes its alpha separately as a float in argument 1.
  Draw_Clear(C(args, 0) | 0xFF000000u);
}
void F_DrawClearAlpha(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Draw_ClearAlpha(C(args, 0), F(args, 1));
}
void F_DrawPoint(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Draw_Point(F(args, 0), F(args, 1));
}
void F_DrawPointColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Draw_PointColour(F(args, 0), F(args, 1), C(args, 2));
}
void F_DrawLine(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
void F_DrawLineColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Draw_LineColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5));
}
void F_DrawLineWidth(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Draw_LineWidth(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
void F_DrawLineWidthColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Draw_LineWidthColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5),
                       C(args, 6));
}
// All four corners take the current draw colour, and argument 4 chooses outline or fill.
void F_DrawRectangle(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Draw_RectangleCurrentColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3),
                              Arg_GetBool(args, 4));
}
void F_DrawRectangleColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Draw_Rectangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5),
                 C(args, 6), C(args, 7), Arg_GetBool(args, 8));
}
void F_DrawRoundrect(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The corner radius is fixed at 10 by 10. The _ext form reads it from arguments 4 and 5.
  Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10.0f, 10.0f,
                 Arg_GetBool(args, 4));
}
void F_DrawRoundrectExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!HasArguments(argc, 7, "draw_roundrect_ext")) return;
  // The outline flag comes from a float test, so any value above 0 draws the outline and 0 or
  // below fills, unlike the bool read of the colour variant.
  Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                 F(args, 6) > 0.0f);
}
void F_DrawRoundrectColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // With the same fixed 10 by 10 radius, colour 4 becomes the centre colour and colour 5 the edge
  // colour of the gradient.
  Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10.0f, 10.0f, C(args, 4),
                       C(args, 5), Arg_GetBool(args, 6));
}
void F_DrawRoundrectColourExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!HasArguments(argc, 9, "draw_roundrect_colour_ext")) return;
  // Arguments 4 and 5 are the radii, 6 and 7 the centre and edge colours, and 8 the outline flag,
  // read as a bool here.
  Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                       C(args, 6), C(args, 7), Arg_GetBool(args, 8));
}
void F_DrawTriangle(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // A float outline: 0.3 draws the outline (the coloured row reads a bool).
  Draw_Triangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                F(args, 6) > 0.0f);
}
void F_DrawTriangleColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // There is one colour per corner in arguments 6 to 8, and the outline flag in argument 9 is read
  // as a bool.
  Draw_TriangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                      C(args, 6), C(args, 7), C(args, 8), Arg_GetBool(args, 9));
}
void F_DrawCircle(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Argument 2 is the radius, and the circle is drawn as an ellipse over its bounding square.
  Draw_Circle(F(args, 0), F(args, 1), F(args, 2), Arg_GetBool(args, 3));
}
void F_DrawCircleColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Colour 3 fills the centre and colour 4 the rim, so a filled circle shades from one to the
  // other.
  Draw_CircleColour(F(args, 0), F(args, 1), F(args, 2), C(args, 3), C(args, 4),
                    Arg_GetBool(args, 5));
}
void F_DrawEllipse(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Draw_Ellipse(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Arg_GetBool(args, 4));
}
void F_DrawEllipseColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Draw_EllipseColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5),
                     Arg_GetBool(args, 6));
}
// The fifth argument goes to Draw_Arrow as a float, unchanged.
void F_DrawArrow(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Draw_Arrow(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
void F_DrawButton(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Draw_Button(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Arg_GetBool(args, 4));
}
void F_DrawHealthbar(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The middle colour is the half-way merge of the minimum and maximum colours. For example, min
  // 0x0000FF and max 0x00FF00 give 127.5 in both red and green, which rounds half to even to 128,
  // so the middle is 0x008080.
  const uint32_t min_colour = C(args, 6), max_colour = C(args, 7);
  // Arguments 5 and 8 to 10 pass through unchanged, and arguments 0 to 4 are read as floats.
  Draw_Healthbar(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5),
                 min_colour, Colour_Merge(min_colour, max_colour, 0.5f), max_colour,
                 Arg_GetInt32(args, 8), Arg_GetBool(args, 9), Arg_GetBool(args, 10));
}
void F_DrawPath(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // A missing path reports an error and draws nothing.
  const CPath* path = Path_Get(Arg_GetInt32(args, 0));
  if (path == nullptr) {
    VM_ReportError("Trying to drawn non-existing path.");
    return;
  }
  // When argument 3 is true, the path is drawn where it lies and arguments 1 and 2 are ignored.
  // Otherwise the path's start is moved to (x, y).
  if (Arg_GetBool(args, 3)) {
    Draw_Path(path, 0.0f, 0.0f, true);
  } else {
    Draw_Path(path, F(args, 1), F(args, 2), false);
  }
}

void F_DrawPrimitiveBegin(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // -1 means no texture, and Draw_PrimitiveBegin accepts it without an error.
  Draw_PrimitiveBegin(Arg_GetInt32(args, 0), -1);
}
void F_DrawPrimitiveBeginTexture(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Argument 1 may be a texture id or the address of a texture page entry, so it is read as a
  // 64-bit value and classified by Draw_PrimitiveBegin.
  Draw_PrimitiveBegin(Arg_GetInt32(args, 0), Arg_GetPtrOrInt(args, 1));
}
void F_DrawVertex(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Draw_Vertex(F(args, 0), F(args, 1));
}
void F_DrawVertexColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Argument 3 is the vertex alpha as a float, which is clamped to 0..1 before it joins the
  // colour.
  Draw_VertexColour(F(args, 0), F(args, 1), C(args, 2), F(args, 3));
}
void F_DrawVertexTexture(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The texture coordinates in arguments 2 and 3 are mapped into the page entry's rectangle when
  // the primitive began with one.
  Draw_VertexTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
void F_DrawVertexTextureColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Draw_VertexTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4),
                           F(args, 5));
}
void F_DrawPrimitiveEnd(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  // This submits every vertex added since the last begin. A second end before the next begin
  // submits them again.
  Draw_PrimitiveEnd();
}

}  // namespace

void Draw_RegisterShapeFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"draw_clear", F_DrawClear, 1},
      {"draw_clear_alpha", F_DrawClearAlpha, 2},
      {"draw_point", F_DrawPoint, 2},
      {"draw_line", F_DrawLine, 4},
      {"draw_line_width", F_DrawLineWidth, 5},
      {"draw_rectangle", F_DrawRectangle, 5},
      {"draw_roundrect", F_DrawRoundrect, 5},
      {"draw_roundrect_ext", F_DrawRoundrectExt, 5},
      {"draw_triangle", F_DrawTriangle, 7},
      {"draw_circle", F_DrawCircle, 4},
      {"draw_ellipse", F_DrawEllipse, 5},
      {"draw_arrow", F_DrawArrow, 5},
      {"draw_button", F_DrawButton, 5},
      {"draw_healthbar", F_DrawHealthbar, 11},
      {"draw_path", F_DrawPath, 4},
      {"draw_point_colour", F_DrawPointColour, 3},
      {"draw_line_colour", F_DrawLineColour, 6},
      {"draw_line_width_colour", F_DrawLineWidthColour, 7},
      {"draw_rectangle_colour", F_DrawRectangleColour, 9},
      {"draw_roundrect_colour", F_DrawRoundrectColour, 7},
      {"draw_roundrect_colour_ext", F_DrawRoundrectColourExt, 7},
      {"draw_triangle_colour", F_DrawTriangleColour, 10},
      {"draw_circle_colour", F_DrawCircleColour, 6},
      {"draw_ellipse_colour", F_DrawEllipseColour, 7},
  };
  BuiltinRows_Register(kRows);
}

// draw_primitive_end takes no arguments, and its handler never reads args.
void Draw_RegisterPrimitiveFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
      {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
      {"draw_vertex", F_DrawVertex, 2},
      {"draw_vertex_colour", F_DrawVertexColour, 4},
      {"draw_vertex_texture", F_DrawVertexTexture, 4},
      {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6},
      {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
  };
  BuiltinRows_Register(kRows);
}
