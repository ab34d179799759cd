// The built-in transform set every draw uses: view, projection and world,
// with world x view and world x view x projection kept current.
#pragma once

#include <cstdint>

#include "runner/render/matrix.h"

enum TransformIndex : int32_t {
  MATRIX_VIEW = 0,
  MATRIX_PROJECTION = 1,
  MATRIX_WORLD = 2,
  MATRIX_WORLD_VIEW = 3,
  MATRIX_WORLD_VIEW_PROJECTION = 4,
  MATRIX_COUNT = 5,
};

extern Matrix g_Transforms[MATRIX_COUNT];

void GR_D3D_GetMatrix(int32_t index, Matrix* out);
// Both do nothing without a device; both flush the batch first.
void GR_D3D_SetMatrix(int32_t index, const Matrix* m);
// A null matrix leaves that slot unchanged.
void GR_D3D_SetMatrices(const Matrix* world, const Matrix* view, const Matrix* projection);
// All five back to identity.
void Transforms_Reset();
