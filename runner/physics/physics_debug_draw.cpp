// The world's debug drawing through the library's drawer, and an
// instance's own body drawn in the current draw colour.
#include <cmath>

#include "runner/graphics/drawing/draw_shapes.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/physics/physics_joint.h"
#include "runner/physics/physics_object.h"
#include "runner/physics/physics_world.h"

namespace {

// Script flag bits that DrawDebug maps to the library's draw bits; bits 16 and 32 have no mapping
// here and are ignored.
constexpr uint32_t kShapes = 1, kJoints = 2, kCentres = 4, kBoxes = 8, kPairs = 64;
// Length of the centre-of-mass axes, in metres.
constexpr float kAxisLength = 0.4f;

// Maps a 0 to 1 component to a byte: 0.5 gives 127. The mask keeps only the low byte, so values
// above 1 wrap; 1.5 gives 126.
int32_t ColourByte(float component) { return int32_t(component * 255.0f) & 0xFF; }

void SetColour(const b2Color& colour) {
  Draw_SetColour(Colour_MakeRGB(ColourByte(colour.r), ColourByte(colour.g), ColourByte(colour.b)));
}

}  // namespace

// Each vertex is joined to the next, and the modulo closes the outline from the last vertex back
// to the first; library metres are divided by the world scale to give pixels.
void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
  const float f = 1.0f / world_->scale;
  SetColour(colour);
  for (int32 i = 0; i < count; ++i) {
    const b2Vec2& a = v[i];
    const b2Vec2& b = v[(i + 1) % count];
    Draw_Line(a.x * f, a.y * f, b.x * f, b.y * f);
  }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
  const float f = 1.0f / world_->scale;
  SetColour(colour);
  // Fewer than three vertices draw nothing, although the colour has already been set.
  if (count < 3) return;
  // Filled as a fan from vertex 0: five vertices give triangles (0,1,2), (0,2,3) and (0,3,4).
  for (int32 i = 1; i + 1 < count; ++i) {
    Draw_Triangle(v[0].x * f, v[0].y * f, v[i].x * f, v[i].y * f, v[i + 1].x * f, v[i + 1].y * f,
                  false);
  }
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float r, const b2Color& colour) {
  const float f = 1.0f / world_->scale;
  SetColour(colour);
  // The circle is drawn through its bounding box, the centre minus and plus the radius on each
  // axis.
  Draw_Ellipse((c.x - r) * f, (c.y - r) * f, (c.x + r) * f, (c.y + r) * f, true);
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float r, const b2Vec2&,
                                          const b2Color& colour) {
  const float f = 1.0f / world_->scale;
  SetColour(colour);
  // The library's axis argument is not used; only the disc is drawn.
  Draw_Ellipse((c.x - r) * f, (c.y - r) * f, (c.x + r) * f, (c.y + r) * f, false);
}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* centres, float r,
                                        const PhysicsParticleColour* colours, int32_t count) {
  const float f = 1.0f / world_->scale;
  for (int32_t i = 0; i < count; ++i) {
    const PhysicsParticleColour& c = colours[i];
    // Alpha goes in the top byte and red in the lowest, so each particle is drawn in its own
    // colour.
    Draw_SetColour((uint32_t(c.a) << 24) + (uint32_t(c.b) << 16) + (uint32_t(c.g) << 8) + c.r);
    const b2Vec2& p = centres[i];
    Draw_Ellipse((p.x - r) * f, (p.y - r) * f, (p.x + r) * f, (p.y + r) * f, true);
  }
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
  const float f = 1.0f / world_->scale;
  SetColour(colour);
  Draw_Line(p1.x * f, p1.y * f, p2.x * f, p2.y * f);
}

// Draws two axes 0.4 m long from the transform's position: one along the rotation's direction (c,
// s), the other along its perpendicular (-s, c).
void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
  const float f = 1.0f / world_->scale;
  const b2Vec2& p = xf.p;
  const float c = xf.q.c, s = xf.q.s;
  Draw_SetColour(0x0000FF);
  Draw_Line(p.x * f, p.y * f, (p.x + kAxisLength * c) * f, (p.y + kAxisLength * s) * f);
  Draw_SetColour(0xFF0000);
  Draw_Line(p.x * f, p.y * f, (p.x - kAxisLength * s) * f, (p.y + kAxisLength * c) * f);
}

// Only the centre is scaled; the size is added in pixels, so a point keeps its size at any world
// scale.
void CPhysicsDebugRender::DrawPoint(const b2Vec2& p, float size, const b2Color& colour) {
  const float f = 1.0f / world_->scale;
  const float half = 0.5f * size;
  SetColour(colour);
  Draw_Ellipse(p.x * f - half, p.y * f - half, p.x * f + half, p.y * f + half, false);
}

// The library's flags are set only for this one DebugDraw call and cleared after it, so the drawer
// draws nothing at other times.
void CPhysicsWorld::DrawDebug(uint32_t flags) {
  uint32 library = 0;
  if ((flags & kShapes) != 0) library |= b2Draw::e_shapeBit;
  if ((flags & kJoints) != 0) library |= b2Draw::e_jointBit;
  if ((flags & kCentres) != 0) library |= b2Draw::e_centerOfMassBit;
  if ((flags & kBoxes) != 0) library |= b2Draw::e_aabbBit;
  if ((flags & kPairs) != 0) library |= b2Draw::e_pairBit;
  debug_drawer->SetFlags(library);
  world->DebugDraw();
  debug_drawer->SetFlags(0);
}

// Draws the body's fixtures and joints in the current colour, with f turning library metres into
// pixels.
void CPhysicsObject::DebugDraw(float f) {
  if (body == nullptr) return;
  const b2Vec2 origin = body->GetPosition();
  const float a = body->GetAngle();
  // Polygon vertices are local to the body, so each is rotated by the body angle as (x c - y s, x
  // s + y c), then moved by the body position before scaling.
  const float c = std::cos(a), s = std::sin(a);
  for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
       fixture = fixture->GetNext()) {
    const b2Shape* shape = fixture->GetShape();
    if (shape->GetType() == b2Shape::e_circle) {
      const float r = shape->m_radius;
      Draw_Ellipse((origin.x - r) * f, (origin.y - r) * f, (origin.x + r) * f, (origin.y + r) * f,
                   true);
    } else if (shape->GetType() == b2Shape::e_polygon) {
      const auto* polygon = static_cast<const b2PolygonShape*>(shape);
      const int32 n = polygon->m_count;
      for (int32 i = 0; i < n; ++i) {
        const b2Vec2& u = polygon->m_vertices[i];
        const b2Vec2& w = polygon->m_vertices[(i + 1) % n];
        Draw_Line((u.x * c - u.y * s + origin.x) * f, (u.x * s + u.y * c + origin.y) * f,
                  (w.x * c - w.y * s + origin.x) * f, (w.x * s + w.y * c + origin.y) * f);
      }
    }
  }
  for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next) {
    b2Joint* joint = edge->joint;
    // Anchors are scaled once here, so the offsets below are in pixels.
    const b2Vec2 anchor_a = f * joint->GetAnchorA();
    const b2Vec2 anchor_b = f * joint->GetAnchorB();
    switch (joint->GetType()) {
      case e_revoluteJoint:
        // A revolute joint is drawn as a cross 4 pixels wide at anchor A.
        Draw_Line(anchor_a.x - 2.0f, anchor_a.y - 2.0f, anchor_a.x + 2.0f, anchor_a.y + 2.0f);
        Draw_Line(anchor_a.x - 2.0f, anchor_a.y + 2.0f, anchor_a.x + 2.0f, anchor_a.y - 2.0f);
        break;
      case e_prismaticJoint:
        // A prismatic joint is drawn from anchor A to this body's position.
        Draw_Line(anchor_a.x, anchor_a.y, origin.x * f, origin.y * f);
        break;
      case e_distanceJoint:
        // A rope is a distance joint of ours, drawn as ropes always were: not.
        if (const PhysicsJoint* record = JointRegistry_FindByJoint(joint)) {
          if (record->kind == PHYSICS_JOINT_ROPE) break;
        }
        Draw_Line(anchor_a.x, anchor_a.y, anchor_b.x, anchor_b.y);
        break;
      case e_pulleyJoint: {
        auto* pulley = static_cast<b2PulleyJoint*>(joint);
        const b2Vec2 ground_a = f * pulley->GetGroundAnchorA();
        const b2Vec2 ground_b = f * pulley->GetGroundAnchorB();
        // A pulley draws the rope on this body's side, then the line between both ground anchors.
        if (joint->GetBodyA() == body) {
          Draw_Line(anchor_a.x, anchor_a.y, ground_a.x, ground_a.y);
        } else {
          Draw_Line(anchor_b.x, anchor_b.y, ground_b.x, ground_b.y);
        }
        Draw_Line(ground_a.x, ground_a.y, ground_b.x, ground_b.y);
        break;
      }
      default:
        break;
    }
  }
}
