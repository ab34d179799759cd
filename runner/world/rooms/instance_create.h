// The commands that make instances for script code and the sequences:
// creating at a depth or on a layer, and copying. Room operations: the new
// instance joins the current room's lists and one of its layers.
#pragma once

#include <cstdint>

class CInstance;
class KKObjectBase;

// Null without a room or for an object that does not exist (a runtime
// error). The new instance's Pre-Create and Create have run. With an owner
// (a sequence instance) it is made by and in that sequence before its
// events run.
CInstance* Instance_CreateDepth(int32_t object, float x, float y, int32_t depth,
                                KKObjectBase* owner = nullptr);
// A layer id that names no layer is a debug-console line, not an error.
CInstance* Instance_CreateLayer(int32_t object, float x, float y, int32_t layer_id,
                                KKObjectBase* owner = nullptr);
// A name that names no layer (any letter case) is a runtime error.
CInstance* Instance_CreateLayerByName(int32_t object, float x, float y, const char* layer_name);
// A copy of self with a new id on self's layer; null without a room.
CInstance* Instance_Copy(CInstance* self, bool perform_events);
