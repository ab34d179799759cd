// The 3D builtin families of the back end: matrices and the matrix stack,
// the GPU states with their stack and maps, the batch flushes, the lights
// and the lighting switch. GPUBuiltins_Register (with the drawing layer,
// which owns the draw colour it sets) registers them in their order.
#pragma once

#include <cstdint>

#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/code_function.h"
#include "runner/render/matrix.h"

constexpr int32_t MATRIX_STACK_LEVELS = 51;

// A script utility: nothing in the back end reads it.
struct MatrixStack {
  Matrix levels[MATRIX_STACK_LEVELS];
  int32_t depth;  // the top level, 0..50
};
extern MatrixStack g_MatrixStack;

// Depth 0, level 0 the identity.
void MatrixStack_Reset();

// The group's rows in their order; the newer runtime's rows only for a game
// of that runtime, which also starts with an opaque white draw colour.
void GPUBuiltins_Register();

// Each registers its rows in the registrar's order (the colour and color
// spellings both as listed, color first).
// matrix_get .. matrix_transform_vertex.
void MatrixBuiltins_Register();
// matrix_stack_push .. matrix_stack_is_empty.
void MatrixStackBuiltins_Register();
// draw_texture_flush, draw_flush.
void DrawFlushBuiltins_Register();
// The setters, the getters, then the state stack and maps.
void GPUStateBuiltins_Register();
// The light rows with the lighting switch among them.
void LightBuiltins_Register();

// Rows as listed: unlike BuiltinRows_Register, no second spelling is added.
template <int32_t N>
void Builtins3D_RegisterRows(const BuiltinRow (&rows)[N]) {
  for (const BuiltinRow& row : rows) {
    Code_Function_Register(row.name, row.function, row.argument_count, false);
  }
}
