// Construction of method objects.
#include "runner/core/foundation/script_ref.h"

namespace {

inline void SetUnset(RValue* v) {
  v->i64 = 0;
  v->flags = 0;
  v->kind = KIND_UNSET;
}

}  // namespace

// The game's instance-variable count would be the slot count; no slot array
// is made either way, so 0 serves until the loader keeps that count.
CScriptRef::CScriptRef() : KKObjectBase(0, KIND_UNSET) {
  SetUnset(&captured_scope);
  SetUnset(&bound_self);
  object_kind = OBJECT_KIND_SCRIPTREF;
  EnterObjectList();
}

void RValue_SetNewScriptRef(RValue* v) { RValue_SetObject(v, new CScriptRef()); }
