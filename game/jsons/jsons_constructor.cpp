// The constructor protocol shared by the library's struct types.
#include "game/jsons/jsons_constructor.h"

#include "game/jsons/jsons_kit.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/script/method.h"

namespace {

// After a non-null prototype is stored, the write barrier tells the collector about the new
// reference from `object`.
void SetPrototype(KKObjectBase* object, KKObjectBase* prototype) {
  object->SetPrototype(prototype);
  if (prototype != nullptr) GC_WriteBarrier(object, prototype);
}

}  // namespace

// Sets self's class name, finds the static struct of `own_record`, and remembers self's current
// prototype before pointing it at the statics. Finish uses that remembered prototype.
ConstructorScope::ConstructorScope(CInstance* self, const VSLFunctionRecord& own_record)
    : self_(JS_SelfObject(self)) {
  KKObjectBase::SetClassNameOnce(self_, own_record.name);
  statics_ = Script_GetStaticObject(own_record.index);
  saved_ = self_->GetPrototype();
  SetPrototype(self_, statics_);
}

// Methods are stored unbound, with a null self. `installed` becomes true even when there is no
// static struct, so later constructions skip the store as well.
void ConstructorScope::InstallOnce(bool& installed, const StaticMethod* methods, int32_t count) {
  if (!installed && statics_ != nullptr) {
    for (int32_t i = 0; i < count; ++i) {
      Local method;
      RValue_SetMethod(&method.value, methods[i].function, nullptr);
      Jsons_Write(statics_, methods[i].id, &method.value);
    }
  }
  installed = true;
}

// A null remembered prototype leaves the statics in place.
void ConstructorScope::Finish() { SetPrototype(self_, saved_ != nullptr ? saved_ : statics_); }
