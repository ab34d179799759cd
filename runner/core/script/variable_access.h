// Reading and writing script variables by id: directly on an object, on a
// target number (self, other, all, an object index, an instance id), on a
// target value, on the global object and through the scope chain; plus the
// global variables of saved games.
//
// Ids below 10000 are builtin-variable rows (rows below the first
// game-level row belong to instances); every other id, negative ones
// included, names a member. Reads overwrite `out` without releasing it.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;
class IBuffer;
class KKObjectBase;

constexpr int32_t VARIABLE_ID_BUILTIN_LIMIT = 10000;


// On an object: builtin rows through their getter (instance rows only for
// instances; other objects read their members of that id or name), members
// from the object, then its prototype. With create, a missing member is made
// an array and read.
bool Variable_GetValueDirect(KKObjectBase* object, int32_t id, int32_t array_index, RValue* out,
                             bool create, bool grow);
// Members are written on the object (through a property accessor that only
// its prototype has); builtin rows through their setter, reporting a row
// without one.
bool Variable_SetValueDirect(KKObjectBase* object, int32_t id, int32_t array_index,
                             const RValue* value);

// Member access through target numbers is the instance world's
// (runner/world/instances/variable_targets.h), reached here through the target
// services.

// The global object's member. An unset result whose name is a builtin
// function's reads as a method of that builtin.
bool Variable_GetGlobal(int32_t id, int32_t array_index, RValue* out, bool create, bool grow);
// A member that was unset gets the flags of an ordinary property.
void Variable_SetGlobal(int32_t id, int32_t array_index, const RValue* value);

// The scope chain from the global scope along the scope links.
bool Variable_GetInScopes(int32_t id, int32_t array_index, RValue* out);
void Variable_SetInScopes(int32_t id, int32_t array_index, const RValue* value);
// False only when the member found is not configurable.
bool Variable_DeleteInScopes(int32_t id, int32_t array_index);

// The name of what the target names, for messages: an instance's object
// name, "accessor", "function", or a class name; "<unknown_object>" (and
// the no-instance flag) when there is none.
const char* Variable_GetTargetName(CInstance* self, CInstance* other, int32_t target);

// The global variables and the global-variable marks, in the saved-game
// buffer format.
void Variable_WriteGlobals(IBuffer* buffer);
void Variable_ReadGlobals(IBuffer* buffer);
