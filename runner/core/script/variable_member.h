// Member helpers shared by the variable-access files: finding a member on an
// object or its prototype, reading it as the access's current object, and
// making a missing member an array for a creating read.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

class KKObjectBase;

inline void VariableValue_SetUnset(RValue* v) {
  v->i64 = 0;
  v->flags = 0;
  v->kind = KIND_UNSET;
}

// The object's own member, else its prototype's; holder receives the object
// that has it. Null when neither has one.
RValue* VariableMember_Find(KKObjectBase* object, int32_t id, KKObjectBase** holder);
// Reads member (item array_index, or all of it) into out while the
// current-access object is the holder.
bool VariableMember_Read(RValue* out, RValue* member, KKObjectBase* holder, KKObjectBase* object,
                         int32_t array_index, bool create, bool grow);
// The object's own member of that id, made to hold a new array when it
// holds none.
RValue* VariableMember_MakeArray(KKObjectBase* object, int32_t id);
// Writes the object's own member (made when missing) with the object on the
// collector's owner stack.
void VariableMember_WriteOwn(KKObjectBase* object, int32_t id, int32_t array_index,
                             const RValue* value);
