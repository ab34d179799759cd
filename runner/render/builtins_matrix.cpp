// The matrix builtins: the back end's view, projection and world matrices,
// the builders, products, transforming a point, and the script's matrix
// stack. Scripts hold a matrix as an array of 16 numbers in row order.
#include <cstdint>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/rvalue_results.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/render/builtins_3d.h"
#include "runner/render/transforms.h"
#include "runner/render/view_projection.h"

// Shared by every stack builtin. It is zero-filled until MatrixStack_Reset puts the identity at
// level 0.
MatrixStack g_MatrixStack = {};

namespace {

// Converts the field of view given in degrees to radians, so 90 becomes about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;

// The array of an argument, or null when it is not one.
RefDynamicArrayOfRValue* ArrayOf(const RValue& value) {
  return RValue_Kind(&value) == KIND_ARRAY ? value.arr : nullptr;
}

bool IsMatrix(const RefDynamicArrayOfRValue* array) {
  // Requires exactly 16 items, so a 17-item array is refused as well as a short one.
  return array != nullptr && array->items != nullptr && array->length == 16;
}

// The items of a checked 16-item array as floats.
void ReadMatrix(RefDynamicArrayOfRValue* array, Matrix* out) {
  // Each item is converted to a double and then narrowed to a float, so script precision beyond a
  // float is lost.
  for (int32_t i = 0; i < 16; ++i) out->m[i] = float(RValue_ToReal(array->GetItem(i)));
}

// Widens the floats back to doubles and sets the result to a new 16-number array in the same
// order.
void Return(RValue& result, const Matrix& matrix) {
  double values[16];
  for (int32_t i = 0; i < 16; ++i) values[i] = matrix.m[i];
  RValue_SetRealArray(&result, 16, values);
}

bool MatrixType(const RValue* args, int32_t* type) {
  *type = Arg_GetInt32(args, 0);
  // The unsigned compare refuses negative types and any type past MATRIX_WORLD, so only 0 through
  // MATRIX_WORLD pass.
  if (uint32_t(*type) > uint32_t(MATRIX_WORLD)) {
    VM_ReportError("Illegal matrix type");
    return false;
  }
  return true;
}

void F_MatrixGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t type;
  if (!MatrixType(args, &type)) return;
  Matrix matrix;
  GR_D3D_GetMatrix(type, &matrix);
  Return(result, matrix);
}

// A second argument that is no 16-item array is refused whatever the count:
// reading it as one would run past its items.
void F_MatrixSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t type;
  if (!MatrixType(args, &type)) return;
  RefDynamicArrayOfRValue* array = ArrayOf(args[1]);
  if (!IsMatrix(array)) {
    VM_ReportError("Illegal matrix");
    return;
  }
  Matrix matrix;
  ReadMatrix(array, &matrix);
  // Setting the world matrix also invalidates the view bounds before the new matrix takes effect.
  if (type == MATRIX_WORLD) GR_D3D_InvalidateViewBounds();
  GR_D3D_SetMatrix(type, &matrix);
}

void F_MatrixBuildIdentity(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Matrix matrix;
  Matrix_SetIdentity(&matrix);
  Return(result, matrix);
}

void F_MatrixBuild(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Checks the count itself even though the row registers 9. On error the result stays unset.
  if (argc != 9) {
    VM_ReportError("Illegal argument count or type");
    return;
  }
  float v[9];
  for (int32_t i = 0; i < 9; ++i) v[i] = Arg_GetFloat(args, i);
  Matrix matrix;
  Matrix_BuildTransform(&matrix, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
  Return(result, matrix);
}

void F_MatrixBuildLookAt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  float v[9];
  for (int32_t i = 0; i < 9; ++i) v[i] = Arg_GetFloat(args, i);
  Matrix matrix;
  // The nine numbers are passed as three consecutive triples: items 0 to 2, 3 to 5 and 6 to 8.
  Matrix_BuildLookAt(&matrix, &v[0], &v[3], &v[6]);
  Return(result, matrix);
}

void F_MatrixBuildOrtho(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Matrix matrix;
  Matrix_BuildOrtho(&matrix, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                    Arg_GetFloat(args, 3));
  Return(result, matrix);
}

void F_MatrixBuildPerspective(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const float width = Arg_GetFloat(args, 0);
  const float height = Arg_GetFloat(args, 1);
  // A zero width or height is refused before building, and the result is left unset.
  if (width == 0.0f || height == 0.0f) {
    VM_ReportError("matrix_build_projection_perspective() - can't have width or height of zero");
    return;
  }
  Matrix matrix;
  Matrix_BuildPerspective(&matrix, width, height, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
  Return(result, matrix);
}

void F_MatrixBuildPerspectiveFov(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const float fov = Arg_GetFloat(args, 0);
  const float aspect = Arg_GetFloat(args, 1);
  if (fov == 0.0f || aspect == 0.0f) {
    VM_ReportError("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    return;
  }
  Matrix matrix;
  // Only the field of view is converted to radians; aspect and the last two arguments pass through
  // as given.
  Matrix_BuildPerspectiveFov(&matrix, fov * kDegreesToRadians, aspect, Arg_GetFloat(args, 2),
                             Arg_GetFloat(args, 3));
  Return(result, matrix);
}

void F_MatrixMultiply(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc != 2) {
    VM_ReportError("Illegal argument count expected 2 got %d", argc);
    return;
  }
  RefDynamicArrayOfRValue* a = ArrayOf(args[0]);
  RefDynamicArrayOfRValue* b = ArrayOf(args[1]);
  // A non-array and an array of the wrong size get different error texts.
  if (a == nullptr || b == nullptr) {
    VM_ReportError("Illegal argument type expected array");
    return;
  }
  if (!IsMatrix(a) || !IsMatrix(b)) {
    VM_ReportError("Illegal matrix expected array with 16 elements");
    return;
  }
  Matrix ma, mb, product;
  ReadMatrix(a, &ma);
  ReadMatrix(b, &mb);
  Matrix_Multiply(&product, &ma, &mb);
  Return(result, product);
}

// An array of fewer than 16 items is refused like a non-array.
void F_MatrixTransformVertex(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RefDynamicArrayOfRValue* array = ArrayOf(args[0]);
  if (!IsMatrix(array)) {
    VM_ReportError("Illegal argument type");
    return;
  }
  Matrix m;
  ReadMatrix(array, &m);
  const float x = Arg_GetFloat(args, 1);
  const float y = Arg_GetFloat(args, 2);
  const float z = Arg_GetFloat(args, 3);
  // Treats the point as a row vector with w = 1 against the row-ordered matrix: items 12 to 14 add
  // the translation and no divide by w is done. For example, an identity matrix with item 12 = 5
  // moves (1, 2, 3) to (6, 2, 3).
  const double out[3] = {x * m.m[0] + y * m.m[4] + z * m.m[8] + m.m[12],
                         x * m.m[1] + y * m.m[5] + z * m.m[9] + m.m[13],
                         x * m.m[2] + y * m.m[6] + z * m.m[10] + m.m[14]};
  RValue_SetRealArray(&result, 3, out);
}

// The depth grows before the argument is examined, so a refused matrix
// leaves the new level as it was.
void F_MatrixStackPush(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  MatrixStack& stack = g_MatrixStack;
  // The highest usable level is MATRIX_STACK_LEVELS - 1, because level 0 is the base.
  if (stack.depth >= MATRIX_STACK_LEVELS - 1) {
    VM_ReportError("matrix_stack_push() - stack is full");
    return;
  }
  ++stack.depth;
  const Matrix& below = stack.levels[stack.depth - 1];
  if (argc == 0) {
    // With no argument the new level is a copy of the level below.
    stack.levels[stack.depth] = below;
    return;
  }
  // Any count above 0 takes the first argument, checked alike.
  RefDynamicArrayOfRValue* array = ArrayOf(args[0]);
  if (array == nullptr) {
    VM_ReportError("matrix_stack_push() - argument must be matrix");
    return;
  }
  if (!IsMatrix(array)) {
    VM_ReportError("matrix_stack_push() - matrix not valid");
    return;
  }
  Matrix pushed;
  ReadMatrix(array, &pushed);
  // The new level becomes the product of the pushed matrix and the level below, in that order of
  // Matrix_Multiply's operands.
  Matrix_Multiply(&stack.levels[stack.depth], &pushed, &below);
}

void F_MatrixStackPop(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  MatrixStack& stack = g_MatrixStack;
  // Popping from depth 0 goes below zero and resets instead, leaving depth 0 with the identity. A
  // pop that lands on 0 keeps whatever level 0 held.
  if (--stack.depth < 0) MatrixStack_Reset();
}

void F_MatrixStackSet(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Only a count of exactly 1 is looked at. Any other count is reported as "expects matrix".
  RefDynamicArrayOfRValue* array = argc == 1 ? ArrayOf(args[0]) : nullptr;
  if (array == nullptr) {
    VM_ReportError("matrix_stack_set() - expects matrix");
    return;
  }
  if (!IsMatrix(array)) {
    VM_ReportError("matrix_stack_set() - Illegal matrix");
    return;
  }
  // Overwrites the top level directly, without combining it with the level below.
  ReadMatrix(array, &g_MatrixStack.levels[g_MatrixStack.depth]);
}

void F_MatrixStackClear(RValue&, CInstance*, CInstance*, int32_t, RValue*) { MatrixStack_Reset(); }

void F_MatrixStackTop(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Return(result, g_MatrixStack.levels[g_MatrixStack.depth]);
}

void F_MatrixStackIsEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Empty means depth 0, even though level 0 still holds a matrix that matrix_stack_top returns.
  RValue_SetReal(&result, g_MatrixStack.depth == 0 ? 1.0 : 0.0);
}

// The plain matrix builtins and the stack builtins are registered by separate functions.
constexpr BuiltinRow kMatrixRows[] = {
    {"matrix_get", F_MatrixGet, 1},
    {"matrix_set", F_MatrixSet, 2},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0},
    {"matrix_build", F_MatrixBuild, 9},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9},
    {"matrix_build_projection_ortho", F_MatrixBuildOrtho, 4},
    {"matrix_build_projection_perspective", F_MatrixBuildPerspective, 4},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildPerspectiveFov, 4},
    {"matrix_multiply", F_MatrixMultiply, 2},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4},
};

constexpr BuiltinRow kStackRows[] = {
    {"matrix_stack_push", F_MatrixStackPush, 0},  {"matrix_stack_pop", F_MatrixStackPop, 0},
    {"matrix_stack_set", F_MatrixStackSet, 1},    {"matrix_stack_clear", F_MatrixStackClear, 0},
    {"matrix_stack_top", F_MatrixStackTop, 0},    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0},
};

}  // namespace

// Only level 0 is reset; higher levels keep old contents until a push overwrites them.
void MatrixStack_Reset() {
  g_MatrixStack.depth = 0;
  Matrix_SetIdentity(&g_MatrixStack.levels[0]);
}

void MatrixBuiltins_Register() { BuiltinRows_Register(kMatrixRows); }

void MatrixStackBuiltins_Register() { BuiltinRows_Register(kStackRows); }
