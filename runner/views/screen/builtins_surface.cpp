// The surface builtins: making, sizing, freeing and querying surfaces,
// targets, pixel reads, saving, copying, and drawing them. Every surface a
// builtin needs must exist ("Trying to use non-existing surface.").
#include <cstdint>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/debugger_state.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/image_codec.h"
#include "runner/render/render_state.h"
#include "runner/render/texture_read.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/views/screen/builtins_graphics.h"
#include "runner/views/screen/draw_frame.h"
#include "runner/views/screen/surface.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/room.h"

namespace {

// This message is shared by Exists and by the two draw_surface_part builtins.
constexpr char kNoSurface[] = "Trying to use non-existing surface.";
// Upper bound on each side, applied only by surface_resize; surface_create checks only for zero.
constexpr int32_t kMaxSurfaceSide = 8192;
// The colour passed by builtins that take no colour argument.
constexpr uint32_t kWhite = 0xFFFFFF;
// The debugger's message kind of surface changes.
constexpr int32_t kSurfaceMessage = 4;

// These are short argument readers; C reinterprets an int32 as a uint32 colour, so -1 becomes
// 0xFFFFFFFF.
float F(RValue* args, int32_t i) { return Arg_GetFloat(args, i); }
int32_t I(RValue* args, int32_t i) { return Arg_GetInt32(args, i); }
uint32_t C(RValue* args, int32_t i) { return uint32_t(Arg_GetInt32(args, i)); }
void Real(RValue& result, double x) { RValue_SetReal(&result, x); }

// Surface messages go to the debugger only when the header's newer_runtime flag is set and
// debug_byte is 0.
bool DebuggerLogs() {
  return g_GameHeaderFlags.newer_runtime && g_GameHeaderFlags.debug_byte == 0;
}

// Reports the error here, so callers just return silently on false.
bool Exists(int32_t id) {
  if (Surface_Exists(id)) return true;
  VM_ReportError("%s", kNoSurface);
  return false;
}

// Maps a surface id to its texture id, then to the D3D texture behind it.
D3DTexture* TextureOf(int32_t id) { return GR_Texture_GetD3DTexture(Surface_GetTexture(id)); }

// Only a zero side is rejected, and the result is then left unwritten; other sizes go to
// Surface_Create unchanged.
void F_SurfaceCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t width = I(args, 0), height = I(args, 1);
  if (width == 0 || height == 0) {
    VM_ReportError("Can't create a surface with either a width or height of 0");
    return;
  }
  const int32_t id = Surface_Create(width, height, -1);
  // The result is set before the debugger message, so logging has no effect on the returned id.
  Real(result, id);
  if (DebuggerLogs()) {
    Debug_AddMessage(kSurfaceMessage, "Create %ix%i surface (id %i)", width, height, id);
  }
}

void F_SurfaceCreateExt(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Real(result, -1.0);
  // Always returns -1 and raises an error, whatever the arguments.
  VM_ReportError("surface_create_ext() not supported");
}

void F_SurfaceResize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t id = I(args, 0), width = I(args, 1), height = I(args, 2);
  // Each side must be between 1 and 8192; for example, 8193 by 100 is rejected, and the result is
  // left unwritten.
  if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
    VM_ReportError("Invalid surface dimensions");
    return;
  }
  if (id == g_ApplicationSurface) {
    // The draw pass resizes the application surface on its next frame.
    g_FramePass.pending_width = width;
    g_FramePass.pending_height = height;
    g_FramePass.resize_pending = true;
    Real(result, 1.0);
    return;
  }
  // Every other surface must exist. Because the result is not set earlier, a failed resize leaves
  // it unwritten.
  if (!Surface_Exists(id)) {
    VM_ReportError("Surface does not exist");
    return;
  }
  if (!Surface_Resize(id, width, height)) return;
  Real(result, 1.0);
  if (DebuggerLogs()) {
    Debug_AddMessage(kSurfaceMessage, "Resize surface to %ix%i (id %i)", width, height, id);
  }
}

void F_SurfaceFree(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t id = I(args, 0);
  // Negative ids return silently, with no error.
  if (id < 0) return;
  // A surface still on the target stack is refused, so surface_reset_target must be called before
  // freeing it.
  if (Surface_IsOnStack(id)) {
    VM_ReportError(
        "Surface in use via surface_set_target(). It can not be freed until it has been "
        "removed from the surface stack.");
    return;
  }
  Surface_Free(id, false);
  if (DebuggerLogs()) Debug_AddMessage(kSurfaceMessage, "Free surface (id %i)", id);
}

void F_SurfaceExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // These queries skip Exists, so a missing id raises no error here; what they return is up to the
  // Surface_* calls.
  Real(result, Surface_Exists(I(args, 0)) ? 1.0 : 0.0);
}
void F_SurfaceGetWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, Surface_GetWidth(I(args, 0)));
}
void F_SurfaceGetHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, Surface_GetHeight(I(args, 0)));
}
void F_SurfaceGetTexture(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // A plain texture id as a pointer value, as texture values are.
  RValue_SetPtr(&result, reinterpret_cast<void*>(intptr_t(Surface_GetTexture(I(args, 0)))));
}
void F_SurfaceGetTarget(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Real(result, Surface_GetTarget());
}
void F_SurfaceGetTargetExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, Surface_GetTargetExt(I(args, 0)));
}
void F_SurfaceSetTarget(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The plain form passes 0 as Surface_SetTarget's first argument; the ext form passes its
  // argument 0.
  Real(result, Surface_SetTarget(0, I(args, 0)) ? 1.0 : 0.0);
}
void F_SurfaceSetTargetExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, Surface_SetTarget(I(args, 0), I(args, 1)) ? 1.0 : 0.0);
}
void F_SurfaceResetTarget(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Real(result, Surface_ResetTarget() ? 1.0 : 0.0);
}
void F_SurfaceDepthDisable(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The global is stored inverted; the getter below inverts it back, so surface_get_depth_disable
  // returns 1 after surface_depth_disable(true).
  g_SurfaceDepthEnabled = !Arg_GetBool(args, 0);
}
void F_SurfaceGetDepthDisable(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Real(result, g_SurfaceDepthEnabled ? 0.0 : 1.0);
}

// The pixel's 32 bits (alpha in the top byte); 0 outside the surface.
double PixelExt(RValue* args) {
  // A missing surface gives 0 after the error is reported.
  const int32_t id = I(args, 0);
  if (!Exists(id)) return 0.0;
  // Pending batched vertices are flushed first, so drawing that has not been submitted yet reaches
  // the texture before the read.
  GR_D3D_FlushVerts();
  uint8_t* block = GR_Texture_ReadPixels(TextureOf(id), I(args, 1), I(args, 2), 1, 1);
  if (block == nullptr) return 0.0;
  // The bytes are packed with byte 0 lowest; for example, 10, 20, 30, 255 gives 0xFF1E140A.
  const uint32_t pixel = uint32_t(block[0]) | uint32_t(block[1]) << 8 |
                         uint32_t(block[2]) << 16 | uint32_t(block[3]) << 24;
  MM_Free(block);
  return pixel;
}

void F_SurfaceGetpixelExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, 0.0);
  Real(result, PixelExt(args));
}
void F_SurfaceGetpixel(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, 0.0);
  // The mask keeps the low 24 bits; for example, 0xFF1E140A gives 0x1E140A.
  Real(result, uint32_t(PixelExt(args)) & 0xFFFFFF);
}

// The rectangle written as a PNG file under the save area; nothing when
// the read-back gives nothing or the block would not fit in memory.
void SaveRect(int32_t id, const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Unlike SaveScreenRect, this keeps the alpha as read instead of forcing it to 255.
  if (Image_PixelBytes(w, h) < 0) return;
  GR_D3D_FlushVerts();
  uint8_t* block = GR_Texture_ReadPixels(TextureOf(id), x, y, w, h);
  if (block == nullptr) return;
  write_png_file(name, block, w, h);
  MM_Free(block);
}

void F_SurfaceSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t id = I(args, 0);
  if (!Exists(id)) return;
  // The whole surface is saved, from 0,0 to its width and height.
  SaveRect(id, Arg_GetString(args, 1), 0, 0, Surface_GetWidth(id), Surface_GetHeight(id));
}

void F_SurfaceSavePart(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t id = I(args, 0);
  if (!Exists(id)) return;
  // The rectangle from arguments 2 to 5 goes to SaveRect as given, without clipping here.
  SaveRect(id, Arg_GetString(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5));
}

// A copy replaces the destination's pixels: blending stays off (and depth
// testing), whatever the destination's id.
void CopyRect(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t sx, int32_t sy,
              int32_t sw, int32_t sh) {
  // Both checks happen before any target or state change, so an early return leaves nothing to
  // undo.
  if (!Exists(destination) || !Exists(source)) return;
  // The destination becomes the target for the copy; Surface_ResetTarget at the end undoes this,
  // so every Surface_SetTarget is matched.
  Surface_SetTarget(0, destination);
  // The push is paired with the pop below, so the caller's blend and depth settings are back once
  // the copy is done.
  GPUStateStack_Push(&g_RenderState);
  RenderState_Set(&g_RenderState, RS_ALPHABLENDENABLE, 0);
  RenderState_Set(&g_RenderState, RS_ZENABLE, 0);
  GR_Texture_CopyRect(TextureOf(destination), x, y, TextureOf(source), sx, sy, sw, sh);
  GPUStateStack_Pop(&g_RenderState);
  Surface_ResetTarget();
}

void F_SurfaceCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The copy covers the whole source, placed at argument 1 and 2 on the destination; the source's
  // size is read before CopyRect checks that it exists.
  const int32_t source = I(args, 3);
  CopyRect(I(args, 0), I(args, 1), I(args, 2), source, 0, 0, Surface_GetWidth(source),
           Surface_GetHeight(source));
}

void F_SurfaceCopyPart(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Arguments are destination, x, y, source, then the source rectangle's left, top, width and
  // height.
  CopyRect(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6),
           I(args, 7));
}

void F_DrawSurface(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t id = I(args, 0);
  // Arguments 1 and 2 are the position.
  if (Exists(id)) Surface_Draw(id, F(args, 1), F(args, 2));
}
void F_DrawSurfaceExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t id = I(args, 0);
  if (!Exists(id)) return;
  // Arguments 1 to 7 pass in order, with argument 6 read as an unsigned colour.
  Surface_DrawExt(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6),
                  F(args, 7));
}
void F_DrawSurfaceStretched(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t id = I(args, 0);
  if (!Exists(id)) return;
  // Uses white and the current draw alpha from Draw_GetAlpha.
  Surface_DrawStretched(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), kWhite,
                        Draw_GetAlpha());
}
void F_DrawSurfaceStretchedExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t id = I(args, 0);
  if (!Exists(id)) return;
  Surface_DrawStretched(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5),
                        F(args, 6));
}
void F_DrawSurfacePart(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // No Exists check is made first; a false return from Surface_DrawPart raises the shared message.
  // Scale is 1 and colour is white.
  if (!Surface_DrawPart(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                        F(args, 6), 1.0f, 1.0f, kWhite, Draw_GetAlpha())) {
    VM_ReportError("%s", kNoSurface);
  }
}
void F_DrawSurfacePartExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Scales come from arguments 7 and 8, the colour from 9 and the alpha from 10.
  if (!Surface_DrawPart(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                        F(args, 6), F(args, 7), F(args, 8), C(args, 9), F(args, 10))) {
    VM_ReportError("%s", kNoSurface);
  }
}
void F_DrawSurfaceGeneral(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t id = I(args, 0);
  if (!Exists(id)) return;
  // Arguments 10 to 13 are four unsigned colours, and argument 14 is the alpha.
  Surface_DrawGeneral(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                      F(args, 7), F(args, 8), F(args, 9), C(args, 10), C(args, 11), C(args, 12),
                      C(args, 13), F(args, 14));
}
void DrawTiled(RValue* args, float xscale, float yscale, uint32_t colour, float alpha) {
  // Silent without a room: there is no area to tile.
  if (g_CurrentRoom == nullptr) return;
  const int32_t id = I(args, 0);
  if (!Exists(id)) return;
  // Tiling is on in both directions and covers the area from 0,0 to the current room's width and
  // height.
  Surface_DrawTiled(id, F(args, 1), F(args, 2), xscale, yscale, true, true, 0.0f, 0.0f,
                    float(g_CurrentRoom->width), float(g_CurrentRoom->height), colour, alpha);
}
void F_DrawSurfaceTiled(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The plain form uses scale 1, white and the current draw alpha.
  DrawTiled(args, 1.0f, 1.0f, kWhite, Draw_GetAlpha());
}
void F_DrawSurfaceTiledExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The ext form reads scales from arguments 3 and 4, the colour from 5 and the alpha from 6.
  DrawTiled(args, F(args, 3), F(args, 4), C(args, 5), F(args, 6));
}

}  // namespace

void Surface_RegisterFunctions() {
  // Most of these functions read their arguments without a count check, so these counts are the
  // only guard. surface_create_ext is registered with three arguments, which its function ignores.
  static constexpr BuiltinRow kRows[] = {
      {"surface_create", F_SurfaceCreate, 2},
      {"surface_create_ext", F_SurfaceCreateExt, 3},
      {"surface_resize", F_SurfaceResize, 3},
      {"surface_free", F_SurfaceFree, 1},
      {"surface_exists", F_SurfaceExists, 1},
      {"surface_get_width", F_SurfaceGetWidth, 1},
      {"surface_get_height", F_SurfaceGetHeight, 1},
      {"surface_get_texture", F_SurfaceGetTexture, 1},
      {"surface_get_target", F_SurfaceGetTarget, 0},
      {"surface_get_target_ext", F_SurfaceGetTargetExt, 1},
      {"surface_set_target", F_SurfaceSetTarget, 1},
      {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
      {"surface_reset_target", F_SurfaceResetTarget, 0},
      {"surface_depth_disable", F_SurfaceDepthDisable, 1},
      {"surface_get_depth_disable", F_SurfaceGetDepthDisable, 0},
      {"surface_getpixel", F_SurfaceGetpixel, 3},
      {"surface_getpixel_ext", F_SurfaceGetpixelExt, 3},
      {"surface_save", F_SurfaceSave, 2},
      {"surface_save_part", F_SurfaceSavePart, 6},
      {"surface_copy", F_SurfaceCopy, 4},
      {"surface_copy_part", F_SurfaceCopyPart, 8},
      {"draw_surface", F_DrawSurface, 3},
      {"draw_surface_ext", F_DrawSurfaceExt, 8},
      {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
      {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
      {"draw_surface_part", F_DrawSurfacePart, 7},
      {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
      {"draw_surface_general", F_DrawSurfaceGeneral, 15},
      {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
      {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
  };
  // Registers the table in a single call.
  BuiltinRows_Register(kRows);
}
