// Drawing particle systems and the shape textures.
#include "runner/particles/particle_draw.h"

#include <cmath>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/graphics/sprites/embedded_image.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/graphics/sprites/texture_quads.h"
#include "runner/particles/particle_system.h"
#include "runner/particles/particle_types.h"
#include "runner/particles/wiggle_fold.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/draw_states.h"
#include "runner/render/vertex_batch.h"

namespace {

// Slots 0 to 13 hold the shape textures and slot 14 holds the white texture, so every slot index
// that Particle_ShapeTexture accepts lies in 0..14.
constexpr int32_t kShapeSlots = 15;
constexpr int32_t kWhiteSlot = 14;
// The depth queries return this when no automatic-draw system qualifies, so any real depth
// compares above it.
constexpr float kNoDepth = -1e9f;
// Converts degrees to radians; particle angles are stored in degrees.
constexpr double kRadians = 3.14159265358979323846 / 180.0;

const char* const kShapeNames[PARTICLE_SHAPE_COUNT] = {
    "pt_shape_pixel", "pt_shape_disk",  "pt_shape_square",    "pt_shape_line",
    "pt_shape_star",  "pt_shape_circle", "pt_shape_ring",     "pt_shape_sphere",
    "pt_shape_flare", "pt_shape_spark",  "pt_shape_explosion", "pt_shape_cloud",
    "pt_shape_smoke", "pt_shape_snow"};

// Slot k (0..13) is built from table entry k + 1, and slot 14 is built from WhiteBlock. Every slot
// is null until Particle_CreateShapeTextures runs and again after Particle_FreeShapeTextures.
D3DTexture* g_shapes[kShapeSlots] = {};
D3DTexture* g_entry16 = nullptr;
// When an entry has a page entry, DrawParticles draws it in place of the matching g_shapes
// texture.
EmbeddedImage* g_shape_images[PARTICLE_SHAPE_COUNT] = {};

// The white slot's "RAW " block; the texture owns it and frees it with
// itself.
struct WhiteBlock {
  // Set to "RAW " before the block is handed to GR_D3D_CreateTextureFromData.
  char magic[4];
  int32_t width;
  int32_t height;
  int32_t kind;
  // Every word is set to 0xFFFFFFFF, so each pixel has all bits set.
  uint32_t pixels[64 * 64];
};

// The wiggles at the phases the drawing uses: (k mod 16) / 4.
constexpr FoldTable<16, 4> kDrawFold;

// Packs alpha into the top byte over the colour's low 24 bits. For example, alpha 0.5 gives
// trunc(127.5) = 127, so the result is 0x7F000000 | colour. A NaN alpha fails the test a > 0 and
// gives 0, and alpha above 1 is capped at 255.
uint32_t VertexColour(int32_t colour, float alpha) {
  double a = std::trunc(double(alpha) * 255.0);
  if (!(a > 0.0)) a = 0.0;
  if (a > 255.0) a = 255.0;
  return uint32_t(a) << 24 | (uint32_t(colour) & 0xFFFFFFu);
}

// Draws a textured quad as six triangle-list vertices. Here hx and hy are half extents, and angle
// is in degrees, with positive values turning the quad the other way from the screen's downward y.
void DrawShape(D3DTexture* texture, float x, float y, float hx, float hy, double angle,
               uint32_t colour) {
  // Vertices are 24 bytes each; on a null batch nothing is drawn.
  auto* v =
      static_cast<Vertex24*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, texture, 24, 6));
  if (v == nullptr) return;
  // The centre is truncated toward zero, so quads sit on whole units.
  const float cx = std::trunc(x);
  const float cy = std::trunc(y);
  // The two triangles are (-1,-1),(1,-1),(1,1) and (1,1),(-1,1),(-1,-1). Each corner's signs also
  // pick its texture coordinates.
  static const float kCorner[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {1, 1}, {-1, 1}, {-1, -1}};
  const float z = g_DrawStates.draw_depth;
  // Angles within 0.0001 degrees of zero skip the sine and cosine.
  if (std::fabs(angle) < 0.0001) {
    // The quad's four edges, each worked out once for the corners that
    // share it.
    const float l = float(cx + double(-1.0f * hx));
    const float r = float(cx + double(hx));
    const float t = float(cy + double(-1.0f * hy));
    const float b = float(cy + double(hy));
    v[0] = {0.0f, 0.0f, colour, l, t, z};
    v[1] = {1.0f, 0.0f, colour, r, t, z};
    v[2] = {1.0f, 1.0f, colour, r, b, z};
    v[3] = {1.0f, 1.0f, colour, r, b, z};
    v[4] = {0.0f, 1.0f, colour, l, b, z};
    v[5] = {0.0f, 0.0f, colour, l, t, z};
    return;
  }
  // Rotation example: at 90 degrees c = 0 and s = 1, so the corner (1,-1) with hx = hy = 1 lands
  // at (cx - 1, cy - 1).
  const double a = angle * kRadians;
  const double c = std::cos(a);
  const double s = std::sin(a);
  for (int32_t k = 0; k < 6; ++k) {
    const double dx = kCorner[k][0] * hx;
    const double dy = kCorner[k][1] * hy;
    v[k].x = float(cx + (c * dx + s * dy));
    v[k].y = float(cy + (-s * dx + c * dy));
    v[k].z = z;
    // The texture coordinates follow the unrotated corner, so the image turns with the quad.
    v[k].u = kCorner[k][0] > 0 ? 1.0f : 0.0f;
    v[k].v = kCorner[k][1] > 0 ? 1.0f : 0.0f;
    v[k].colour = colour;
  }
}

// Draws the system's particles until one ends the drawing; the blend mode
// goes back to normal in any case.
void DrawParticles(const CParticleSystem* s) {
  // Holds the blend mode last set, so the mode changes only where additive and normal types
  // alternate.
  bool additive = false;
  const int32_t n = s->particle_count;
  // Types and sprites do not change while a system is drawn: they are
  // looked up again only where the type changes.
  int32_t type = -1;
  const CParticleType* t = nullptr;
  CSprite* type_sprite = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    // With old_to_new set, particles are drawn from index 0 upward; otherwise they are drawn from
    // the last index down.
    const CParticle* p = s->particles[s->old_to_new ? i : n - 1 - i];
    // A particle whose lifetime is zero or less stops the rest of the system from being drawn.
    if (p->lifetime <= 0) break;
    // A null t forces a new look-up, so after a missing type the next particle retries even when
    // it has the same type number.
    if (p->type != type || t == nullptr) {
      type = p->type;
      t = ParticleType_Get(type);
      // A particle of a missing type is skipped and not drawn.
      if (t == nullptr) continue;
      type_sprite = Sprite_Exists(t->sprite) ? Sprite_Get(t->sprite) : nullptr;
    }
    CSprite* sprite = type_sprite;
    int32_t frame = 0;
    if (sprite != nullptr) {
      if (t->animate && t->stretch) {
        // A stretched animation spreads the sprite's frames over the whole life. For example, 8
        // frames at age 5 of 20 gives 8*5/20 = 2, plus start_frame. The 64-bit product keeps
        // frame_count * age from overflowing.
        frame = int32_t(int64_t(sprite->frame_count) * p->age / p->lifetime) + p->start_frame;
      } else if (t->animate) {
        frame = p->start_frame + p->age;
      } else {
        frame = p->start_frame;
      }
      // A sprite with no frames ends the drawing of the remaining particles.
      if (sprite->frame_count <= 0) break;
    } else if (t->shape < 0 || t->shape >= PARTICLE_SHAPE_COUNT) {
      break;
    }
    double angle = p->orientation;
    if (t->orientation_relative) angle += p->direction;
    // The wiggle phases are offset by seed, so particles of one type wobble out of step;
    // orientation uses twice the seed that size uses.
    angle += kDrawFold.At((p->age + 2 * p->seed) % 16) * t->orientation_wiggle;
    const double size = kDrawFold.At((p->age + p->seed) % 16) * t->size_wiggle + p->size;
    if (t->additive != 0 && !additive) {
      GR_D3D_SetBlendMode(1);
      additive = true;
    } else if (t->additive == 0 && additive) {
      GR_D3D_SetBlendMode(0);
      additive = false;
    }
    // Particle positions are relative to the system's position.
    const float x = p->x + s->x;
    const float y = p->y + s->y;
    const float xs = float(size * t->xscale);
    const float ys = float(size * t->yscale);
    if (sprite != nullptr) {
      sprite->DrawExt(float(frame), x, y, xs, ys, float(angle), uint32_t(p->colour), p->alpha);
    } else if (EmbeddedImage* image = g_shape_images[t->shape];
               image != nullptr && image->page_entry != nullptr) {
      // Unlike DrawExt, this call takes the angle in radians, about its 32, 32 origin.
      GR_PageEntry_DrawTransformed(image->page_entry, 32.0f, 32.0f, x, y, xs, ys,
                                   float(angle * 0.017453292), uint32_t(p->colour), p->alpha);
    } else {
      // Half extents of 32 times the scale make an unscaled shape 64 units across.
      DrawShape(g_shapes[t->shape], x, y, 32.0f * xs, 32.0f * ys, angle,
                VertexColour(p->colour, p->alpha));
    }
  }
  // This runs after a break as well, so the next draw starts in normal blending.
  GR_D3D_SetBlendMode(0);
}

}  // namespace

// Unlike the other draw entry points, this one ignores auto_draw.
void ParticleSystem_Draw(int32_t system) {
  if (const CParticleSystem* s = ParticleSystem_Get(system)) DrawParticles(s);
}

void ParticleSystem_DrawElement(int32_t system) {
  const CParticleSystem* s = ParticleSystem_Get(system);
  if (s != nullptr && s->auto_draw) DrawParticles(s);
}

// Systems are drawn in slot order; a depth counts when it lies within 0.01 of the requested one.
void ParticleSystem_DrawAtDepth(float depth) {
  for (int32_t k = 0; k < ParticleSystem_SlotCount(); ++k) {
    const CParticleSystem* s = ParticleSystem_Get(k);
    if (s != nullptr && s->auto_draw && std::fabs(s->depth - depth) < 0.01f) DrawParticles(s);
  }
}

float ParticleSystem_MaxDepth() {
  float best = kNoDepth;
  for (int32_t k = 0; k < ParticleSystem_SlotCount(); ++k) {
    const CParticleSystem* s = ParticleSystem_Get(k);
    if (s != nullptr && s->auto_draw && s->depth > best) best = s->depth;
  }
  return best;
}

// Returns the greatest depth strictly below the given one, or kNoDepth. Starting from
// ParticleSystem_MaxDepth, repeated calls visit each distinct depth downward.
float ParticleSystem_NextDepthBelow(float depth) {
  float best = kNoDepth;
  for (int32_t k = 0; k < ParticleSystem_SlotCount(); ++k) {
    const CParticleSystem* s = ParticleSystem_Get(k);
    if (s != nullptr && s->auto_draw && s->depth < depth && s->depth > best) best = s->depth;
  }
  return best;
}

void Particle_CreateShapeTextures() {
  // Freeing first means a second call replaces the earlier textures instead of keeping them.
  Particle_FreeShapeTextures();
  for (int32_t k = 0; k < PARTICLE_SHAPE_COUNT; ++k) g_shapes[k] = GR_D3D_TextureFromTable(k + 1);
  // Entry 16 is held apart from the shape slots and is freed along with them.
  g_entry16 = GR_D3D_TextureFromTable(16);
  auto* block = static_cast<WhiteBlock*>(MM_Alloc(sizeof(WhiteBlock)));
  // If the allocation fails, slot 14 stays null and the other slots are already made.
  if (block == nullptr) return;
  std::memcpy(block->magic, "RAW ", 4);
  block->width = 64;
  block->height = 64;
  block->kind = 0;
  for (uint32_t& pixel : block->pixels) pixel = 0xFFFFFFFFu;
  TextureDescription description{};
  g_shapes[kWhiteSlot] =
      GR_D3D_CreateTextureFromData(block, int32_t(sizeof(WhiteBlock)), &description, false);
  // Creation failed, so no texture owns the block and it is freed here.
  if (g_shapes[kWhiteSlot] == nullptr) MM_Free(block);
}

void Particle_FindShapeImages() {
  for (int32_t k = 0; k < PARTICLE_SHAPE_COUNT; ++k) {
    // Entries may be null; drawing then falls back to the shape textures.
    g_shape_images[k] = GR_EmbeddedImage_Find(kShapeNames[k], true);
  }
}

void Particle_FreeShapeTextures() {
  for (D3DTexture*& texture : g_shapes) {
    if (texture != nullptr) GR_D3D_FreeTexture(texture);
    texture = nullptr;
  }
  if (g_entry16 != nullptr) GR_D3D_FreeTexture(g_entry16);
  g_entry16 = nullptr;
  // The images are not freed here; only the pointers are cleared.
  for (EmbeddedImage*& image : g_shape_images) image = nullptr;
}

// Indices outside 0..14 give null rather than reading past the array.
D3DTexture* Particle_ShapeTexture(int32_t slot) {
  return slot >= 0 && slot < kShapeSlots ? g_shapes[slot] : nullptr;
}
