// The object services' entries before the struct runtime installs its own.
#include "runner/core/foundation/object_services.h"

#include "runner/base/hook_tables.h"
#include "runner/core/foundation/rvalue.h"

namespace {

// Reports success and leaves out as it came, holding NaN.
bool NoNumber(RValue*, const RValue*, bool) { return true; }
bool NotCallable(const RValue*) { return false; }
void NoCall(KKObjectBase*, KKObjectBase*, RValue*) {}
// Setting undefined and then the unset kind gives the mark that means no dispose method.
void NoDisposeMethod(RValue* out, KKObjectBase*) {
  RValue_SetUndefined(out);
  out->kind = KIND_UNSET;
}
// False means no call was made.
bool NoDispose(KKObjectBase*) { return false; }

constexpr ObjectServices kWithoutStructs = {NoNumber, NotCallable, NoCall, NoDisposeMethod,
                                            NoDispose};

}  // namespace

ObjectServices g_ObjectServices = kWithoutStructs;
// The entry names follow the order of the struct's fields.
const HookTable kObjectServicesHooks("g_ObjectServices", g_ObjectServices, kWithoutStructs,
                                     {"to_number", "is_callable", "call", "get_dispose_method",
                                      "call_dispose"});
