// The motion commands of the calling instance: moving until contact or
// until free, bouncing, snapping to a grid, wrapping round the room and
// jumping to a random free place. "Free" is about every instance for the
// _all forms and solid instances only for the _solid forms.
#pragma once

#include <cstdint>

class CInstance;

// Up to maxdist single steps in the direction (1000 when maxdist <= 0),
// stopping before the first place that is not free; from a place that is
// not free nothing moves.
void Command_MoveContact(CInstance* self, float direction, float maxdist, bool all);
// Steps in the direction while the place is not free.
void Command_MoveOutside(CInstance* self, float direction, float maxdist, bool all);
void Command_MoveBounce(CInstance* self, bool advanced, bool all);
void Command_MoveSnap(CInstance* self, float hsnap, float vsnap);
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
void Instance_MoveWrap(CInstance* self, bool horizontal, bool vertical, float margin);
// Up to 100 random places in the room; the first free one is taken.
void Instance_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap);

// Every instance of the room's active list whose shape (with precise
// masks) holds the point is changed into the object, or destroyed with its
// events. A missing object is a runtime error and changes nothing.
void Command_PositionChange(float x, float y, int32_t object, bool perform_events);
void Command_PositionDestroy(float x, float y);
