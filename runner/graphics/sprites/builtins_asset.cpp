// Asset identity builtins: the index and type of an asset by name, with the
// named constants behind the asset tables.
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/code_constant.h"
#include "runner/graphics/sprites/asset_names.h"
#include "runner/graphics/sprites/builtins_resource.h"

namespace {

// Looks up asset_get_index. A match in an asset table wins, with any negative index from
// Asset_FindByName treated as no match. Otherwise a named constant is tried, and -1 is returned
// when neither matches.
void F_AssetGetIndex(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = Arg_GetString(args, 0);
  int32_t type = ASSET_UNKNOWN;
  const int32_t index = Asset_FindByName(name, &type);
  if (index >= 0) {
    RValue_SetReal(&result, index);
    return;
  }
  // On a match Code_Constant_FindValue writes straight into result, so the row returns the
  // constant's own value, which need not be a number.
  if (Code_Constant_FindValue(name, &result)) return;
  RValue_SetReal(&result, -1);
}

// Answers whatever Asset_FindByName leaves in type, starting from ASSET_UNKNOWN. Unlike
// asset_get_index, named constants are never consulted here.
void F_AssetGetType(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t type = ASSET_UNKNOWN;
  Asset_FindByName(Arg_GetString(args, 0), &type);
  RValue_SetReal(&result, type);
}

}  // namespace

void Function_Asset_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"asset_get_index", F_AssetGetIndex, 1},
      {"asset_get_type", F_AssetGetType, 1},
  };
  BuiltinRows_Register(kRows);
}
