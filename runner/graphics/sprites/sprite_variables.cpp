// The instance rows that read the instance's sprite: its frame count and
// its scaled size and origin; 0 when the sprite does not exist.
#include "runner/graphics/sprites/sprite_variables.h"

#include <cstdint>

#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/world/instances/instance.h"

namespace {

// Stores x as a real in out and always reports success, so a getter's return value only says the
// value was written.
bool Real(RValue* out, double x) {
  RValue_SetReal(out, x);
  return true;
}

// The second argument is ignored; the count comes from the instance alone.
bool GetImageNumber(CInstance* self, int32_t, RValue* out) {
  return Real(out, self->GetSpriteFrameCount());
}

// Field chooses the sprite's size or origin and Scale the instance's matching scale. For example,
// width 32 with image_xscale -2 gives -64. An index with no sprite gives 0 instead of failing.
template <int32_t CSprite::*Field, float CInstance::*Scale>
bool GetScaled(CInstance* self, int32_t, RValue* out) {
  const CSprite* sprite = Sprite_Get(self->sprite_index);
  return Real(out, sprite != nullptr ? double(sprite->*Field) * double(self->*Scale) : 0.0);
}

}  // namespace

// The four size and origin rows share one template and differ only in the sprite field and the
// instance scale they multiply. Every row gets a null third argument.
void Sprites_ProvideVariables() {
  Variable_BuiltIn_Provide("image_number", GetImageNumber, nullptr);
  Variable_BuiltIn_Provide("sprite_width", GetScaled<&CSprite::width, &CInstance::image_xscale>,
                           nullptr);
  Variable_BuiltIn_Provide("sprite_height", GetScaled<&CSprite::height, &CInstance::image_yscale>,
                           nullptr);
  Variable_BuiltIn_Provide("sprite_xoffset",
                           GetScaled<&CSprite::x_origin, &CInstance::image_xscale>, nullptr);
  Variable_BuiltIn_Provide("sprite_yoffset",
                           GetScaled<&CSprite::y_origin, &CInstance::image_yscale>, nullptr);
}
