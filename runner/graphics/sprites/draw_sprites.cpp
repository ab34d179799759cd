// Draw_Self and Draw_Sprite over the sprite table.
#include "runner/graphics/sprites/draw_sprites.h"

#include <algorithm>
#include <cmath>

#include "runner/core/foundation/runtime_error.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/world/instances/instance.h"

// The instance must be non-null, since its fields are read without a check; a missing sprite is
// reported and nothing is drawn.
void Draw_Self(const CInstance* instance) {
  CSprite* sprite = Sprite_Get(instance->sprite_index);
  if (sprite == nullptr) {
    VM_ReportError("Trying to draw non-existing sprite.");
    return;
  }
  sprite->DrawExt(instance->image_index, instance->x, instance->y, instance->image_xscale,
                  instance->image_yscale, instance->image_angle, instance->image_blend,
                  instance->image_alpha);
}

void Draw_Sprite(const CInstance* instance, int32_t sprite_index, int32_t sub_image, float x,
                 float y) {
  // Only a negative sub_image with an instance present takes the instance's image index; with a
  // null instance a negative value reaches Draw unchanged.
  if (sub_image < 0 && instance != nullptr) {
    // Truncated toward zero, kept in int32 range (the draw wraps it).
    const double index = std::trunc(double(instance->image_index));
    // Example: image_index 3.7 gives 3 and -1.2 gives -1; NaN or infinity gives 0, and 5e9 clamps
    // to 2147483647, so the int32 cast is always defined.
    sub_image = std::isfinite(index) ? int32_t(std::clamp(index, -2147483648.0, 2147483647.0)) : 0;
  }
  CSprite* sprite = Sprite_Get(sprite_index);
  if (sprite == nullptr) {
    VM_ReportError("Unable to render sprite %d\n", sprite_index);
    return;
  }
  sprite->Draw(sub_image, x, y);
}
