// Plain structs: the shared plain-struct prototype and the text of a struct.
#include <climits>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/property.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"

namespace {

constexpr const char* kRecursiveStruct = "\"Warning: recursive struct found\"";

// The plain-struct prototype: permanent, no prototype, only a get callback,
// and the struct text as its "toString".
KKObjectBase* PlainStructPrototype() {
  if (g_JSPlainStructPrototype != nullptr) return g_JSPlainStructPrototype;
  // The plain-struct slot count is 0 until the loader keeps the game's
  // instance-variable count; the prototype has no slot array either way.
  KKObjectBase* prototype = KKObjectBase_AllocPooled(0, KIND_UNSET, OBJECT_KIND_STRUCT, false);
  prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
  prototype->class_name = "[[Object]]";
  prototype->get_callback = JS_Object_Get;
  prototype->AddObjectMember("toString", JS_NewNativeFunction(Struct_ToStringBuiltin, 0, false),
                             JS_PROPERTY_HIDDEN);
  GC_AddGlobalRoot(prototype);
  g_JSPlainStructPrototype = prototype;
  return prototype;
}

// Marks the struct as being written for the life of the scope, whether or
// not a value text entered it first: members that hold it, directly or
// through the structs they hold, then meet it with the highest stamp.
class WritingScope {
 public:
  explicit WritingScope(KKObjectBase* object) : object_(object), saved_(object->visit_stamp) {
    object->visit_stamp = INT32_MAX;
  }
  ~WritingScope() { object_->visit_stamp = saved_; }
  WritingScope(const WritingScope&) = delete;
  WritingScope& operator=(const WritingScope&) = delete;

 private:
  KKObjectBase* object_;
  int32_t saved_;
};

// The growing text and the member value, freed on every exit (a member's
// toString may raise a script exception).
struct TextState {
  TextState() {
    text.base = static_cast<char*>(CodeMain_Alloc(256));
    text.base[0] = '\0';
    text.pos = text.base;
    text.capacity = 256;
    RValue_SetUndefined(&value);
  }
  ~TextState() {
    RValue_Free(&value);
    CodeMain_Free(text.base);
  }
  TextState(const TextState&) = delete;
  TextState& operator=(const TextState&) = delete;
  GrowingText text;
  RValue value;
};

}  // namespace

void Struct_InitObjectPrototype(KKObjectBase* object) {
  object->flags |= OBJECT_FLAG_EXTENSIBLE;
  object->class_name = "Object";
  object->get_callback = JS_Object_Get;
  object->put_callback = JS_Object_Put;
  object->delete_callback = JS_Object_Delete;
  KKObjectBase* prototype = PlainStructPrototype();
  object->prototype = prototype;
  GC_WriteBarrier(object, prototype);
}

void Struct_ToString(RValue* result, KKObjectBase* self) {
  WritingScope writing(self);
  TextState state;
  GrowingText* text = &state.text;
  Text_AppendGrowing(text, "{ ");
  bool first = true;
  // The map is read afresh for every entry: a getter or toString run for a
  // member may add members.
  for (int32_t i = 0; self->member_map != nullptr && i < self->member_map->capacity; ++i) {
    const MemberMapEntry& entry = self->member_map->entries[i];
    if (entry.hash == 0 || RValue_Kind(entry.slot) == KIND_UNSET) continue;
    const RValue* slot = entry.slot;
    if (!first) Text_AppendGrowing(text, ", ");
    first = false;
    Text_AppendGrowing(text, Code_Variable_GetName(entry.key));
    Text_AppendGrowing(text, " : ");
    uint32_t kind = RValue_Kind(slot);
    if (kind == KIND_UNDEFINED) {
      Text_AppendGrowing(text, "undefined");
    } else if (kind == KIND_OBJECT && slot->obj != nullptr &&
               slot->obj->visit_stamp >= self->visit_stamp) {
      Text_AppendGrowing(text, kRecursiveStruct);
    } else {
      RValue_Free(&state.value);
      Property_Get(&state.value, slot, JS_AsSelf(self), WHOLE_VALUE_INDEX);
      if (RValue_Kind(&state.value) == KIND_UNDEFINED) {
        VM_ReportError("unable to add undefined to a string");
      } else {
        RValue_AppendText(text, &state.value);
      }
    }
  }
  Text_AppendGrowing(text, " }");
  RValue_SetString(result, text->base);
}

// Called through apply or call, the self may be a missing global object.
void Struct_ToStringBuiltin(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  if (self != nullptr) Struct_ToString(&result, JS_SelfObject(self));
}
