// The points and normals of the contact whose collision events are running,
// for the instance that asks; outside those events there is none.
#pragma once

#include <cstdint>

class CInstance;

// The points of all the contact's manifolds, or 0 when the instance owns
// neither body.
int32_t PhysicsContact_GetPointCount(const CInstance* instance);
// Point n in room pixels; false when there is none.
bool PhysicsContact_GetPoint(const CInstance* instance, int32_t n, float* x, float* y);
// The unit normal of the manifold holding point n, from body A to body B.
bool PhysicsContact_GetNormal(const CInstance* instance, int32_t n, float* x, float* y);
