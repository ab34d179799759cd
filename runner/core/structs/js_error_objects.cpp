// Error objects, the seven error types and Error.prototype.toString.
#include "runner/core/structs/js_error_objects.h"

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"

namespace {

// One row per error type: the global name, the global that receives the type's prototype, and the
// routine that serves as both the call and the construct behaviour of its constructor.
struct ErrorType {
  const char* name;
  KKObjectBase** prototype;
  BuiltinRoutine construct;
};

// Error first: the other six take its prototype as theirs.
const ErrorType kErrorTypes[] = {
    {"Error", &g_JSErrorPrototype, JS_Error_Construct},
    {"EvalError", &g_JSEvalErrorPrototype, JS_EvalError_Construct},
    {"RangeError", &g_JSRangeErrorPrototype, JS_RangeError_Construct},
    {"ReferenceError", &g_JSReferenceErrorPrototype, JS_ReferenceError_Construct},
    {"SyntaxError", &g_JSSyntaxErrorPrototype, JS_SyntaxError_Construct},
    {"TypeError", &g_JSTypeErrorPrototype, JS_TypeError_Construct},
    {"URIError", &g_JSURIErrorPrototype, JS_URIError_Construct},
};

// Fills the value as a bare view of the object, without touching reference counts or the
// collector.
void SetObjectValue(RValue* v, KKObjectBase* object, uint32_t flags) {
  v->obj = object;
  v->flags = flags;
  v->kind = KIND_OBJECT;
}

// The prototype gets class "[[Error]]" rather than "Error", so JS_Error_ToString rejects a
// prototype used as the receiver. Its name, message and toString are hidden members.
KKObjectBase* NewPrototype(const ErrorType& type, KKObjectBase* parent) {
  RValue holder;
  RValue_SetUndefined(&holder);
  JS_NewPlainObject(&holder);
  KKObjectBase* prototype = holder.obj;
  prototype->prototype = parent;
  // Follows the store of the parent link so the collector learns of the new reference.
  GC_WriteBarrier(prototype, parent);
  prototype->class_name = "[[Error]]";
  prototype->AddStringMember("name", type.name, JS_PROPERTY_HIDDEN);
  prototype->AddStringMember("message", "", JS_PROPERTY_HIDDEN);
  prototype->AddObjectMember("toString", JS_NewNativeFunction(JS_Error_ToString, 0, false),
                             JS_PROPERTY_HIDDEN);
  return prototype;
}

// Internal slot 0 of the constructor holds the prototype. JS_HasInstance walks a value's prototype
// chain looking for it, and JS_ConstructScriptFunction uses it as the prototype of a new object.
KKObjectBase* NewConstructor(const ErrorType& type, KKObjectBase* prototype) {
  CScriptRef* constructor = JS_NewNativeFunction(type.construct, 0, false);
  ScriptRef_SetConstruct(constructor, type.construct);
  prototype->AddObjectMember("constructor", constructor, 0);
  RValue slot;
  SetObjectValue(&slot, prototype, 0);
  JS_SetInternalSlot(constructor, JS_INTERNAL_SLOT_0, &slot, JS_PROPERTY_HIDDEN);
  return constructor;
}

// The text of a property for the error text; an absent one is empty.
int PropertyText(KKObjectBase* object, const char* name, RValue* out) {
  RValue value;
  JS_Get(object, &value, name);
  // Only an absent property reads as empty; an undefined value still goes through JS_ToString.
  if (RValue_Kind(&value) == KIND_UNSET) {
    RValue_InitString(out, "");
    return JS_STATUS_OK;
  }
  int status = JS_ToString(out, &value);
  RValue_Free(&value);
  return status;
}

// Both fields start undefined, so the destructor can release one that was never filled. Copying is
// deleted so no text is released twice.
struct PropertyTexts {
  PropertyTexts() {
    RValue_SetUndefined(&name);
    RValue_SetUndefined(&message);
  }
  ~PropertyTexts() {
    RValue_Free(&name);
    RValue_Free(&message);
  }
  PropertyTexts(const PropertyTexts&) = delete;
  PropertyTexts& operator=(const PropertyTexts&) = delete;
  RValue name;
  RValue message;
};

// Gives an empty text for any non-string, so callers can read the first character without checking
// for null.
const char* TextOf(const RValue* v) {
  if (RValue_Kind(v) != KIND_STRING || v->str == nullptr || v->str->text == nullptr) {
    return "";
  }
  return v->str->text;
}

}  // namespace

void JS_NewError(const char* type_name, KKObjectBase* prototype, RValue* out, CInstance*,
                 int32_t argc, RValue* args) {
  // With no arguments the message is the empty text; extra arguments are ignored.
  const char* message = argc >= 1 ? Arg_GetString(args, 0) : "";
  JS_NewPlainObject(out);
  KKObjectBase* error = out->obj;
  error->prototype = prototype;
  GC_WriteBarrier(error, prototype);
  error->class_name = "Error";
  error->AddStringMember("message", message, 0);
  error->AddStringMember("name", type_name, 0);
  // This runtime keeps no call-stack text for errors.
  error->AddStringMember("callstack", "", 0);

  // The holder starts undefined so that JS_NewPlainObject, which releases what it replaces, finds
  // nothing to release.
  RValue holder;
  RValue_SetUndefined(&holder);
  JS_NewPlainObject(&holder);
  holder.obj->AddObjectMember("constructor", error, JS_PROPERTY_HIDDEN);
  JS_SetInternalSlot(error, JS_INTERNAL_SLOT_0, &holder, JS_PROPERTY_HIDDEN);
}

// Each constructor reads its prototype global at call time, so it must run after
// JS_InitErrorPrototypes has filled that global.
void JS_Error_Construct(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  JS_NewError("Error", g_JSErrorPrototype, &result, self, argc, args);
}

void JS_EvalError_Construct(RValue& result, CInstance* self, CInstance*, int32_t argc,
                            RValue* args) {
  JS_NewError("EvalError", g_JSEvalErrorPrototype, &result, self, argc, args);
}

void JS_RangeError_Construct(RValue& result, CInstance* self, CInstance*, int32_t argc,
                             RValue* args) {
  JS_NewError("RangeError", g_JSRangeErrorPrototype, &result, self, argc, args);
}

void JS_ReferenceError_Construct(RValue& result, CInstance* self, CInstance*, int32_t argc,
                                 RValue* args) {
  JS_NewError("ReferenceError", g_JSReferenceErrorPrototype, &result, self, argc, args);
}

void JS_SyntaxError_Construct(RValue& result, CInstance* self, CInstance*, int32_t argc,
                              RValue* args) {
  JS_NewError("SyntaxError", g_JSSyntaxErrorPrototype, &result, self, argc, args);
}

void JS_TypeError_Construct(RValue& result, CInstance* self, CInstance*, int32_t argc,
                            RValue* args) {
  JS_NewError("TypeError", g_JSTypeErrorPrototype, &result, self, argc, args);
}

void JS_URIError_Construct(RValue& result, CInstance* self, CInstance*, int32_t argc,
                           RValue* args) {
  JS_NewError("URIError", g_JSURIErrorPrototype, &result, self, argc, args);
}

void JS_Error_ToString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  KKObjectBase* object = JS_SelfObject(self);
  // The prototypes (class "[[Error]]") do not qualify.
  if (!JS_HasClass(object, "Error")) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  // Released on every exit: the message's conversion may raise a script
  // exception once the name's text is held.
  PropertyTexts texts;
  // The message is read only when the name succeeded. A TypeError status is raised again as
  // "NoMessage"; any other failure returns with the result unchanged.
  int status = PropertyText(object, "name", &texts.name);
  if (status == JS_STATUS_OK) status = PropertyText(object, "message", &texts.message);
  if (status != JS_STATUS_OK) {
    if (status == JS_STATUS_TYPE_ERROR) JS_ThrowTypeError("NoMessage");
    return;
  }
  const char* name_text = TextOf(&texts.name);
  const char* message_text = TextOf(&texts.message);
  StringBuilder text;
  text.Append("");  // the text exists even when both parts are empty
  // Worked cases: name "RangeError" with message "bad" gives "RangeError: bad"; an empty name with
  // "bad" gives "bad"; "TypeError" with an empty message gives "TypeError"; two empty parts give
  // "".
  if (name_text[0] == '\0') {
    text.Append(message_text);
  } else {
    text.Append(name_text);
    if (message_text[0] != '\0') {
      text.Append(": ");
      text.Append(message_text);
    }
  }
  // The builder's buffer is freed only after the string value has been made from it.
  RValue_SetString(&result, text.data);
  text.Free();
}

void JS_InitErrorPrototypes() {
  KKObjectBase* constructors[sizeof kErrorTypes / sizeof kErrorTypes[0]];
  int32_t n = 0;
  for (const ErrorType& type : kErrorTypes) {
    // The Error row must come first. Row 0 gets Object.prototype as parent and stores
    // g_JSErrorPrototype at the end of its pass; rows 1 to 6 then read that global as their
    // parent.
    KKObjectBase* parent = n == 0 ? g_JSObjectPrototype : g_JSErrorPrototype;
    KKObjectBase* prototype = NewPrototype(type, parent);
    constructors[n++] = NewConstructor(type, prototype);
    *type.prototype = prototype;
  }
  // Without a global object the prototype globals are still set; only the constructor names go
  // unregistered.
  if (g_JSGlobalObject == nullptr) return;
  n = 0;
  for (const ErrorType& type : kErrorTypes) {
    g_JSGlobalObject->AddObjectMember(type.name, constructors[n++], 0);
  }
}
