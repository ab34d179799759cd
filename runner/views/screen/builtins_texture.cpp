// The texture and asset-query builtins: texture values of sprites and
// fonts, their texture-coordinate arrays, texture-table queries and the
// global texture scale. Only values the texture table knows as page
// entries are read as such; anything else gives the whole-texture array.
#include <cmath>
#include <cstdint>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/rvalue_results.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/graphics/sprites/font.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/image_codec.h"
#include "runner/render/texture_table.h"
#include "runner/views/screen/builtins_graphics.h"
#include "runner/world/instances/instance.h"

namespace {

constexpr char kNoSprite[] = "Trying to get texture from non-existing sprite.";
constexpr char kNoFont[] = "trying to get texture from non-existing font";
// Fallback coordinates: the first four are the corners of the full texture, then an offset of 0,0
// and a scale of 1,1.
constexpr double kWholeTexture[8] = {0, 0, 1, 1, 0, 0, 1, 1};

// The integer is stored in the value's pointer slot, so Arg_GetPtrOrInt can read it back whether a
// script passes it on as a pointer or as a number.
void SetTextureValue(RValue& result, int64_t value) {
  RValue_SetPtr(&result, reinterpret_cast<void*>(intptr_t(value)));
}

// The entry's texture coordinates, or the whole texture's when the value is
// no page entry or its texture is gone.
void UvArray(RValue& result, int64_t value, int32_t n) {
  const TexturePageEntry* entry = nullptr;
  // Only a value the texture table classes as a page entry is reinterpreted as an entry pointer;
  // any other value falls through to the whole-texture array.
  if (GR_Texture_CheckValue(value) == TEXTURE_VALUE_PAGE) {
    entry = reinterpret_cast<const TexturePageEntry*>(intptr_t(value));
  }
  const D3DTexture* texture = entry != nullptr ? GR_Texture_GetD3DTexture(entry->texture_id)
                                               : nullptr;
  // A missing texture or a non-positive size would give no usable reciprocal below, so these cases
  // get the fallback too.
  if (texture == nullptr || texture->width <= 0 || texture->height <= 0) {
    RValue_SetRealArray(&result, n, kWholeTexture);
    return;
  }
  // Example: a 256 by 128 texture gives rw 1/256 and rh 1/128; an entry at source 64,32 with a
  // target size of 32 by 16 yields u from 0.25 to 0.375 and v from 0.25 to 0.375.
  const float rw = 1.0f / float(texture->width);
  const float rh = 1.0f / float(texture->height);
  // Slots 4 and 5 carry the entry's target offset and slots 6 and 7 the ratio of source size to
  // frame size, neither divided by the texture size.
  const double uvs[8] = {
      float(entry->source_x) * rw,
      float(entry->source_y) * rh,
      float(entry->source_x + entry->target_width) * rw,
      float(entry->source_y + entry->target_height) * rh,
      double(entry->target_x),
      double(entry->target_y),
      double(entry->source_width) / double(entry->frame_width),
      double(entry->source_height) / double(entry->frame_height),
  };
  RValue_SetRealArray(&result, n, uvs);
}

// A non-negative sub-image argument is used as given; a negative one takes the calling instance's
// image_index rounded down, e.g. 2.7 gives 2, and without an instance the negative value is
// returned unchanged.
int32_t SubImage(const CInstance* self, RValue* args) {
  const int32_t sub_image = Arg_GetInt32(args, 1);
  if (sub_image >= 0 || self == nullptr) return sub_image;
  const double index = std::floor(double(self->image_index));
  // An index outside the int32 range, or one that is not a number and so fails both comparisons,
  // becomes 0.
  return index >= -2147483648.0 && index <= 2147483647.0 ? int32_t(index) : 0;
}

void F_SpriteGetTexture(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  // Preset so that each reported failure leaves -1 as the script result.
  RValue_SetReal(&result, -1.0);
  const int32_t sub_image = SubImage(self, args);
  const CSprite* sprite = Sprite_Get(Arg_GetInt32(args, 0));
  if (sprite == nullptr) {
    VM_ReportError("%s", kNoSprite);
    return;
  }
  if (sprite->kind == SPRITE_KIND_VECTOR) {
    VM_ReportError("sprite_get_texture: not supported for vector sprites");
    return;
  }
  if (sprite->kind == SPRITE_KIND_SKELETON) {
    VM_ReportError("sprite_get_texture: not supported for skeleton based sprites");
    return;
  }
  SetTextureValue(result, sprite->GetTexture(sub_image));
}

void F_SpriteGetUvs(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  const int32_t sub_image = SubImage(self, args);
  const CSprite* sprite = Sprite_Get(Arg_GetInt32(args, 0));
  if (sprite == nullptr) {
    VM_ReportError("%s", kNoSprite);
    return;
  }
  if (sprite->kind != SPRITE_KIND_BITMAP) {
    VM_ReportError("sprite_get_uvs: not supported for vector sprites");
    return;
  }
  // A sprite without frames has no entry to look at (and no count to
  // divide by).
  if (sprite->frame_count < 1 || sprite->entries == nullptr) {
    RValue_SetRealArray(&result, 8, kWholeTexture);
    return;
  }
  // Wraps the frame into range from either side: with 4 frames, sub-image 9 gives 1, and a
  // negative value that came through SubImage, such as -1, gives -1 % 4 = -1, then 3.
  int32_t frame = sub_image % sprite->frame_count;
  if (frame < 0) frame += sprite->frame_count;
  const TexturePageEntry* entry = sprite->entries[frame];
  // The entry pointer goes through UvArray's page check like any other value, so an entry the
  // texture table does not know still gives the whole-texture array.
  UvArray(result, int64_t(reinterpret_cast<intptr_t>(entry)), 8);
}

// Looks up argument 0 as a font, reporting and returning null when no font has that index; both
// font builtins then leave their result untouched.
const CFontBL* FontArg(RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  if (Font_Exists(index)) return Font_Get(index);
  VM_ReportError("%s", kNoFont);
  return nullptr;
}

void F_FontGetTexture(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (const CFontBL* font = FontArg(args)) SetTextureValue(result, font->GetTexture());
}
void F_FontGetUvs(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Fonts ask for only four values, the texture coordinates, without the offset and scale slots.
  if (const CFontBL* font = FontArg(args)) UvArray(result, font->GetTexture(), 4);
}

void F_TextureGetUvs(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Accepts a texture value whether it arrives as a pointer or as a number.
  UvArray(result, Arg_GetPtrOrInt(args, 0), 8);
}

// The low 32 bits of a texture value name a texture id.
int32_t TextureId(RValue* args) { return int32_t(uint32_t(uint64_t(Arg_GetPtrOrInt(args, 0)))); }

// Width and height come from the texture table's U and V extents for the id in the low 32 bits,
// not from a page entry.
void F_TextureGetWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, GR_Texture_GetUExtent(TextureId(args)));
}
void F_TextureGetHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, GR_Texture_GetVExtent(TextureId(args)));
}
void F_TexturePreload(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  GR_Texture_Preload(TextureId(args));
}
void F_TextureSetPriority(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  GR_Texture_SetPriority(TextureId(args), Arg_GetInt32(args, 1));
}
void F_TextureGlobalScale(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t scale = Arg_GetInt32(args, 0);
  // scale & (scale - 1) clears the lowest set bit, so it is zero only for powers of two: 8 & 7 is
  // 0 and accepted, 6 & 5 is 4 and rejected; scale < 1 turns away 0 and negatives first.
  if (scale < 1 || (scale & (scale - 1)) != 0) {
    VM_ReportError(
        "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
    return;
  }
  // Stored only after the check, so a rejected call keeps the previous global scale.
  g_TextureGlobalScale = scale;
}

}  // namespace

// Each row pairs a script name with its handler and a number; the whole array goes to
// BuiltinRows_Register in one call.
void Texture_RegisterQueryFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"sprite_get_texture", F_SpriteGetTexture, 2},
      {"sprite_get_uvs", F_SpriteGetUvs, 2},
      {"font_get_texture", F_FontGetTexture, 1},
      {"font_get_uvs", F_FontGetUvs, 2},
      {"texture_get_uvs", F_TextureGetUvs, 1},
      {"texture_get_width", F_TextureGetWidth, 1},
      {"texture_get_height", F_TextureGetHeight, 1},
      {"texture_preload", F_TexturePreload, 1},
      {"texture_set_priority", F_TextureSetPriority, 2},
      {"texture_global_scale", F_TextureGlobalScale, 1},
  };
  BuiltinRows_Register(kRows);
}
