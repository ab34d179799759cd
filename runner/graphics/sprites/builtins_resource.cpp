// The asset tables behind the constant look-up by name.
#include "runner/graphics/sprites/builtins_resource.h"

#include "runner/core/script/code_constant.h"
#include "runner/graphics/sprites/asset_names.h"

namespace {

int32_t AssetIndexByName(const char* name) {
  int32_t type = ASSET_UNKNOWN;
  return Asset_FindByName(name, &type);
}

}  // namespace

void Resource_InstallServices() {
  g_ConstantAssetLookup = AssetIndexByName;
}
