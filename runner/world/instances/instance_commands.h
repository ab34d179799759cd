// The instance commands behind the instance builtins: changing the object,
// destroying, counting, finding, the nearest and furthest instance, and
// (de)activation by target, whole room or region; and the two typed entries
// compiled code calls. Creating and copying are the rooms' (rooms/instance_create.h).
#pragma once

#include <cstdint>

class CInstance;
class KKObjectBase;
struct RValue;

// An instance neither deleted nor deactivated (any other object is not).
bool Instance_IsLive(const KKObjectBase* object);

void Command_InstanceChange(CInstance* instance, int32_t object, bool perform_events);
// Without events only the Clean-up event runs before the instance is
// marked deleted.
void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool run_events);

// Live instances of -3, an id or an object (its descendants and the pending
// object and activation changes included).
int32_t Command_InstanceNumber(int32_t target);
// The n-th live instance of the target counting from 0, or null.
CInstance* Instance_Find(CInstance* self, CInstance* other, int32_t target, int32_t n);
// By squared distance from (x, y); ties keep list order. Only -3 and object
// indices name candidates.
CInstance* Command_InstanceNearest(float x, float y, int32_t target);
CInstance* Command_InstanceFurthest(float x, float y, int32_t target);

// Each change goes to the pending activation list, which moves the
// instances between the room's lists at the deferred step.
void Instance_DeactivateAll(CInstance* self, bool not_me);
void Instance_DeactivateTarget(CInstance* self, CInstance* other, int32_t target);
// Boxes touching the region's edge count as inside it.
void Instance_DeactivateRegion(CInstance* self, float left, float top, float width, float height,
                               bool inside, bool not_me);
void Instance_ActivateAll();
void Instance_ActivateTarget(CInstance* self, CInstance* other, int32_t target);
// Decided on the box for instances with a sprite or mask, else on the
// position.
void Instance_ActivateRegion(float left, float top, float width, float height, bool inside);

// Typed entries of compiled code.
int32_t VSL_instance_exists(CInstance* self, CInstance* other, int32_t target);
// [target = self, [run events = true]].
void VSL_instance_destroy(CInstance* self, CInstance* other, int32_t argc, RValue* args);
