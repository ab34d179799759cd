// Fixture templates, their registry and the checks that keep values the
// library would abort on from reaching it.
#include "runner/physics/physics_fixture.h"

#include <cmath>
#include <map>

#include "runner/core/foundation/runtime_error.h"
#include "runner/physics/physics_shape_checks.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_table.h"

namespace {

// Created once on first use and never deleted; FixtureRegistry_FreeAll only empties it.
std::map<int32_t, CPhysicsFixture*>& Registry() {
  static auto* registry = new std::map<int32_t, CPhysicsFixture*>();
  return *registry;
}
// The next template id; ids start at 1, and FixtureRegistry_FreeAll resets this.
int32_t g_next_template_id = 1;

const char* NameOf(const CInstance* instance) {
  return instance != nullptr ? Object_GetName(instance->object_index) : "<undefined>";
}

}  // namespace

// Defaults until a script changes them: friction 0.2, no restitution or density, not a sensor,
// category 1, colliding with all 16 category bits, group 0.
CPhysicsFixture::CPhysicsFixture(int32_t id_) : id(id_) {
  definition.friction = 0.2f;
  definition.restitution = 0.0f;
  definition.density = 0.0f;
  definition.isSensor = false;
  definition.filter.categoryBits = 1;
  definition.filter.maskBits = 0xFFFF;
  definition.filter.groupIndex = 0;
}

CPhysicsFixture::~CPhysicsFixture() { ReplaceShape(nullptr, PHYSICS_SHAPE_NONE); }

// The template owns its shape: the old shape is deleted before the new one is stored, and the
// point list is dropped, so every shape setter starts with no points.
void CPhysicsFixture::ReplaceShape(b2Shape* shape, PhysicsShapeKind new_kind) {
  delete definition.shape;
  definition.shape = shape;
  kind = new_kind;
  delete[] points;
  points = nullptr;
  point_count = 0;
  point_capacity = 0;
}

// Copies the first point_count points, so capacity must not be below point_count.
void CPhysicsFixture::ResizePoints(int32_t capacity) {
  auto* grown = new b2Vec2[size_t(capacity)];
  for (int32_t k = 0; k < point_count; ++k) grown[k] = points[k];
  delete[] points;
  points = grown;
  point_capacity = capacity;
}

void CPhysicsFixture::SetCircleShape(float radius) {
  auto* circle = new b2CircleShape();
  circle->m_p.Set(0.0f, 0.0f);
  circle->m_radius = radius;
  ReplaceShape(circle, PHYSICS_SHAPE_CIRCLE);
}

void CPhysicsFixture::SetBoxShape(float half_width, float half_height) {
  auto* box = new b2PolygonShape();
  box->SetAsBox(half_width, half_height);
  ReplaceShape(box, PHYSICS_SHAPE_BOX);
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
  auto* edge = new b2EdgeShape();
  edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
  ReplaceShape(edge, PHYSICS_SHAPE_EDGE);
  // An edge keeps its two ends as points too; FinishShape leaves edges as they are.
  ResizePoints(2);
  points[0].Set(x1, y1);
  points[1].Set(x2, y2);
  point_count = 2;
}

// The polygon stays empty until FinishShape sets it from the points, of which there may be at most
// kPolygonPoints.
void CPhysicsFixture::SetPolygonShape() {
  ReplaceShape(new b2PolygonShape(), PHYSICS_SHAPE_POLYGON);
  ResizePoints(kPolygonPoints);
}

void CPhysicsFixture::SetChainShape(bool closed) {
  // This empty chain is replaced in FinishShape, which builds the real one from the points.
  ReplaceShape(new b2ChainShape(), PHYSICS_SHAPE_CHAIN);
  closed_chain = closed;
  ResizePoints(kPolygonPoints);
}

bool CPhysicsFixture::AddPoint(float x, float y) {
  switch (kind) {
    case PHYSICS_SHAPE_NONE:
      VM_ReportError("physics_fixture_add_point called without shape having been set");
      return false;
    case PHYSICS_SHAPE_POLYGON:
      // A full polygon refuses the point without reporting an error.
      if (point_count >= kPolygonPoints) return false;
      points[point_count++].Set(x, y);
      // The point stays in the list even when the convexity check fails.
      return CheckConvex();
    case PHYSICS_SHAPE_CHAIN:
      // Chains grow by half: from the 8 reserved by SetChainShape to 12, then 18.
      if (point_count >= point_capacity) ResizePoints(point_count * 3 / 2);
      points[point_count++].Set(x, y);
      return true;
    default:
      return false;
  }
}

// Every other point must lie left of or on each edge from a to b, going by the sign of the cross
// product (b - a) × (p - a). For the square (0,0),(1,0),(1,1),(0,1), the edge (0,0) to (1,0) with
// p = (1,1) gives 1, which passes; a clockwise order gives negatives.
bool CPhysicsFixture::CheckConvex() {
  if (point_count <= 2) return true;
  for (int32_t i = 0; i < point_count; ++i) {
    const b2Vec2& a = points[i];
    const b2Vec2& b = points[(i + 1) % point_count];
    for (int32_t j = 0; j < point_count; ++j) {
      if (j == i || j == (i + 1) % point_count) continue;
      const b2Vec2& p = points[j];
      const float cross = (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
      // The small tolerance lets collinear points pass.
      if (cross <= -0.00001f) {
        VM_ReportError(
            "ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
        return false;
      }
    }
  }
  return true;
}

bool CPhysicsFixture::FinishShape(CInstance* instance) {
  // Circles and boxes have no points and are complete already.
  if (point_count <= 0) return true;
  if (kind == PHYSICS_SHAPE_POLYGON) {
    if (point_count <= 2) {
      VM_ReportError("Too few vertices in polygon shape fixture for %s", NameOf(instance));
      // The library takes no polygon of fewer than three points.
      return false;
    }
    if (!PhysicsShape_PolygonAcceptable(points, point_count)) {
      PhysicsShape_ReportCheck("3 <= count && count <= b2_maxPolygonVertices");
      VM_ReportError("The polygon shape for fixture %d has no area", id);
      return false;
    }
    static_cast<b2PolygonShape*>(const_cast<b2Shape*>(definition.shape))->Set(points, point_count);
    return true;
  }
  if (kind == PHYSICS_SHAPE_CHAIN) {
    if (!PhysicsShape_ChainAcceptable(points, point_count, closed_chain)) {
      VM_ReportError(
          "The chain shape for fixture %d needs %d or more points, each apart from the last", id,
          closed_chain ? 3 : 2);
      return false;
    }
    // A chain is made once per shape: each bind makes it anew.
    auto* chain = new b2ChainShape();
    if (closed_chain) {
      chain->CreateLoop(points, point_count);
    } else {
      // An open chain's ghost vertices mirror the second point through the first, and the second
      // last through the last: (0,0),(1,0) puts (-1,0) before.
      const b2Vec2 before = 2.0f * points[0] - points[1];
      const b2Vec2 after = 2.0f * points[point_count - 1] - points[point_count - 2];
      chain->CreateChain(points, point_count, before, after);
    }
    // Replaces the empty chain that SetChainShape stored.
    delete definition.shape;
    definition.shape = chain;
  }
  return true;
}

// Moves the shape by (dx, dy) in its body's coordinates, ghost vertices included; a box moves as
// the polygon it is.
void CPhysicsFixture::OffsetShape(float dx, float dy) {
  b2Shape* shape = const_cast<b2Shape*>(definition.shape);
  if (shape == nullptr) return;
  const b2Vec2 d(dx, dy);
  switch (shape->GetType()) {
    case b2Shape::e_circle:
      static_cast<b2CircleShape*>(shape)->m_p += d;
      break;
    case b2Shape::e_edge: {
      auto* edge = static_cast<b2EdgeShape*>(shape);
      edge->m_vertex0 += d;
      edge->m_vertex1 += d;
      edge->m_vertex2 += d;
      edge->m_vertex3 += d;
      break;
    }
    case b2Shape::e_polygon: {
      auto* polygon = static_cast<b2PolygonShape*>(shape);
      for (int32_t k = 0; k < polygon->m_count; ++k) polygon->m_vertices[k] += d;
      break;
    }
    case b2Shape::e_chain: {
      auto* chain = static_cast<b2ChainShape*>(shape);
      for (int32_t k = 0; k < chain->m_count; ++k) chain->m_vertices[k] += d;
      chain->m_prevVertex += d;
      chain->m_nextVertex += d;
      break;
    }
    default:
      break;
  }
}

CPhysicsFixture* PhysicsFixture_Create() {
  auto* fixture = new CPhysicsFixture(g_next_template_id++);
  Registry()[fixture->id] = fixture;
  return fixture;
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id) {
  auto found = Registry().find(id);
  return found != Registry().end() ? found->second : nullptr;
}

// Frees the template with its shape and points; false when no template has that id.
bool PhysicsFixture_Delete(int32_t id) {
  auto found = Registry().find(id);
  if (found == Registry().end()) return false;
  delete found->second;
  Registry().erase(found);
  return true;
}

void FixtureRegistry_FreeAll() {
  for (auto& [id, fixture] : Registry()) delete fixture;
  Registry().clear();
  g_next_template_id = 1;
}
