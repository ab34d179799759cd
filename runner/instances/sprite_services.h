// What the instance world asks of the sprites above it: whether an index
// names a sprite of the game. Until the sprites install it none does.
#pragma once

#include <cstdint>

struct SpriteServices {
  bool (*sprite_exists)(int32_t sprite);
};
extern SpriteServices g_SpriteServices;

// The instance's mask index, or its sprite index when it has no mask,
// names a sprite.
bool Instance_HasMaskSprite(const class CInstance* instance);
