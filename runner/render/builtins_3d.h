// The 3D builtin families of the back end: matrices and the matrix stack,
// the GPU states with their stack and maps, the batch flushes, the lights
// and the lighting switch. GPUBuiltins_Register (with the drawing layer,
// which owns the draw colour it sets) registers them in their order.
#pragma once

#include <cstdint>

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

// Each registers its rows in the registrar's order (the state rows list
// both spellings of colourwriteenable, color first).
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
