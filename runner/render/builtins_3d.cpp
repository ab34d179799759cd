// The "3D.." group's registrar: the matrix rows and the flushes always; the
// rest only for a game of the newer runtime.
#include "runner/render/builtins_3d.h"

#include "runner/core/foundation/game_header_flags.h"
#include "runner/data/options.h"

void GPUBuiltins_Register() {
  MatrixBuiltins_Register();
  DrawFlushBuiltins_Register();
  if (!g_GameHeaderFlags.newer_runtime) return;
  // The whole word, alpha byte included.
  g_GameOptions.draw_colour = 0xFFFFFFFFu;
  MatrixStackBuiltins_Register();
  GPUStateBuiltins_Register();
  LightBuiltins_Register();
  Matrix_SetIdentity(&g_MatrixStack.levels[0]);
}
