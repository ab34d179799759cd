// What the variable_instance_* and variable_struct_* builtins do to an
// object once the name has become an id. A name's id is fixed while the
// variable registry stands, so compiled code finds it once, when it is
// linked, and reads and writes through these as the builtins would.
#pragma once

#include <cstdint>

struct RValue;
class KKObjectBase;

// The builtin-variable row of the name, else its member id: the reader's
// never makes one (-1 for a name never seen), the writer's does.
int32_t VariableStruct_ReadId(const char* name);
int32_t VariableStruct_WriteId(const char* name);

// The member (or builtin row) of a read id into result, which the caller has
// released; an unset one reads as undefined.
void VariableStruct_Get(KKObjectBase* object, int32_t id, RValue* result);
// Stores value under a write id; old, when given, receives what was there
// before (released by the caller first), an unset one as undefined.
void VariableStruct_Set(KKObjectBase* object, int32_t id, const RValue* value, RValue* old);
