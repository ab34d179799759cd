// Tag rows: which assets carry tags, and the tags of one asset given by
// name (its type found with it) or by index and type.
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/data/tag_manager.h"
#include "runner/graphics/sprites/asset_names.h"
#include "runner/graphics/sprites/builtins_resource.h"

namespace {

// The tags argument as a list of texts borrowed from the argument (a
// memory-manager block the caller frees): a string gives one, an array its
// strings in order. Anything else is a console notice and null.
const char** Arg_GetStringList(RValue* args, int32_t index, const char* builtin,
                               int32_t* count) {
  *count = 0;
  RValue& value = args[index];
  if (RValue_Kind(&value) == KIND_STRING) {
    // A single string gets a one-slot block. A string value with no text becomes "", so the list
    // never holds null.
    auto** list = static_cast<const char**>(MM_Alloc(sizeof(const char*)));
    list[0] = value.str != nullptr ? value.str->text : "";
    *count = 1;
    return list;
  }
  if (RValue_Kind(&value) != KIND_ARRAY) {
    DebugOutputConsole->Output("%s: parameter %d should be string or array of strings\n", builtin,
                               index + 1);
    return nullptr;
  }
  const RefDynamicArrayOfRValue* array = value.arr;
  if (array == nullptr || array->items == nullptr) {
    DebugOutputConsole->Output("%s: array parameter %d invalid\n", builtin, index + 1);
    return nullptr;
  }
  // At least one slot is allocated, so an empty array still yields a block to free. Items that are
  // not strings are skipped, so the count can be shorter than the array: ["a", 3, "b"] gives 2.
  auto** list = static_cast<const char**>(
      MM_Alloc(uint64_t(array->length > 0 ? array->length : 1) * sizeof(const char*)));
  for (int32_t i = 0; i < array->length; ++i) {
    const RValue& item = array->items[i];
    if (RValue_Kind(&item) == KIND_STRING && item.str != nullptr) list[(*count)++] = item.str->text;
  }
  return list;
}

void NewArrayResult(RValue& result) {
  // Any old result is freed before it becomes a new empty array, so every early return still hands
  // back [].
  RValue_Free(&result);
  result.arr = Array_New();
  result.flags = 0;
  result.kind = KIND_ARRAY;
}

void AppendReal(RValue& array, int32_t at, double x) {
  RValue item;
  RValue_SetReal(&item, x);
  Array_SetElement(&array, &item, nullptr, at);
}

void AppendString(RValue& array, int32_t at, const char* text) {
  RValue item;
  RValue_SetUndefined(&item);
  RValue_SetString(&item, text);
  Array_SetElement(&array, &item, nullptr, at);
  RValue_Free(&item);
}

struct AssetRow {
  const char* name;     // in its messages
  const char* list_of;  // the name the tags argument's notices give
  // `least` and `most` bound the argument count; an asset given by index must supply all `most`
  // arguments.
  int32_t least, most;  // accepted argument counts; the type is the last
};

// The argument count, and a type argument for an asset given by index;
// false after the error.
bool ArgumentsFit(const AssetRow& row, RValue* args, int32_t argc) {
  if (argc < row.least || argc > row.most) {
    VM_ReportError("%s() - wrong number of arguments", row.name);
    return false;
  }
  // A name needs no type argument, because the lookup supplies it. A number needs argc to equal
  // most. For example, asset_add_tags(5, "x") fails, while ("spr", "x") passes.
  if (RValue_Kind(&args[0]) != KIND_STRING && argc < row.most) {
    VM_ReportError("%s() - asset type argument is required", row.name);
    return false;
  }
  return true;
}

// The asset's index and type from its arguments; false after the error.
bool AssetOf(const AssetRow& row, RValue* args, int32_t argc, int32_t* index, int32_t* type) {
  if (!ArgumentsFit(row, args, argc)) return false;
  if (RValue_Kind(&args[0]) == KIND_STRING) {
    *index = Asset_FindByName(Arg_GetString(args, 0), type);
    return true;
  }
  *index = Arg_GetInt32(args, 0);
  *type = Arg_GetInt32(args, row.most - 1);
  return true;
}

using TagOperation = bool (*)(int32_t index, int32_t type, const char** texts, int32_t n);

void WithTags(RValue& result, RValue* args, int32_t argc, const AssetRow& row,
              TagOperation operation) {
  // The result stays 0 unless the operation runs, and becomes 1 only when it reports success.
  RValue_SetReal(&result, 0);
  int32_t index = -1, type = -1, count = 0;
  if (!AssetOf(row, args, argc, &index, &type)) return;
  const char** list = Arg_GetStringList(args, 1, row.list_of, &count);
  if (list == nullptr) return;
  const bool done = operation(index, type, list, count);
  // The list is freed after the operation; only the block is released, since its texts are
  // borrowed from the arguments.
  MM_Free(list);
  RValue_SetReal(&result, done ? 1 : 0);
}

// The body of asset_has_tags (all) and asset_has_any_tag once their
// arguments fit.
bool Asset_HasTagsCommon(RValue* args, bool all) {
  int32_t index = -1;
  int32_t type = -1;
  if (RValue_Kind(&args[0]) == KIND_STRING) {
    index = Asset_FindByName(Arg_GetString(args, 0), &type);
  } else {
    index = Arg_GetInt32(args, 0);
    // The type is read at index 2, matching the three-argument form HasTags allows.
    type = Arg_GetInt32(args, 2);
  }
  int32_t count = 0;
  // Notices for both has-tag rows carry the name "asset_has_tag".
  const char** list = Arg_GetStringList(args, 1, "asset_has_tag", &count);
  if (list == nullptr) return false;
  const bool has = TagManager::HasTags(index, type, list, count, all);
  MM_Free(list);
  return has;
}

void HasTags(RValue& result, RValue* args, int32_t argc, const char* row, bool all) {
  RValue_SetReal(&result, 0);
  // The same 2-to-3 argument rule applies as for adding and removing tags. list_of is null here
  // because Asset_HasTagsCommon names the notices itself.
  if (!ArgumentsFit({row, nullptr, 2, 3}, args, argc)) return;
  RValue_SetReal(&result, Asset_HasTagsCommon(args, all) ? 1 : 0);
}

void F_AssetAddTags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  WithTags(result, args, argc, {"asset_add_tags", "asset_add_tags", 2, 3}, TagManager::AddTags);
}

void F_AssetRemoveTags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  WithTags(result, args, argc, {"asset_remove_tags", "asset_remove_tags", 2, 3},
           TagManager::RemoveTags);
}

void F_AssetHasTags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  HasTags(result, args, argc, "asset_has_tag", true);
}

void F_AssetHasAnyTag(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  HasTags(result, args, argc, "asset_has_any_tag", false);
}

void F_AssetClearTags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&result, 0);
  int32_t index = -1, type = -1;
  if (!AssetOf({"asset_clear_tags", nullptr, 1, 2}, args, argc, &index, &type)) return;
  RValue_SetReal(&result, TagManager::ClearTags(index, type) ? 1 : 0);
}

void F_AssetGetTags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  NewArrayResult(result);
  int32_t index = -1, type = -1;
  if (!AssetOf({"asset_get_tags", nullptr, 1, 2}, args, argc, &index, &type)) return;
  const TagList* list = TagManager::GetTags(index, type);
  // A null tag list leaves the array empty. Otherwise the array is filled from the last index down
  // to 0, so it ends in the list's order.
  for (int32_t i = list != nullptr ? list->count - 1 : -1; i >= 0; --i) {
    AppendString(result, i, list->items[i]);
  }
}

void F_TagGetAssetIds(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  NewArrayResult(result);
  if (argc != 2) {
    VM_ReportErrorText("tag_get_asset_ids() - wrong number of arguments");
    return;
  }
  int32_t n = 0, count = 0;
  const char** list = Arg_GetStringList(args, 0, "tag_get_asset_ids", &n);
  if (list == nullptr) return;
  // The second argument is the asset type. The ids block is copied into the array below and then
  // freed.
  int32_t* ids = TagManager::GetAssetIdsWithTags(list, Arg_GetInt32(args, 1), n, &count);
  MM_Free(list);
  for (int32_t i = count - 1; i >= 0; --i) AppendReal(result, i, ids[i]);
  MM_Free(ids);
}

void F_TagGetAssets(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  NewArrayResult(result);
  if (argc != 1) {
    VM_ReportErrorText("tag_get_assets() - wrong number of arguments");
    return;
  }
  int32_t n = 0, count = 0;
  const char** list = Arg_GetStringList(args, 0, "tag_get_assets", &n);
  if (list == nullptr) return;
  // Asset_GetName is passed along so that names, not ids, come back.
  const char** names = TagManager::GetAssetsWithTags(list, n, &count, Asset_GetName);
  MM_Free(list);
  for (int32_t i = count - 1; i >= 0; --i) AppendString(result, i, names[i]);
  MM_Free(names);
}

}  // namespace

void Function_Tag_Register() {
  // Each count listed matches the smallest argument count its row accepts.
  static constexpr BuiltinRow kRows[] = {
      {"tag_get_asset_ids", F_TagGetAssetIds, 2},
      {"tag_get_assets", F_TagGetAssets, 1},
      {"asset_get_tags", F_AssetGetTags, 1},
      {"asset_add_tags", F_AssetAddTags, 2},
      {"asset_remove_tags", F_AssetRemoveTags, 2},
      {"asset_has_tags", F_AssetHasTags, 2},
      {"asset_has_any_tag", F_AssetHasAnyTag, 2},
      {"asset_clear_tags", F_AssetClearTags, 1},
  };
  BuiltinRows_Register(kRows);
}
