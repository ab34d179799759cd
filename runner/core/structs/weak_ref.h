// Weak references (`CWeakRef`, declared with the object base): a struct of
// class "WeakRef" whose "ref" property gives its target while the target
// lives, and a null pointer once the collector has freed it.
#pragma once

#include <cstdint>

#include "runner/core/foundation/kk_object.h"

class CInstance;

// Getter of "ref" (self = the weak reference, argument 0 = the index, which
// must be the whole-value index): the target as an object value, or a null
// pointer value when the target is gone.
RValue& CWeakRef_GetRef(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                        RValue** args);
// A new weak reference to the object, entered in its weak-referrer list.
CWeakRef* WeakRef_Create(KKObjectBase* target);
