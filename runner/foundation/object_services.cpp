// The object services' entries before the struct runtime installs its own.
#include "runner/foundation/object_services.h"

#include "runner/foundation/rvalue.h"

namespace {

// These are the defaults. A number request returns true without writing its output, nothing is
// callable, a call does nothing, and dispose returns false.
bool NoNumber(RValue*, const RValue*, bool) { return true; }
bool NotCallable(const RValue*) { return false; }
void NoCall(KKObjectBase*, KKObjectBase*, RValue*) {}
void NoDisposeMethod(RValue* out, KKObjectBase*) {
  RValue_SetUndefined(out);
  // The dispose-method result is left undefined, with its kind then set to KIND_UNSET.
  out->kind = KIND_UNSET;
}
bool NoDispose(KKObjectBase*) { return false; }

constexpr ObjectServices kWithoutStructs = {NoNumber, NotCallable, NoCall, NoDisposeMethod,
                                            NoDispose};

}  // namespace

ObjectServices g_ObjectServices = kWithoutStructs;

// Puts the defaults back after the struct runtime has replaced them.
void ObjectServices_Reset() { g_ObjectServices = kWithoutStructs; }
