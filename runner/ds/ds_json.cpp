// Script values to json-c trees and back: maps, lists, arrays and structs,
// the 64-bit integer text form, the cycle guard and the depth bound.
#include "runner/ds/ds_json.h"

#include <json-c/json_object.h>
#include <json-c/linkhash.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/member_map.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue_results.h"
#include "runner/core/structs/js_object.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_table.h"

namespace {

// The containers whose encoding JSON_EncodeValue started and has not
// finished; a container met again here is a cycle. Its size is the depth.
std::vector<const void*>& InProgress() {
  static std::vector<const void*> containers;
  return containers;
}

// Holds a container in progress for a scope (a script error raised by a
// key's text unwinds through it).
class EncodingScope {
 public:
  explicit EncodingScope(const void* container) { InProgress().push_back(container); }
  ~EncodingScope() { InProgress().pop_back(); }
  EncodingScope(const EncodingScope&) = delete;
  EncodingScope& operator=(const EncodingScope&) = delete;
};

// Null when the container is in progress or the depth bound is reached.
bool MayEncode(const void* container) {
  const std::vector<const void*>& busy = InProgress();
  return int32_t(busy.size()) < JSON_MAX_DEPTH &&
         std::find(busy.begin(), busy.end(), container) == busy.end();
}

// A tree under construction, freed unless released.
class Tree {
 public:
  explicit Tree(json_object* node) : node_(node) {}
  ~Tree() { json_object_put(node_); }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  json_object* get() const { return node_; }
  json_object* release() {
    json_object* node = node_;
    node_ = nullptr;
    return node;
  }

 private:
  json_object* node_;
};

// A repeated member name moves to the end with its new value.
void AddMember(json_object* object, const char* name, json_object* value) {
  json_object_object_del(object, name);
  json_object_object_add(object, name, value);
}

json_object* EncodeInt64(int64_t v) {
  if (v >= -2147483647 && v <= 2147483646) return json_object_new_int(int32_t(v));
  const double d = double(v);
  // 2^63 is the first double past the int64 range.
  if (d < 9223372036854775808.0 && int64_t(d) == v) return json_object_new_double(d);
  char text[48];
  std::snprintf(text, sizeof text, "@i64@%llx$i64$", static_cast<unsigned long long>(v));
  return json_object_new_string(text);
}

json_object* EncodeMarked(const RValue* value) {
  const bool is_map = (value->kind & DS_MARK_MAP) != 0;
  const DsTable* table = DsTable_Of(is_map ? DS_KIND_MAP : DS_KIND_LIST);
  // Range first: the number of a damaged value may be anything.
  if (!(value->real >= 0 && value->real < double(table->count))) return nullptr;
  const auto handle = int32_t(value->real);
  if (!DsTable_IsValid(table, handle)) return nullptr;
  const void* container = table->slots[handle];
  if (!MayEncode(container)) return nullptr;
  EncodingScope scope(container);
  return is_map ? JSON_EncodeMap(static_cast<const CDS_Map*>(container))
                : JSON_EncodeList(static_cast<const CDS_List*>(container));
}

void SetStringNode(json_object* node, RValue* value) {
  const char* text = json_object_get_string(node);
  int64_t number = 0;
  if (JSON_ReadInt64Form(text, &number)) {
    RValue_SetInt64(value, number);
  } else {
    RValue_InitString(value, text);
  }
}

// A marked handle of a structure made from a nested object or array.
void SetNested(json_object* node, RValue* value) {
  if (json_object_is_type(node, json_type_object)) {
    RValue_SetReal(value, double(JSON_ObjectToNewDsMap(node)));
    value->kind |= DS_MARK_MAP;
  } else {
    RValue_SetReal(value, double(JSON_ArrayToNewDsList(node)));
    value->kind |= DS_MARK_LIST;
  }
}

bool IsContainer(json_object* node) {
  return json_object_is_type(node, json_type_object) || json_object_is_type(node, json_type_array);
}

// A nested structure that its container refused would belong to nothing.
void DropRefused(const RValue* value) {
  if ((value->kind & DS_MARK_MAP) != 0) DsMap_DestroyIndex(int32_t(value->real));
  if ((value->kind & DS_MARK_LIST) != 0) DsList_DestroyIndex(int32_t(value->real));
}

}  // namespace

json_object* JSON_EncodeValue(const RValue* value) {
  DsLock lock;
  if ((value->kind & DS_MARKS) != 0) return EncodeMarked(value);
  switch (value->kind) {
    case KIND_INT32:
      return json_object_new_int(value->i32);
    case KIND_INT64:
      return EncodeInt64(value->i64);
    case KIND_BOOL:
      return json_object_new_boolean(value->real != 0.0 ? 1 : 0);
    case KIND_NUMBER:
      return json_object_new_double(value->real);
    case KIND_PTR: {
      if (value->ptr == nullptr) return nullptr;
      char text[24];
      std::snprintf(text, sizeof text, "%016" PRIXPTR, reinterpret_cast<uintptr_t>(value->ptr));
      return json_object_new_string(text);
    }
    case KIND_STRING:
      return json_object_new_string(
          value->str != nullptr && value->str->text != nullptr ? value->str->text : "");
    case KIND_ARRAY: {
      if (value->arr == nullptr || !MayEncode(value->arr)) return nullptr;
      EncodingScope scope(value->arr);
      return JSON_EncodeArray(value->arr);
    }
    case KIND_OBJECT: {
      if (value->obj == nullptr || !MayEncode(value->obj)) return nullptr;
      EncodingScope scope(value->obj);
      return Struct_ToJSONObject(value->obj);
    }
    default:
      return nullptr;
  }
}

json_object* JSON_EncodeMap(const CDS_Map* map) {
  Tree object(json_object_new_object());
  // A map's string keys differ in their texts (the map compares them so),
  // so until another key's text is written each one is new to the object.
  bool only_strings = true;
  for (IntHashNode* node = IntHash_First(&map->hash); node != nullptr;
       node = IntHash_Next(&map->hash, node)) {
    const auto* pair = static_cast<const CDS_MapPair*>(node->value);
    json_object* member = JSON_EncodeValue(&pair->value);
    if (RValue_Kind(&pair->key) == KIND_STRING) {
      const RefCountedString* key = pair->key.str;
      const char* name = key != nullptr && key->text != nullptr ? key->text : "";
      if (only_strings) {
        json_object_object_add_ex(object.get(), name, member, JSON_C_OBJECT_ADD_KEY_IS_NEW);
      } else {
        AddMember(object.get(), name, member);
      }
    } else {
      only_strings = false;
      Tree held(member);
      char* name = RValue_ToNewText(&pair->key, 32);
      AddMember(object.get(), name, held.release());
      CodeMain_Free(name);
    }
  }
  return object.release();
}

json_object* JSON_EncodeList(const CDS_List* list) {
  Tree array(json_object_new_array());
  for (int32_t i = 0; i < list->count; ++i) {
    json_object_array_add(array.get(), JSON_EncodeValue(&list->items[i]));
  }
  return array.release();
}

json_object* JSON_EncodeArray(const RefDynamicArrayOfRValue* array) {
  Tree items(json_object_new_array());
  // The length is read afresh: nothing here runs script code, but the
  // items' own encodings may read the same array.
  for (int32_t i = 0; i < array->length; ++i) {
    json_object_array_add(items.get(), JSON_EncodeValue(&array->items[i]));
  }
  return items.release();
}

json_object* Struct_ToJSONObject(KKObjectBase* object) {
  Tree members(json_object_new_object());
  const MemberMap* map = object->member_map;
  for (int32_t i = 0; map != nullptr && i < map->capacity; ++i) {
    const MemberMapEntry& entry = map->entries[i];
    if (entry.hash == 0) continue;
    const RValue* slot = entry.slot;
    const uint32_t kind = RValue_Kind(slot);
    if (kind == KIND_UNSET) continue;
    if (kind == KIND_OBJECT && slot->obj != nullptr && slot->obj->IsFunction()) continue;
    AddMember(members.get(), Code_Variable_GetName(entry.key), JSON_EncodeValue(slot));
  }
  return members.release();
}

void JSON_MapToText(int32_t handle, char** text) {
  DsLock lock;
  const DsTable* maps = DsTable_Of(DS_KIND_MAP);
  if (!DsTable_IsValid(maps, handle)) return;
  std::string written;
  JSON_WriteMap(static_cast<const CDS_Map*>(maps->slots[handle]), &written);
  MM_Free(*text);
  *text = static_cast<char*>(MM_Alloc(written.size() + 1));
  std::memcpy(*text, written.c_str(), written.size() + 1);
}

int32_t JSON_TextToDsMap(const char* text, int32_t handle) {
  if (int32_t made = -1; handle < 0 && JSON_ReadFlatMap(text, &made)) return made;
  Tree tree(JSON_Parse(text));
  if (tree.get() == nullptr || !json_object_is_type(tree.get(), json_type_object)) return -1;
  DsLock lock;
  if (handle < 0) return JSON_ObjectToNewDsMap(tree.get());
  const DsTable* maps = DsTable_Of(DS_KIND_MAP);
  if (DsTable_IsValid(maps, handle)) {
    JSON_FillDsMap(tree.get(), static_cast<CDS_Map*>(maps->slots[handle]));
  }
  return -1;
}

int32_t JSON_ObjectToNewDsMap(json_object* object) {
  auto* map = new CDS_Map();
  JSON_FillDsMap(object, map);
  const int32_t handle = DsMap_AllocIndex();
  DsTable_Of(DS_KIND_MAP)->slots[handle] = map;
  return handle;
}

int32_t JSON_ArrayToNewDsList(json_object* array) {
  auto* list = new CDS_List();
  JSON_FillDsList(array, list);
  const int32_t handle = DsList_AllocIndex();
  DsTable_Of(DS_KIND_LIST)->slots[handle] = list;
  return handle;
}

void JSON_FillDsMap(json_object* object, CDS_Map* map) {
  json_object_object_foreach(object, name, member) {
    ValueGuard key;
    ValueGuard value;
    RValue_InitString(&key.value, name);
    if (member == nullptr) {
      RValue_SetPtr(&value.value, nullptr);
    } else if (IsContainer(member)) {
      SetNested(member, &value.value);
    } else {
      JSON_ScalarToValue(member, &value.value);
    }
    if (!map->Add(&key.value, &value.value)) DropRefused(&value.value);
  }
}

void JSON_FillDsList(json_object* array, CDS_List* list) {
  const size_t count = json_object_array_length(array);
  for (size_t i = 0; i < count; ++i) {
    json_object* item = json_object_array_get_idx(array, i);
    ValueGuard value;
    if (item != nullptr && IsContainer(item)) {
      SetNested(item, &value.value);
    } else if (item != nullptr) {
      JSON_ScalarToValue(item, &value.value);
    }
    list->Add(&value.value);
  }
}

void JSON_ScalarToValue(json_object* node, RValue* value) {
  switch (json_object_get_type(node)) {
    case json_type_boolean:
      RValue_SetReal(value, json_object_get_boolean(node) ? 1.0 : 0.0);
      break;
    case json_type_double:
    case json_type_int:
      // Integers are read whole (exact to 2^53) on purpose: a 32-bit
      // reading would clamp [4294967297] to 2147483647 and corrupt the data.
      RValue_SetReal(value, json_object_get_double(node));
      break;
    case json_type_string:
      SetStringNode(node, value);
      break;
    default:
      RValue_SetPtr(value, nullptr);
      break;
  }
}

bool JSON_ReadInt64Form(const char* text, int64_t* out) {
  const size_t length = std::strlen(text);
  if (length <= 10 || std::strncmp(text, "@i64@", 5) != 0 ||
      std::strcmp(text + length - 5, "$i64$") != 0) {
    return false;
  }
  // strtoull takes what "%llx" takes and saturates instead of overflowing.
  *out = int64_t(std::strtoull(text + 5, nullptr, 16));
  return true;
}

void JSON_ToValue(json_object* node, RValue* value) {
  if (node == nullptr) {
    RValue_SetPtr(value, nullptr);
  } else if (json_object_is_type(node, json_type_object)) {
    JSON_ObjectToStruct(node, value);
  } else if (json_object_is_type(node, json_type_array)) {
    JSON_ArrayToScriptArray(node, value);
  } else {
    JSON_ScalarToValue(node, value);
  }
}

void JSON_ObjectToStruct(json_object* object, RValue* value) {
  RValue_SetNewObject(value);
  KKObjectBase* target = value->obj;
  Struct_InitObjectPrototype(target);
  target->class_name = "___struct___";
  GCOwnerScope owner(target);
  json_object_object_foreach(object, name, member) {
    ValueGuard item;
    JSON_ToValue(member, &item.value);
    target->AddValueMember(name, &item.value, JS_PROPERTY_DEFAULT);
  }
}

void JSON_ArrayToScriptArray(json_object* array, RValue* value) {
  RefDynamicArrayOfRValue* items = Array_New();
  value->arr = items;
  value->flags = 0;
  value->kind = KIND_ARRAY;
  GC_WriteBarrier(GCOwner_Top(), items);
  const size_t count = json_object_array_length(array);
  if (count == 0) return;
  GCOwnerScope owner(items);
  // Zero-filled: every item is the number 0 until it is converted. The
  // parser's own bounds keep the count far below the int32 range.
  items->items = static_cast<RValue*>(MM_Alloc(uint64_t(count) * sizeof(RValue)));
  items->length = int32_t(count);
  for (size_t i = count; i-- > 0;) {
    RValue_SetUndefined(&items->items[i]);
    JSON_ToValue(json_object_array_get_idx(array, i), &items->items[i]);
  }
}
