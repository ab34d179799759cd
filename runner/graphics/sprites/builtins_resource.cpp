// The resource group's rows up to asset identity: sprites, textures and
// texture groups, fonts, scripts, paths, timelines, objects, rooms, asset
// identity, in the order compiled code numbers the rows by. The app goes on
// with the sequences and curves (from the layer above) and the tags.
#include "runner/graphics/sprites/builtins_resource.h"

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/script/builtins_script.h"
#include "runner/core/script/code_constant.h"
#include "runner/graphics/sprites/asset_names.h"
#include "runner/world/instances/builtins_assets.h"
#include "runner/world/rooms/builtins_room.h"

namespace {

int32_t AssetIndexByName(const char* name) {
  int32_t type = ASSET_UNKNOWN;
  return Asset_FindByName(name, &type);
}

}  // namespace

void Function_Resource_Register() {
  Function_Sprite_Register();
  if (g_GameHeaderFlags.newer_runtime) Function_TextureGroup_Register();
  Function_Font_Register();
  Function_Script_Register();
  Function_Path_Register();
  Function_TimeLine_Register();
  Function_Object_Register();
  Function_Room_Register();
  Function_Asset_Register();
}

void Resource_InstallServices() {
  Code_Constant_SetAssetLookup(AssetIndexByName);
}
