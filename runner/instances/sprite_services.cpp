// The sprite services of the instance world, with their default.
#include "runner/instances/sprite_services.h"

#include "runner/base/hook_tables.h"
#include "runner/instances/instance.h"

namespace {

bool NoSprite(int32_t) { return false; }

}  // namespace

// The default answers false for any index, so no instance has a mask sprite until the sprites
// install their own entry.
constexpr SpriteServices kSpriteServicesDefaults = {NoSprite};
SpriteServices g_SpriteServices = kSpriteServicesDefaults;
const HookTable kSpriteServicesHooks("g_SpriteServices", g_SpriteServices, kSpriteServicesDefaults,
                                     {"sprite_exists"});

bool Instance_HasMaskSprite(const CInstance* instance) {
  // A negative mask_index counts as no mask and the sprite index is tested instead: mask_index -1
  // with sprite_index 4 asks sprite_exists(4), while mask_index 2 asks sprite_exists(2).
  const int32_t mask = instance->mask_index >= 0 ? instance->mask_index : instance->sprite_index;
  return g_SpriteServices.sprite_exists(mask);
}
