// Drawing posed skeletons into the vertex batch: region and mesh
// attachments with clipping, per-slot blend modes, the tint-black uniform
// of the current shader, the collision shapes; and the draws behind
// draw_skeleton, draw_skeleton_instance, draw_skeleton_time,
// draw_skeleton_collision and the sprites' own draws.
#include <bit>
#include <cmath>
#include <vector>

#include "runner/graphics/drawing/draw_shapes.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_skeleton.h"
#include "runner/render/draw_states.h"
#include "runner/render/native_shader.h"
#include "runner/render/render_state.h"
#include "runner/render/shader_table.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/sequences/skeletons/skeleton_sprite.h"
#include "runner/world/instances/instance.h"

namespace {

// Blend factors as the render states take them.
constexpr uint32_t kOne = 2;
constexpr uint32_t kInvSrcColour = 4;
constexpr uint32_t kSrcAlpha = 5;
constexpr uint32_t kInvSrcAlpha = 6;
constexpr uint32_t kDestColour = 9;

// Two triangles, 0-1-2 and 2-3-0, cover the four corners of a region quad.
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

// Records the shader whose tint uniform was last looked up, that uniform's handle (-1 when
// absent), the last tint values sent, and a flag that forces a resend after a shader switch.
struct TintCache {
  const Shader* shader = nullptr;
  int32_t handle = -1;
  float sent[4] = {};
  bool changed = false;
};
TintCache g_Tint;

// A single vertex buffer shared by the skeleton draws and the slot hit test. A pointer taken from
// it stays valid only until a later call grows it.
std::vector<float> g_Scratch;

// Mode 1 keeps the source alpha factor and uses kOne for the destination. Mode 2 uses the
// destination colour as the source factor. Mode 3 uses kOne with the inverse source colour. Any
// other mode keeps source alpha with inverse source alpha.
void SlotBlend(int32_t mode) {
  uint32_t source = kSrcAlpha;
  uint32_t destination = kInvSrcAlpha;
  switch (mode) {
    case 1: destination = kOne; break;
    case 2: source = kDestColour; break;
    case 3: source = kOne; destination = kInvSrcColour; break;
    default: break;
  }
  RenderState_SetBlendFactors(source, destination);
}

// Truncates toward zero and keeps the low 8 bits. For example, 127.9 gives 127, and values outside
// 0–255 wrap through the low byte.
uint32_t Byte(float value) { return uint32_t(int32_t(value)) & 0xFFu; }

// Sends the tint when it differs from the last one sent (or the shader
// changed), flushing what was drawn under the old one first.
void SendTint(const float tint[4]) {
  if (!g_Tint.changed && tint[0] == g_Tint.sent[0] && tint[1] == g_Tint.sent[1] &&
      tint[2] == g_Tint.sent[2] && tint[3] == g_Tint.sent[3]) {
    return;
  }
  // Vertices already batched are flushed first so that they draw with the tint that was current
  // when they were added.
  GR_D3D_FlushVerts();
  for (int32_t i = 0; i < 4; ++i) g_Tint.sent[i] = tint[i];
  g_Tint.changed = false;
  // The uniform setter takes doubles, so the floats are widened.
  const double values[4] = {tint[0], tint[1], tint[2], tint[3]};
  NativeShader_SetUniformF(g_Tint.handle, 4, values);
}

void DrawBoundsLine(float x1, float y1, float x2, float y2) {
  // With no shader wanted, the shared line drawer is used. Otherwise two vertices are written
  // directly into the batch as a line list.
  if (g_ShaderState.wanted == nullptr) {
    Draw_Line(x1, y1, x2, y2);
    return;
  }
  auto* v = static_cast<Vertex24*>(GR_D3D_AllocVerts(PRIMITIVE_LINE_LIST, nullptr, 24, 2));
  const uint32_t colour = Draw_GetColour();
  const float z = g_DrawStates.draw_depth;
  // Fields in order: u, v, colour, x, y, depth.
  v[0] = {0.0f, 0.0f, colour, x1, y1, z};
  v[1] = {0.0f, 0.0f, colour, x2, y2, z};
}

// A temporary instance over the sprite's data, freed with the scope.
struct TemporaryInstance {
  explicit TemporaryInstance(const sk::SkeletonData* data) { instance.Init(data); }
  CSkeletonInstance instance;
};

// The instance's animation and skin as draw_skeleton sets them: a name
// that differs from the current one, else (no name) the first animation
// and the default skin.
void ApplyNames(CSkeletonInstance* state, const char* animation, const char* skin) {
  sk::Runtime* runtime = Skeleton_Runtime();
  if (animation != nullptr) {
    // Compares against the animation on track 0. A name that matches leaves the state as it is.
    if (std::string(animation) != state->GetAnimationName(0)) state->SelectAnimation(animation);
  } else {
    state->SelectAnimation(nullptr);
  }
  // Without a skeleton, the skin step is skipped.
  if (state->skeleton == nullptr) return;
  if (skin != nullptr) {
    if (std::string(skin) != state->GetSkinName()) {
      // After a skin change, the slots return to the setup pose so that the new skin's attachments
      // are the ones shown.
      runtime->SkeletonSetSkinByName(state->skeleton, skin);
      runtime->SkeletonSetSlotsToSetupPose(state->skeleton);
    }
  } else {
    state->SetSkin(nullptr);
  }
}

}  // namespace

// Grows the buffer to the next power of two at or above the request and never shrinks it. For
// example, 8 stays 8, 9 becomes 16, and 100 becomes 128. A non-positive request returns the
// current data, which may be null while the buffer is empty.
float* Skeleton_GetVertexScratch(int32_t floats) {
  if (floats > 0 && g_Scratch.size() < size_t(floats)) {
    g_Scratch.resize(std::bit_ceil(size_t(floats)));
  }
  return g_Scratch.data();
}

void Skeleton_Draw(CSkeletonSprite* sprite, sk::Skeleton* skeleton, uint32_t colour,
                   float alpha) {
  if (skeleton == nullptr) return;
  sk::Runtime* runtime = Skeleton_Runtime();
  // Red sits in the low byte of colour, green in the next, and blue in the third.
  const float cr = float(colour & 0xFF) / 255.0f;
  const float cg = float((colour >> 8) & 0xFF) / 255.0f;
  const float cb = float((colour >> 16) & 0xFF) / 255.0f;
  // The four blend states are saved here and restored after the loop, because SlotBlend changes
  // them for each slot.
  const bool blend_modes = g_DrawState.skeleton_blend_modes;
  uint32_t saved[4] = {};
  const int32_t kBlendStates[4] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};
  if (blend_modes) {
    for (int32_t i = 0; i < 4; ++i) saved[i] = RenderState_Get(&g_RenderState, kBlendStates[i]);
  }
  const Shader* shader = g_ShaderState.wanted;
  // When the wanted shader changes, its tint uniform is looked up again and the next tint is
  // forced out even if its values match.
  if (shader != g_Tint.shader) {
    g_Tint.shader = shader;
    g_Tint.changed = true;
    g_Tint.handle = shader != nullptr ? NativeShader_FindUniform(shader, "bl_SpineTintBlackColour")
                                      : -1;
  }
  const float depth = g_DrawStates.draw_depth;
  std::vector<float> clipped_uvs;
  for (sk::Slot* slot : skeleton->draw_order) {
    sk::Attachment* attachment = slot->attachment;
    if (attachment == nullptr) continue;
    if (blend_modes) SlotBlend(slot->data->blend_mode);
    sk::Color tint_colour{1.0f, 1.0f, 1.0f, 1.0f};
    if (attachment->type == sk::ATTACHMENT_REGION) {
      tint_colour = static_cast<sk::RegionAttachment*>(attachment)->color;
    } else if (attachment->type == sk::ATTACHMENT_MESH) {
      tint_colour = static_cast<sk::MeshAttachment*>(attachment)->color;
    }
    const sk::Color& sc = skeleton->color;
    const sk::Color& lc = slot->color;
    // Packs alpha in the top byte and red in the bottom. For example, an all-white skeleton, slot,
    // attachment and colour with alpha 0.5 gives an alpha byte of 127.
    const uint32_t vertex_colour =
        Byte(sc.a * lc.a * tint_colour.a * alpha * 255.0f) << 24 |
        Byte(sc.b * lc.b * tint_colour.b * cb * 255.0f) << 16 |
        Byte(sc.g * lc.g * tint_colour.g * cg * 255.0f) << 8 |
        Byte(sc.r * lc.r * tint_colour.r * cr * 255.0f);
    // The tint is sent only when the shader has the uniform. A slot without a dark colour tints
    // with black.
    if (shader != nullptr && g_Tint.handle >= 0) {
      const sk::Color dark = slot->has_dark ? slot->dark : sk::Color{0.0f, 0.0f, 0.0f, 1.0f};
      const float tint[4] = {cr * dark.r, cg * dark.g, cb * dark.b, alpha};
      SendTint(tint);
    }
    const float* vertices = nullptr;
    const float* uvs = nullptr;
    const uint16_t* indices = nullptr;
    int32_t vertex_floats = 0;
    int32_t index_count = 0;
    int32_t texture = -1;
    if (attachment->type == sk::ATTACHMENT_REGION) {
      auto* region = static_cast<sk::RegionAttachment*>(attachment);
      float* out = Skeleton_GetVertexScratch(8);
      runtime->RegionComputeWorldVertices(region, slot->bone, out);
      vertices = out;
      vertex_floats = 8;
      uvs = region->uvs;
      indices = kQuadIndices;
      index_count = 6;
      if (region->region != nullptr && region->region->page != nullptr) {
        texture = region->region->page->texture;
      }
    } else if (attachment->type == sk::ATTACHMENT_MESH) {
      auto* mesh = static_cast<sk::MeshAttachment*>(attachment);
      const int32_t count = mesh->world_vertices_length;
      float* out = Skeleton_GetVertexScratch(count);
      runtime->VertexComputeWorldVertices(mesh, slot, count, out);
      vertices = out;
      vertex_floats = count;
      uvs = mesh->uvs.data();
      indices = mesh->triangles.data();
      index_count = int32_t(mesh->triangles.size());
      if (mesh->region != nullptr && mesh->region->page != nullptr) {
        texture = mesh->region->page->texture;
      }
    } else if (attachment->type == sk::ATTACHMENT_CLIPPING) {
      // The clipper is created on first use and kept on the sprite. A clipping slot itself draws
      // nothing, so the loop moves on.
      if (sprite->clipper == nullptr) sprite->clipper = runtime->ClippingCreate();
      if (sprite->clipper != nullptr) {
        runtime->ClipStart(sprite->clipper, slot, static_cast<sk::ClippingAttachment*>(attachment));
      }
      continue;
    } else {
      continue;
    }
    // While clipping is active, the attachment's geometry is replaced by the clipper's output
    // before drawing.
    if (sprite->clipper != nullptr && runtime->IsClipping(sprite->clipper) && index_count > 0) {
      runtime->ClipTriangles(sprite->clipper, vertices, vertex_floats, indices, index_count, uvs);
      vertices = sprite->clipper->clipped_vertices.data();
      vertex_floats = int32_t(sprite->clipper->clipped_vertices.size());
      uvs = sprite->clipper->clipped_uvs.data();
      indices = sprite->clipper->clipped_triangles.data();
      index_count = int32_t(sprite->clipper->clipped_triangles.size());
    }
    D3DTexture* page = texture >= 0 ? GR_Texture_GetD3DTexture(texture) : nullptr;
    // Attachments with no texture page, no vertices or no indices are skipped. Their slot still
    // ends any clip below.
    if (vertex_floats > 0 && index_count > 0 && page != nullptr) {
      auto* out = static_cast<Vertex24*>(
          GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, page, 24, index_count));
      for (int32_t i = 0; i < index_count; ++i) {
        const int32_t k = indices[i];
        // An index past the vertices the runtime gave draws at the origin.
        const bool inside = 2 * k + 1 < vertex_floats;
        out[i] = {inside ? uvs[2 * k] : 0.0f, inside ? uvs[2 * k + 1] : 0.0f, vertex_colour,
                  inside ? vertices[2 * k] : 0.0f, inside ? vertices[2 * k + 1] : 0.0f, depth};
      }
    }
    // Called for each drawn slot so that a clip can stop at its end slot. ClipEnd after the loop
    // closes any clip still open.
    if (sprite->clipper != nullptr) runtime->ClipEndSlot(sprite->clipper, slot);
  }
  if (sprite->clipper != nullptr) runtime->ClipEnd(sprite->clipper);
  // Puts back the blend states saved before the slot loop.
  if (blend_modes) {
    for (int32_t i = 0; i < 4; ++i) RenderState_Set(&g_RenderState, kBlendStates[i], saved[i]);
  }
}

// Draws the outline of the bounds box, then each polygon closed from its last point back to its
// first.
void Skeleton_DrawBounds(sk::SkeletonBounds* bounds) {
  if (bounds == nullptr) return;
  const float x0 = bounds->min_x, y0 = bounds->min_y, x1 = bounds->max_x, y1 = bounds->max_y;
  DrawBoundsLine(x0, y0, x0, y1);
  DrawBoundsLine(x0, y1, x1, y1);
  DrawBoundsLine(x1, y1, x1, y0);
  DrawBoundsLine(x1, y0, x0, y0);
  for (const std::vector<float>& polygon : bounds->polygons) {
    const size_t points = polygon.size() / 2;
    for (size_t i = 0; i < points; ++i) {
      const size_t j = (i + 1) % points;
      DrawBoundsLine(polygon[2 * i], polygon[2 * i + 1], polygon[2 * j], polygon[2 * j + 1]);
    }
  }
}

// When the current instance has skeleton state, that state is posed and drawn, along with its
// collision shapes if asked. Otherwise the sprite's own skeleton draws with no names, using a
// temporary instance.
void Skeleton_DrawSprite(CSprite* sprite, float frame, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha) {
  if (sprite == nullptr || sprite->skeleton == nullptr) return;
  Skeleton_Runtime()->BoneSetYDown(true);
  CInstance* owner = SkeletonCurrentInstance;
  if (owner != nullptr && owner->skeleton != nullptr) {
    CSkeletonInstance* state = owner->skeleton;
    state->Pose(frame, x, y, xscale, yscale, angle, owner, nullptr);
    Skeleton_Draw(sprite->skeleton, state->skeleton, colour, alpha);
    if (state->draw_collision) Skeleton_DrawBounds(state->bounds);
    return;
  }
  sprite->skeleton->DrawSkeleton(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour,
                                 alpha, nullptr);
}

void CSkeletonSprite::DrawSkeleton(const char* animation, const char* skin, float frame, float x,
                                   float y, float xscale, float yscale, float angle,
                                   uint32_t colour, float alpha, CInstance* instance) {
  Skeleton_Runtime()->BoneSetYDown(true);
  if (instance != nullptr && instance->skeleton != nullptr) {
    CSkeletonInstance* state = instance->skeleton;
    ApplyNames(state, animation, skin);
    // Unlike the sprite draw, this poses without an owning instance.
    state->Pose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    Skeleton_Draw(this, state->skeleton, colour, alpha);
    return;
  }
  // The temporary skeleton is freed when this scope ends, after the draw.
  TemporaryInstance temporary(skeleton_data);
  ApplyNames(&temporary.instance, animation, skin);
  temporary.instance.Pose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
  Skeleton_Draw(this, temporary.instance.skeleton, colour, alpha);
}

void CSkeletonSprite::DrawInstance(CSkeletonInstance* source, const char* animation,
                                   const char* skin, float frame, float x, float y, float xscale,
                                   float yscale, float angle, uint32_t colour, float alpha) {
  if (source == nullptr || source->skeleton == nullptr) return;
  Skeleton_Runtime()->BoneSetYDown(true);
  // Works on a copy so that the source instance's state is left unchanged.
  CSkeletonInstance copy;
  copy.CopyFrom(source);
  if (copy.skeleton == nullptr) return;
  copy.SelectAnimation(animation);
  copy.SetSkin(skin);
  copy.Pose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
  // The source's current attachments are set by slot name after posing, so the drawn attachments
  // are the source's, whatever the pose chose.
  for (const auto& slot : source->skeleton->slots) {
    const char* name = slot->data->name.c_str();
    if (slot->attachment != nullptr) {
      copy.SetAttachment(name, slot->attachment->name.c_str(), true);
    } else {
      copy.SetAttachment(name, nullptr, true);
    }
  }
  Skeleton_Draw(this, copy.skeleton, colour, alpha);
}

void CSkeletonSprite::DrawAtTime(const char* animation, const char* skin, float time, float x,
                                 float y, float xscale, float yscale, float angle,
                                 uint32_t colour, float alpha) {
  Skeleton_Runtime()->BoneSetYDown(true);
  TemporaryInstance temporary(skeleton_data);
  temporary.instance.SelectAnimation(animation);
  temporary.instance.SetSkin(skin);
  // Poses at an animation time rather than at a frame.
  temporary.instance.PoseAtTime(time, x, y, xscale, yscale, angle);
  Skeleton_Draw(this, temporary.instance.skeleton, colour, alpha);
}

void CSkeletonSprite::DrawCollision(const char* animation, float frame, float x, float y,
                                    float xscale, float yscale, float angle, CSprite* sprite) {
  Skeleton_Runtime()->BoneSetYDown(true);
  TemporaryInstance temporary(skeleton_data);
  temporary.instance.SelectAnimation(animation);
  // The sprite is passed to Pose, which the other draws leave null.
  temporary.instance.Pose(frame, x, y, xscale, yscale, angle, nullptr, sprite);
  Skeleton_DrawBounds(temporary.instance.bounds);
}

// Drops the cached shader and uniform handle so that the next draw looks them up again, and frees
// the scratch buffer's memory.
void Skeleton_Reset() {
  g_Tint = TintCache{};
  g_Scratch.clear();
  g_Scratch.shrink_to_fit();
}
