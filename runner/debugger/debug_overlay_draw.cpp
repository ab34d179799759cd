// Drawing of the debug overlay.
#include "runner/debugger/debug_overlay_draw.h"

#include <cstdarg>
#include <cstdio>

#include "runner/data/game_header.h"
#include "runner/debugger/debug_font.h"
#include "runner/debugger/debug_overlay.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/debug_overlay_bars.h"
#include "runner/render/display.h"
#include "runner/render/matrix.h"
#include "runner/render/render_state.h"
#include "runner/render/transforms.h"
#include "runner/render/vertex_batch.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/rooms/room_lifecycle.h"

namespace {

// The size of each formatting buffer and the limit handed to the font, so formatted text longer
// than 511 characters is cut by vsnprintf before it is drawn.
constexpr int32_t kTextLimit = 512;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kPanel = 0xC0000000;
// One frame at 15 frames per second spans the display's width.
constexpr float kBarScale = 66666.664f;
// The bars fill rows 10 to 20 of the display; the tick lines run from row 8 to the bars' bottom,
// so they show two pixels above the bars.
constexpr float kBarTop = 10.0f;
constexpr float kBarBottom = 20.0f;
constexpr float kBarDepth = 0.5f;
constexpr float kTickTop = 8.0f;
constexpr float kTickDepth = 0.4f;
constexpr float kPanelHeight = 100.0f;

// One global record is filled by DebugOverlay_SaveRenderState and read back by
// DebugOverlay_RestoreRenderState, so each save must be followed by its restore before the next
// save, or the first saved state is overwritten.
struct SavedState {
  uint32_t z_enable, fog, lighting, cull;
  Matrix view, projection;
};
SavedState g_saved;

// Every print draws at scale 1 through here; the value returned is the font's, which
// DebugOverlay_PrintOutlined passes on as the text's width.
int32_t Draw(float x, float y, uint32_t colour, const char* text) {
  return DebugFont_DrawText(x, y, 1.0f, 1.0f, colour, text, kTextLimit);
}

// Two triangles of a triangle list, (left,top) (right,top) (left,bottom) and (right,top)
// (right,bottom) (left,bottom): six vertices per rectangle, which is why DebugOverlay_DrawBars
// allocates count * 6.
void Quad(Vertex24* v, float left, float top, float right, float bottom, float z,
          uint32_t colour) {
  v[0] = {0, 0, colour, left, top, z};
  v[1] = {0, 0, colour, right, top, z};
  v[2] = {0, 0, colour, left, bottom, z};
  v[3] = {0, 0, colour, right, top, z};
  v[4] = {0, 0, colour, right, bottom, z};
  v[5] = {0, 0, colour, left, bottom, z};
}

}  // namespace

// The back buffer's size, not the window's: bars, menu and the tap boxes in DebugOverlay_Tap are
// all measured in it.
int32_t DebugOverlay_BaseWidth() { return g_D3DDisplay.back_buffer_width; }
int32_t DebugOverlay_BaseHeight() { return g_D3DDisplay.back_buffer_height; }

void DebugOverlay_FillRect(float x, float y, float width, float height, uint32_t colour) {
  // A four-vertex strip ordered bottom-left, top-left, bottom-right, top-right, so its two
  // triangles cover the rectangle, at depth 0.
  Vertex24* v =
      static_cast<Vertex24*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_STRIP, nullptr, 24, 4));
  v[0] = {0, 0, colour, x, y + height, 0};
  v[1] = {0, 0, colour, x, y, 0};
  v[2] = {0, 0, colour, x + width, y + height, 0};
  v[3] = {0, 0, colour, x + width, y, 0};
}

void DebugOverlay_Print(float y, int32_t width, uint32_t colour, const char* format, ...) {
  char text[kTextLimit];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const int32_t text_width = DebugFont_TextWidth(text, kTextLimit);
  // Integer division centres the text: width 640 and text 101 wide give x = (640 + 1 - 101) / 2 =
  // 270; text wider than width starts at a negative x.
  Draw(float((width + 1 - text_width) / 2), y, colour, text);
}

void DebugOverlay_PrintAt(float x, float y, uint32_t colour, const char* format, ...) {
  char text[kTextLimit];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Draw(x, y, colour, text);
}

int32_t DebugOverlay_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour,
                                   const char* format, ...) {
  // A null format returns before va_start, so nothing is drawn.
  if (format == nullptr) return 0;
  char text[kTextLimit];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The outline is the text drawn four times, one pixel off diagonally each way, before the text
  // itself goes on top.
  Draw(x - 1, y - 1, outline, text);
  Draw(x + 1, y - 1, outline, text);
  Draw(x - 1, y + 1, outline, text);
  Draw(x + 1, y + 1, outline, text);
  return Draw(x, y, colour, text) + 2;
}

void DebugOverlay_SaveRenderState() {
  RenderStateRecord* record = &g_RenderState;
  GPUStateStack_Push(record);
  g_saved.z_enable = RenderState_Get(record, RS_ZENABLE);
  g_saved.fog = RenderState_Get(record, RS_FOGENABLE);
  g_saved.lighting = RenderState_Get(record, RS_LIGHTING);
  g_saved.cull = RenderState_Get(record, RS_CULLMODE);
  GR_D3D_GetMatrix(MATRIX_VIEW, &g_saved.view);
  GR_D3D_GetMatrix(MATRIX_PROJECTION, &g_saved.projection);
  const float w = float(DebugOverlay_BaseWidth());
  const float h = float(DebugOverlay_BaseHeight());
  Matrix projection;
  // A negative height makes y grow downwards, so overlay coordinates are pixels from the top left.
  Matrix_BuildOrtho(&projection, w, -h, 1.0f, 32000.0f);
  Matrix view;
  Matrix_SetIdentity(&view);
  // With an unknown display size the offsets would divide by zero, so the view keeps only its
  // depth offset.
  if (w > 0.0f && h > 0.0f) {
    // The translation moves the origin to the top-left corner, for width 640: -320 - 1/640 =
    // -320.0015625.
    view.m[12] = -w / 2.0f - 1.0f / w;
    view.m[13] = -h / 2.0f + 1.0f / h;
  }
  // Puts geometry drawn at depth 0 between the projection's near plane 1 and far plane 32000.
  view.m[14] = 16000.0f;
  Matrix world;
  Matrix_SetIdentity(&world);
  GR_D3D_SetMatrices(&world, &view, &projection);
  // No culling, depth test, lighting or fog, so the overlay lands on top of the frame whatever was
  // drawn; blending lets the panel's colour show the frame through it.
  RenderState_Set(record, RS_CULLMODE, 0);
  RenderState_Set(record, RS_ZENABLE, 0);
  RenderState_Set(record, RS_LIGHTING, 0);
  RenderState_Set(record, RS_FOGENABLE, 0);
  RenderState_Set(record, RS_ALPHABLENDENABLE, 1);
  // The font's texture stays bound for all the overlay's drawing, rectangles included.
  GR_D3D_SetTextureStage(0, DebugFont_Texture());
}

void DebugOverlay_RestoreRenderState() {
  RenderStateRecord* record = &g_RenderState;
  // The overlay's vertices are drawn under its own states, not the ones
  // put back below.
  GR_D3D_FlushVerts();
  GR_D3D_SetTextureStage(0, nullptr);
  RenderState_Set(record, RS_CULLMODE, g_saved.cull);
  RenderState_Set(record, RS_ZENABLE, g_saved.z_enable);
  RenderState_Set(record, RS_LIGHTING, g_saved.lighting);
  RenderState_Set(record, RS_FOGENABLE, g_saved.fog);
  RenderState_Set(record, RS_ALPHABLENDENABLE, 1);
  GR_D3D_SetMatrices(nullptr, &g_saved.view, &g_saved.projection);
  // Popped last, after the individual states and matrices are set back, to undo the push made in
  // DebugOverlay_SaveRenderState.
  GPUStateStack_Pop(record);
}

// Bar times are taken from the frame's start against kBarScale: width 640, a bar from 8333 to
// 16666 after frame_start spans about x 80 to 160.
void DebugOverlay_DrawBars(float frame_rate) {
  const float width = float(DebugOverlay_BaseWidth());
  // While the debugger holds the game neither bars nor ticks are drawn; the rate line still is.
  if (!g_DebuggerHold) {
    const DebugOverlayTimings& t = g_DebugOverlayTimings;
    if (t.count > 0) {
      Vertex24* v = static_cast<Vertex24*>(
          GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, nullptr, 24, t.count * 6));
      for (int32_t i = 0; i < t.count; ++i) {
        const TimingBar& bar = t.bars[i];
        const float left = float(bar.start - t.frame_start) / kBarScale * width;
        const float right = float(bar.end - t.frame_start) / kBarScale * width;
        Quad(v + i * 6, left, kBarTop, right, kBarBottom, kBarDepth, bar.colour);
      }
    }
    // Quarters of the scale: a frame at 60, 30, 20 and 15 frames per second.
    const int32_t quarter = DebugOverlay_BaseWidth() / 4;
    // Five vertical ticks as a line list, two vertices each: width 640 puts them at 0, 160, 320,
    // 480 and 640.
    Vertex24* v = static_cast<Vertex24*>(GR_D3D_AllocVerts(PRIMITIVE_LINE_LIST, nullptr, 24, 10));
    for (int32_t i = 0; i < 5; ++i) {
      const float x = float(quarter * i);
      v[i * 2] = {0, 0, kWhite, x, kTickTop, kTickDepth};
      v[i * 2 + 1] = {0, 0, kWhite, x, kBarBottom, kTickDepth};
    }
  }
  // The rate is truncated to an integer; the two numbers in brackets are the texture bind count
  // and the vertex batch's draw count.
  DebugOverlay_PrintOutlined(0, 0, kBlack, kWhite, "%dfps\t\t(%d)(%d)", int32_t(frame_rate),
                             g_TextureBindCount, g_VertexBatch.draws);
}

void DebugOverlay_DrawMenu(uint32_t flags) {
  const int32_t width = DebugOverlay_BaseWidth();
  // The panel covers the top 100 rows; the CLOSE label at x width - 80, y 80 lies inside the close
  // box DebugOverlay_Tap tests.
  DebugOverlay_FillRect(0, 0, float(width), kPanelHeight, kPanel);
  DebugOverlay_Print(40, width, kWhite, "Vael Games Rarera v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908",
                     g_ObjectSpriteMarked ? '*' : ' ');
  if (g_GameHeader.game_name != nullptr) {
    // The game's version numbers: nothing sets them.
    DebugOverlay_Print(54, width, kWhite, "Game : %s v%d.%d", g_GameHeader.game_name, 0, 0);
  }
  DebugOverlay_PrintAt(float(width - 80), 80, kWhite, "CLOSE");
  // The two items at y 10 and 30 sit over the tap rows 11–25 and 31–45 that toggle them in
  // DebugOverlay_Tap.
  if ((flags & DEBUG_OVERLAY_UNLOCKED) != 0) {
    DebugOverlay_PrintAt(10, 10, kWhite, "%s",
                         (flags & DEBUG_OVERLAY_SHOWN) != 0 ? "FPS : ON" : "FPS : OFF");
    DebugOverlay_PrintAt(10, 30, kWhite, "%s",
                         (flags & DEBUG_OVERLAY_AUDIO) != 0 ? "AUDIO : ON" : "AUDIO : OFF");
  }
}
