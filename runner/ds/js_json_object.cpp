// JSON.parse and JSON.stringify. parse keeps the tokenizer's default depth
// and names the byte offset where it stopped; the scalars are read by the
// same reader as the data structures' JSON, so integers come through
// exactly (2^40 stays 2^40).
#include "runner/ds/js_json_object.h"

#include <json-c/json.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/structs/js_array_object.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"
#include "runner/ds/ds_json.h"
#include "runner/ds/ds_lock.h"

namespace {

// Released on every exit, a thrown script exception included.
struct ValueHolder {
  // Starts undefined so the destructor always has a valid value to release, even when nothing was
  // stored.
  ValueHolder() { RValue_SetUndefined(&value); }
  ~ValueHolder() { RValue_Free(&value); }
  // Copying is forbidden so the value is released exactly once.
  ValueHolder(const ValueHolder&) = delete;
  ValueHolder& operator=(const ValueHolder&) = delete;
  RValue value;
};

// Frees the tokenizer on every return path of JS_JSON_Parse. The null check covers a failed
// json_tokener_new.
struct TokenerHolder {
  ~TokenerHolder() {
    if (tokener != nullptr) json_tokener_free(tokener);
  }
  json_tokener* tokener;
};

struct TreeHolder {
  ~TreeHolder() { json_object_put(node); }
  json_object* node;
};

}  // namespace

// A null node releases result and stores a null pointer. Scalars also release result and reset it
// before JSON_ScalarToValue writes into it. Objects and arrays are built straight into result by
// their helpers.
void JSON_ToJSValue(json_object* node, RValue* result) {
  switch (json_object_get_type(node)) {
    case json_type_null: RValue_Free(result); RValue_SetPtr(result, nullptr); break;
    case json_type_object: JSON_ObjectToJSValue(node, result); break;
    case json_type_array: JSON_ArrayToJSValue(node, result); break;
    case json_type_boolean:
    case json_type_double:
    case json_type_int:
    case json_type_string:
      RValue_Free(result);
      RValue_SetUndefined(result);
      JSON_ScalarToValue(node, result);
      break;
    default: break;
  }
}

void JSON_ObjectToJSValue(json_object* object, RValue* result) {
  JS_NewPlainObject(result);
  KKObjectBase* target = result->obj;
  // The new object is the collector owner while its members are built, so values made during
  // conversion are barriered against it.
  GCOwnerScope owner(target);
  json_object_object_foreach(object, name, member) {
    // Each member is converted into its own holder, which is released at the end of the iteration.
    ValueHolder item;
    JSON_ToJSValue(member, &item.value);
    target->AddValueMember(name, &item.value, JS_PROPERTY_DEFAULT);
  }
}

void JSON_ArrayToJSValue(json_object* array, RValue* result) {
  const size_t count = json_object_array_length(array);
  // The Array object is created with the parsed length; its store is then filled at indexes
  // 0..count-1 under the store as collector owner.
  JS_NewArrayObject(result, nullptr, nullptr, int32_t(count));
  KKObjectBase* store = JS_Array_GetStore(result->obj);
  GCOwnerScope owner(store);
  for (size_t i = 0; i < count; ++i) {
    ValueHolder item;
    JSON_ToJSValue(json_object_array_get_idx(array, i), &item.value);
    JS_ArrayStore_Put(store, int64_t(i), &item.value);
  }
}

void JS_JSON_Parse(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  ValueHolder text;
  RValue undefined;
  RValue_SetUndefined(&undefined);
  // A missing argument converts undefined. Only a type-error status throws here; any other failing
  // status returns with result untouched.
  const int status = JS_ToString(&text.value, argc >= 1 ? &args[0] : &undefined);
  if (status != JS_STATUS_OK) {
    if (status == JS_STATUS_TYPE_ERROR) {
      JS_ThrowTypeError("Could not convert JSON.parse argument to string before parsing");
    }
    return;
  }
  // A null string or text parses as the empty text.
  const char* source =
      text.value.str != nullptr && text.value.str->text != nullptr ? text.value.str->text : "";
  const size_t length = std::strlen(source);
  // Bounded because length + 1 is passed to the tokenizer as an int.
  if (length >= size_t(INT_MAX)) {
    JS_ThrowSyntaxError("JSON.parse - error parsing input data");
    return;
  }
  // Declared outside the block so the tree outlives the tokenizer, which is freed at the block's
  // end before conversion.
  TreeHolder tree{nullptr};
  {
    TokenerHolder tokener{json_tokener_new()};
    if (tokener.tokener == nullptr) {
      JS_ThrowSyntaxError("JSON.parse - error parsing input data");
      return;
    }
    // With the terminator the tokenizer knows the text has ended, so a
    // lone scalar such as "null" or "12" completes.
    tree.node = json_tokener_parse_ex(tokener.tokener, source, int(length) + 1);
    const size_t end = json_tokener_get_parse_end(tokener.tokener);
    // Checked before the error status, so input the tokenizer stopped short of gets the message
    // naming the byte offset where it stopped.
    if (end < length) {
      char message[96];
      std::snprintf(message, sizeof message,
                    "JSON.parse - unexpected non-whitespace character at pos %d of input",
                    int(end));
      JS_ThrowSyntaxError(message);
      return;
    }
    if (json_tokener_get_error(tokener.tokener) != json_tokener_success) {
      JS_ThrowSyntaxError("JSON.parse - error parsing input data");
      return;
    }
  }
  // Runs after the tokenizer is freed; the tree itself is released when the function returns.
  JSON_ToJSValue(tree.node, &result);
}

void JS_JSON_Stringify(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue undefined;
  RValue_SetUndefined(&undefined);
  std::string text;
  {
    // Locals are destroyed in reverse order, so the tree is released while the lock is still held.
    // The result string is built after the lock is gone.
    DsLock lock;
    TreeHolder tree{JSON_EncodeValue(argc >= 1 ? &args[0] : &undefined)};
    JSON_WriteText(tree.node, &text);
  }
  RValue_SetString(&result, text.c_str());
}

// Both members are configurable and writable; JSON itself is added with no property flags. With no
// global object the JSON object is built but attached nowhere.
void JS_InitJSONObject() {
  RValue value;
  RValue_SetUndefined(&value);
  JS_NewPlainObject(&value);
  KKObjectBase* json = value.obj;
  json->class_name = "JSON";
  json->AddObjectMember("parse", JS_NewNativeFunction(JS_JSON_Parse, 0, false),
                        JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE);
  json->AddObjectMember("stringify", JS_NewNativeFunction(JS_JSON_Stringify, 0, false),
                        JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE);
  if (g_JSGlobalObject != nullptr) g_JSGlobalObject->AddObjectMember("JSON", json, 0);
}
