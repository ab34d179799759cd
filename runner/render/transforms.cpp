// The built-in transform set. Setting a matrix flushes the batch first, so
// pending vertices are drawn with the matrices they were added under.
#include "runner/render/transforms.h"

#include "runner/render/display.h"
#include "runner/render/state_manager.h"
#include "runner/render/vertex_batch.h"

// All five start as identity, written as 16 floats each.
Matrix g_Transforms[MATRIX_COUNT] = {
    {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
};

namespace {

void UpdateWorldViewProjection() {
  // Built from world-view, so UpdateWorldView has to run first.
  Matrix_Multiply(&g_Transforms[MATRIX_WORLD_VIEW_PROJECTION], &g_Transforms[MATRIX_WORLD_VIEW],
                  &g_Transforms[MATRIX_PROJECTION]);
}

void UpdateWorldView() {
  Matrix_Multiply(&g_Transforms[MATRIX_WORLD_VIEW], &g_Transforms[MATRIX_WORLD],
                  &g_Transforms[MATRIX_VIEW]);
}

}  // namespace

void GR_D3D_GetMatrix(int32_t index, Matrix* out) { *out = g_Transforms[index]; }

// Works for any index, but both derived matrices are rebuilt afterwards, so a value written to
// slot 3 or 4 is overwritten at once.
void GR_D3D_SetMatrix(int32_t index, const Matrix* m) {
  if (g_D3DDisplay.device == nullptr) return;
  // Flushes before the change, so pending vertices are drawn with the old matrices.
  GR_D3D_FlushVerts();
  g_Transforms[index] = *m;
  UpdateWorldView();
  UpdateWorldViewProjection();
  g_StateManager.dirty |= SM_DIRTY_MATRICES;
}

void GR_D3D_SetMatrices(const Matrix* world, const Matrix* view, const Matrix* projection) {
  if (g_D3DDisplay.device == nullptr) return;
  GR_D3D_FlushVerts();
  if (world != nullptr) g_Transforms[MATRIX_WORLD] = *world;
  if (view != nullptr) g_Transforms[MATRIX_VIEW] = *view;
  if (projection != nullptr) g_Transforms[MATRIX_PROJECTION] = *projection;
  // World-view is rebuilt only when world or view changed; a projection-only change just rebuilds
  // the full product.
  if (world != nullptr || view != nullptr) UpdateWorldView();
  UpdateWorldViewProjection();
  g_StateManager.dirty |= SM_DIRTY_MATRICES;
}

// Neither flushes the batch nor marks the matrices dirty.
void Transforms_Reset() {
  for (Matrix& m : g_Transforms) Matrix_SetIdentity(&m);
}
