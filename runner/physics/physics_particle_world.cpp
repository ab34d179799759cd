// The world's particles as scripts see them: pixels and degrees converted,
// group slots, region deletion, the data written to buffers and the
// particles drawn as sprite quads.
#include <algorithm>
#include <cmath>

#include "runner/base/int_arith.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/quad_writer.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/physics/physics_shape_checks.h"
#include "runner/physics/physics_world.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"

namespace {

constexpr float kPi = 3.1415927f;
// The polygon radius given to boxes and polygons used for deleting particles or building groups.
constexpr float kSkin = 0.01f;

// The alpha byte is the low byte of the whole alpha x 255, as the
// processor converts it: NaN and values beyond 32 bits give 0.
PhysicsParticleColour ColourOf(uint32_t colour, float alpha) {
  // The colour's low byte is read as red, then green, then blue. An alpha of 0.5 gives 127.5,
  // which is truncated to 127.
  return {uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF),
          uint8_t(IntArith_TruncInt32(double(alpha * 255.0f)) & 0xFF)};
}

// A particle with no flags matches any mask; otherwise it needs at least one flag in the mask.
// Category 0 matches every particle, and any other category must equal the particle's stored user
// data.
bool Selected(uint32_t flags, intptr_t user_data, uint32_t type_mask, int32_t category) {
  return (flags == 0 || (flags & type_mask) != 0) &&
         (category == 0 || int32_t(user_data) == category);
}

// A sprite frame's page entry and texture, when both exist.
struct Frame {
  const TexturePageEntry* entry = nullptr;
  TextureEntry* texture = nullptr;
  int32_t crop_width = 1;
  int32_t crop_height = 1;
};

bool FrameOf(const CSprite* sprite, int32_t sub_image, Frame* frame) {
  if (sprite->entries == nullptr || sprite->frame_count <= 0) return false;
  // The frame index wraps both ways: with 4 frames, 5 gives 1 and -1 gives -1 + 4 = 3.
  int32_t k = sub_image % sprite->frame_count;
  if (k < 0) k += sprite->frame_count;
  frame->entry = sprite->entries[k];
  if (frame->entry == nullptr || !GR_Texture_Exists(frame->entry->texture_id)) return false;
  frame->texture = GR_Texture_GetEntry(frame->entry->texture_id);
  if (frame->texture == nullptr) return false;
  // The crop size is at least 1 pixel, so a page entry with a zero target size still draws a quad.
  frame->crop_width = std::max<int32_t>(frame->entry->target_width, 1);
  frame->crop_height = std::max<int32_t>(frame->entry->target_height, 1);
  return true;
}

void WriteQuad(Vertex24* v, const QuadCorners& q, float u0, float v0, float u1, float v1,
               uint32_t colour, float z) {
  // Corners 0 to 3 take the texture coordinates (u0,v0), (u1,v0), (u1,v1), (u0,v1) and form the
  // two triangles 0-1-2 and 2-3-0, six vertices per particle.
  const float us[4] = {u0, u1, u1, u0};
  const float vs[4] = {v0, v0, v1, v1};
  static constexpr int32_t kOrder[6] = {0, 1, 2, 2, 3, 0};
  for (int32_t i = 0; i < 6; ++i) {
    const int32_t k = kOrder[i];
    v[i] = {us[k], vs[k], colour, q.x[k], q.y[k], z};
  }
}

}  // namespace

int32_t CPhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float vx, float vy,
                                      uint32_t colour, float alpha, int32_t category) {
  PhysicsParticleDef def;
  def.flags = flags;
  // Pixel positions and velocities are multiplied by the scale into world units. The category is
  // stored as user data, which Selected and the category flag setter compare against.
  def.position.Set(scale * x, scale * y);
  def.velocity.Set(scale * vx, scale * vy);
  def.colour = ColourOf(colour, alpha);
  def.user_data = category;
  return particles.CreateParticle(def);
}

void CPhysicsWorld::DeleteParticle(int32_t index) { particles.DestroyParticle(index); }

void CPhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius) {
  b2CircleShape circle;
  // The circle sits at the shape's origin and the transform carries it to the scaled centre.
  circle.m_radius = scale * radius;
  circle.m_p.SetZero();
  b2Transform xf(b2Vec2(scale * x, scale * y), b2Rot(0.0f));
  particles.DestroyParticlesInShape(circle, xf);
}

void CPhysicsWorld::DeleteParticlesInBox(float x, float y, float half_width, float half_height) {
  b2PolygonShape box;
  box.SetAsBox(scale * half_width, scale * half_height);
  box.m_radius = kSkin;
  b2Transform xf(b2Vec2(scale * x, scale * y), b2Rot(0.0f));
  particles.DestroyParticlesInShape(box, xf);
}

bool CPhysicsWorld::DeleteParticlesInPolygon(const b2Vec2* points, int32_t count) {
  b2Vec2 scaled[b2_maxPolygonVertices];
  // The count is clipped to the library's vertex maximum, so points beyond it are dropped, and
  // only the first n are scaled.
  const int32_t n = std::min<int32_t>(count, b2_maxPolygonVertices);
  for (int32_t i = 0; i < n; ++i) scaled[i] = scale * points[i];
  // The library aborts on a polygon it cannot make.
  if (n < 3) {
    PhysicsShape_ReportCheck("3 <= count && count <= b2_maxPolygonVertices");
    return false;
  }
  if (!PhysicsShape_PolygonAcceptable(scaled, n)) {
    PhysicsShape_ReportCheck("the points enclose no area");
    return false;
  }
  b2PolygonShape polygon;
  polygon.Set(scaled, n);
  polygon.m_radius = kSkin;
  b2Transform xf;
  xf.SetIdentity();
  particles.DestroyParticlesInShape(polygon, xf);
  return true;
}

void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags) {
  // An index outside the current particle count is ignored.
  if (index >= 0 && index < particles.Count()) particles.flags[size_t(index)] = flags;
}

void CPhysicsWorld::SetParticleFlagsByCategory(int32_t category, uint32_t flags) {
  for (int32_t i = 0; i < particles.Count(); ++i) {
    // Category 0 sets the flags of every particle.
    if (category == 0 || int32_t(particles.user_data[size_t(i)]) == category) {
      particles.flags[size_t(i)] = flags;
    }
  }
}

void CPhysicsWorld::WriteParticleData(IBuffer* buffer, uint32_t flags, int32_t start, int32_t end) {
  const int32_t count = particles.Count();
  // The range is half open, [start, end), and start must be a real index, so an empty world or
  // start == count writes nothing.
  if (start < 0 || start >= count || end < start || end > count) return;
  // The buffer is sought back to this position afterwards, so the caller can read the data from
  // where writing began.
  const int32_t position = buffer->position;
  const float inv = 1.0f / scale;
  for (int32_t i = start; i < end; ++i) {
    const size_t k = size_t(i);
    // The fields are written per particle in bit order 1, 2, 4, 8, 16. For example, flags 3 writes
    // a u32 of flags and then two f32 position values, 12 bytes per particle.
    if ((flags & 1) != 0) buffer->WriteNumber(BUFFER_U32, double(particles.flags[k]));
    if ((flags & 2) != 0) {
      buffer->WriteNumber(BUFFER_F32, double(particles.positions[k].x * inv));
      buffer->WriteNumber(BUFFER_F32, double(particles.positions[k].y * inv));
    }
    if ((flags & 4) != 0) {
      buffer->WriteNumber(BUFFER_F32, double(particles.velocities[k].x * inv));
      buffer->WriteNumber(BUFFER_F32, double(particles.velocities[k].y * inv));
    }
    if ((flags & 8) != 0) {
      const PhysicsParticleColour& c = particles.colours[k];
      // The buffer gets alpha in the top byte, then red, green and blue, unlike the vertex colour
      // below, which has red in the low byte.
      buffer->WriteNumber(BUFFER_U32, double((uint32_t(c.a) << 24) + (uint32_t(c.r) << 16) +
                                             (uint32_t(c.g) << 8) + c.b));
    }
    if ((flags & 16) != 0) {
      buffer->WriteNumber(BUFFER_S32, double(int32_t(particles.user_data[k])));
    }
  }
  buffer->Seek(BUFFER_SEEK_START, position);
}

void CPhysicsWorld::DrawParticles(uint32_t type_mask, int32_t category, CSprite* sprite,
                                  int32_t sub_image) {
  Frame frame;
  if (!FrameOf(sprite, sub_image, &frame)) return;
  const int32_t count = particles.Count();
  int32_t n = 0;
  // Particles are counted first so that each vertex allocation is exactly as big as the quads
  // written into it.
  for (int32_t i = 0; i < count; ++i) {
    if (Selected(particles.flags[size_t(i)], particles.user_data[size_t(i)], type_mask, category)) {
      ++n;
    }
  }
  if (n == 0) return;
  const TexturePageEntry& e = *frame.entry;
  const float x0 = float(e.target_x - sprite->x_origin);
  const float y0 = float(e.target_y - sprite->y_origin);
  const float x1 = x0 + float(frame.crop_width), y1 = y0 + float(frame.crop_height);
  const float tw = frame.texture->texel_width, th = frame.texture->texel_height;
  const float u0 = float(e.source_x) * tw, u1 = float(e.source_x + e.source_width) * tw;
  const float v0 = float(e.source_y) * th, v1 = float(e.source_y + e.source_height) * th;
  const float z = Draw_GetDepth();
  const float inv = 1.0f / scale;
  const int32_t limit = GR_D3D_GetMaxBatchVerts();
  // When all quads fit within the batch limit they go in one allocation; otherwise each chunk
  // holds limit / 6 quads, with at least 1. For example, a limit of 1000 and n of 500 gives 3000 >
  // 1000, so chunks of 166, 166, 166 and 2.
  const int32_t per_chunk = 6 * n <= limit ? n : std::max(limit / 6, 1);
  // The scan index carries across chunks, so each chunk resumes after the last particle the
  // previous chunk wrote.
  int32_t next = 0;  // the particle after the last one written
  for (int32_t left = n; left > 0;) {
    const int32_t chunk = std::min(left, per_chunk);
    auto* v = static_cast<Vertex24*>(
        GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, frame.texture->texture, 24, 6 * chunk));
    for (int32_t written = 0; written < chunk; ++next) {
      const size_t k = size_t(next);
      if (!Selected(particles.flags[k], particles.user_data[k], type_mask, category)) continue;
      const PhysicsParticleColour& c = particles.colours[k];
      // Alpha is clamped to 255 before it is packed into the top byte.
      const uint32_t a = std::min<uint32_t>(uint32_t(float(c.a) / 255.0f * 255.0f), 255);
      const uint32_t colour = a << 24 | uint32_t(c.b) << 16 | uint32_t(c.g) << 8 | c.r;
      const float px = particles.positions[k].x * inv, py = particles.positions[k].y * inv;
      WriteQuad(v + 6 * written, Quad_Place(px, py, x0, y0, x1, y1, 0.0f, 1.0f), u0, v0, u1, v1,
                colour, z);
      ++written;
    }
    left -= chunk;
  }
}

void CPhysicsWorld::DrawParticlesExt(uint32_t type_mask, int32_t category, CSprite* sprite,
                                     int32_t sub_image, float xscale, float yscale, float angle,
                                     uint32_t colour, float alpha) {
  Frame frame;
  if (!FrameOf(sprite, sub_image, &frame)) return;
  const int32_t count = particles.Count();
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (Selected(particles.flags[size_t(i)], particles.user_data[size_t(i)], type_mask, category)) {
      ++n;
    }
  }
  if (n == 0) return;
  const TexturePageEntry& e = *frame.entry;
  // Kept within a byte before the conversion: NaN draws transparent.
  const float scaled = alpha * 255.0f;
  // For example, alpha 0.5 gives 127, alpha 2 gives 510 clamped to 255, and a negative alpha gives
  // 0. Only the low 24 bits of the colour are kept beneath it.
  const int32_t alpha_byte = scaled > 0.0f ? int32_t(std::min(scaled, 255.0f)) : 0;
  const uint32_t vertex_colour = uint32_t(alpha_byte) << 24 | (colour & 0xFFFFFF);
  // The quad's edges are measured from the particle, with the origin offset scaled. For example,
  // an x origin of 16, target_x 0 and xscale 2 give left = -32.
  const float left = -(float(sprite->x_origin - e.target_x) * xscale);
  const float top = -(float(sprite->y_origin - e.target_y) * yscale);
  const float right = float(frame.crop_width) * xscale + left;
  const float bottom = float(frame.crop_height) * yscale + top;
  const float tw = frame.texture->texel_width, th = frame.texture->texel_height;
  const float u0 = float(e.source_x) * tw, u1 = float(e.source_x + e.source_width) * tw;
  const float v0 = float(e.source_y) * th, v1 = float(e.source_y + e.source_height) * th;
  const float z = Draw_GetDepth();
  const float inv = 1.0f / scale;
  // Unlike DrawParticles, all n quads go into a single allocation, and the loop stops once n are
  // written.
  auto* v = static_cast<Vertex24*>(
      GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, frame.texture->texture, 24, 6 * n));
  int32_t written = 0;
  for (int32_t i = 0; i < count && written < n; ++i) {
    const size_t k = size_t(i);
    if (!Selected(particles.flags[k], particles.user_data[k], type_mask, category)) continue;
    const float px = particles.positions[k].x * inv, py = particles.positions[k].y * inv;
    WriteQuad(v + 6 * written, Quad_Place(px, py, left, top, right, bottom, angle, 0.001f), u0, v0,
              u1, v1, vertex_colour, z);
    ++written;
  }
}

void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t group_flags, float x, float y,
                                       float angle, float vx, float vy, float angular_speed,
                                       uint32_t colour, float alpha, float strength,
                                       int32_t category) {
  PhysicsParticleGroupDef& d = group_definition;
  d.flags = flags;
  d.group_flags = group_flags;
  d.position.Set(scale * x, scale * y);
  // The angle is negated while converted, so 90 degrees becomes about -1.5708 radians; the angular
  // speed keeps its sign.
  d.angle = angle * -kPi / 180.0f;
  d.linear_velocity.Set(scale * vx, scale * vy);
  d.angular_velocity = angular_speed * kPi / 180.0f;
  d.colour = ColourOf(colour, alpha);
  d.strength = strength;
  d.destroy_automatically = true;
  d.user_data = category;
}

void CPhysicsWorld::SetParticleGroupCircle(float radius) {
  auto* circle = new b2CircleShape;
  circle->m_p.SetZero();
  // The absolute value lets a negative radius make the same circle.
  circle->m_radius = std::fabs(scale * radius);
  delete group_shape;
  group_shape = circle;
}

void CPhysicsWorld::SetParticleGroupBox(float half_width, float half_height) {
  // A zero half extent becomes 1 before scaling, so (0, 5) builds a box from (1, 5).
  if (half_width == 0.0f) half_width = 1.0f;
  if (half_height == 0.0f) half_height = 1.0f;
  auto* box = new b2PolygonShape;
  box->SetAsBox(scale * half_width, scale * half_height);
  box->m_radius = kSkin;
  delete group_shape;
  group_shape = box;
}

void CPhysicsWorld::SetParticleGroupPolygon() {
  auto* polygon = new b2PolygonShape;
  // The polygon starts empty; AddParticleGroupPoint fills it, and points past the vertex maximum
  // are ignored.
  polygon->m_count = 0;
  polygon->m_radius = kSkin;
  delete group_shape;
  group_shape = polygon;
}

void CPhysicsWorld::AddParticleGroupPoint(float x, float y) {
  // Points are only taken while the pending group shape is a polygon.
  if (group_shape == nullptr || group_shape->GetType() != b2Shape::e_polygon) return;
  auto* polygon = static_cast<b2PolygonShape*>(group_shape);
  if (polygon->m_count >= b2_maxPolygonVertices) return;
  polygon->m_vertices[polygon->m_count++].Set(scale * x, scale * y);
}

int32_t CPhysicsWorld::EndParticleGroup() {
  if (group_shape != nullptr && group_shape->GetType() == b2Shape::e_polygon) {
    auto* polygon = static_cast<b2PolygonShape*>(group_shape);
    b2Vec2 points[b2_maxPolygonVertices];
    const int32_t n = polygon->m_count;
    // The points are copied out first because Set rewrites m_vertices from its input.
    std::copy(polygon->m_vertices, polygon->m_vertices + n, points);
    // The library aborts on points that make no polygon.
    if (n < 3) {
      PhysicsShape_ReportCheck("3 <= count && count <= b2_maxPolygonVertices");
      return -1;
    }
    if (!PhysicsShape_PolygonAcceptable(points, n)) {
      PhysicsShape_ReportCheck("the points enclose no area");
      return -1;
    }
    polygon->Set(points, n);
  }
  // The shape is only lent to the definition for creation. The world keeps group_shape, which
  // later shape setters delete and replace, and a later EndParticleGroup reuses it.
  group_definition.shape = group_shape;
  PhysicsParticleGroup* group = particles.CreateParticleGroup(group_definition);
  group_definition.shape = nullptr;
  // Scripts name groups by this slot index, not by the library pointer.
  const int32_t slot = AllocGroupSlot();
  group_slots[slot] = group;
  return slot;
}

int32_t CPhysicsWorld::AllocGroupSlot() {
  for (int32_t slot = 0; slot < group_slot_count; ++slot) {
    if (group_slots[slot] == nullptr) return slot;
  }
  // The slot table grows by about half: 0 to 1, 1 to 3, 3 to 6, 6 to 10. The new slots start null,
  // and the first of them is returned.
  const int32_t grown = (group_slot_count * 3 + 3) / 2;
  auto* slots = new PhysicsParticleGroup*[size_t(grown)]();
  std::copy(group_slots, group_slots + group_slot_count, slots);
  delete[] group_slots;
  group_slots = slots;
  const int32_t first_new = group_slot_count;
  group_slot_count = grown;
  return first_new;
}

PhysicsParticleGroup* CPhysicsWorld::GroupAt(int32_t slot) const {
  // An out-of-range slot reads as null, so callers can pass any script value.
  return slot >= 0 && slot < group_slot_count ? group_slots[slot] : nullptr;
}

void CPhysicsWorld::ClearGroupSlot(const PhysicsParticleGroup* group) {
  for (int32_t slot = 0; slot < group_slot_count; ++slot) {
    // Every slot holding the group is cleared, not only the first.
    if (group_slots[slot] == group) group_slots[slot] = nullptr;
  }
}

void CPhysicsWorld::JoinParticleGroups(int32_t to, int32_t from) {
  PhysicsParticleGroup* a = GroupAt(to);
  PhysicsParticleGroup* b = GroupAt(from);
  // Joining a group with itself would destroy it.
  if (a == nullptr || b == nullptr || a == b) return;
  particles.JoinParticleGroups(a, b);
}

void CPhysicsWorld::DeleteParticleGroup(int32_t slot) {
  PhysicsParticleGroup* group = GroupAt(slot);
  if (group == nullptr) return;
  // The slot is cleared right away, so it can be reused by the next group.
  particles.DestroyParticlesInGroup(group);
  group_slots[slot] = nullptr;
}
