// Sprite rows that make, copy, delete and save sprites. Saved files go
// through the save area as every other write does.
#include <cstring>

#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/graphics/sprites/builtins_sprite_rows.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/bitmap32.h"
#include "runner/render/image_codec.h"

namespace {

// Any real above zero counts as true, so 0 and negative values are false; 0.5 is true.
bool Flag(const RValue* args, int32_t index) { return Arg_GetReal(args, index) > 0; }

// The long form: file, frames, precise, remove background, smooth,
// preload, x origin, y origin from argument `at` on.
SpriteLoadOptions LongOptions(const RValue* args, int32_t at) {
  // Argument `at` is the file, which the caller reads itself, so the options start at at+1. For
  // sprite_add (at 0) they run through argument 7, eight arguments in all; for sprite_replace (at
  // 1) they run through argument 8, nine in all.
  SpriteLoadOptions options;
  options.frame_count = Arg_GetInt32(args, at + 1);
  options.precise = Flag(args, at + 2);
  options.remove_background = Flag(args, at + 3);
  options.smooth = Flag(args, at + 4);
  options.preload = Flag(args, at + 5);
  options.x_origin = Arg_GetInt32(args, at + 6);
  options.y_origin = Arg_GetInt32(args, at + 7);
  return options;
}

// The short form: file, frames, remove background, smooth, x origin, y
// origin from argument `at` on.
SpriteLoadOptions ShortOptions(const RValue* args, int32_t at, bool precise, bool preload) {
  // Precise and preload come from the caller, not from arguments. With at 0 the form takes six
  // arguments (file through y origin at 5); with at 1 it takes seven.
  SpriteLoadOptions options;
  options.frame_count = Arg_GetInt32(args, at + 1);
  options.precise = precise;
  options.remove_background = Flag(args, at + 2);
  options.smooth = Flag(args, at + 3);
  options.preload = preload;
  options.x_origin = Arg_GetInt32(args, at + 4);
  options.y_origin = Arg_GetInt32(args, at + 5);
  return options;
}

// The shared checks of assign and merge, in their order; false after the
// error (when errors are suppressed).
bool CheckCopyPair(const CSprite* target, const CSprite* source, const char* row,
                   const char* missing) {
  // A missing sprite is checked first. Then vector and skeleton are checked, each on the target
  // before the source. Only the first failing check is reported.
  if (target == nullptr || source == nullptr) {
    VM_ReportErrorText(missing);
    return false;
  }
  const struct {
    bool fails;
    const char* what;
  } checks[] = {
      {target->kind == SPRITE_KIND_VECTOR,
       "not supported for vector sprites - destination sprite is a vector sprite"},
      {source->kind == SPRITE_KIND_VECTOR,
       "not supported for vector sprites - source sprite is a vector sprite"},
      {target->kind == SPRITE_KIND_SKELETON,
       "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
      {source->kind == SPRITE_KIND_SKELETON,
       "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
  };
  // The table order sets which message wins: a vector target beats a skeleton source, for example.
  for (const auto& check : checks) {
    if (check.fails) {
      VM_ReportError("%s: %s", row, check.what);
      return false;
    }
  }
  return true;
}

}  // namespace

void F_SpriteAdd(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&result, -1);
  const char* file = Arg_GetString(args, 0);
  // Any count other than 6 takes the long form, which reads eight arguments. The six-argument form
  // fixes precise and preload to false.
  const SpriteLoadOptions options =
      argc == 6 ? ShortOptions(args, 0, false, false) : LongOptions(args, 0);
  RValue_SetReal(&result, Sprite_Add(file, options));
}

void F_SpriteReplace(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&result, -1);
  const int32_t index = Arg_GetInt32(args, 0);
  // Only an existing index with 7 or 9 arguments is tried; anything else leaves -1. So the result
  // is 1 on success, 0 when Sprite_Replace fails, and -1 when nothing was tried.
  if (!Sprite_Exists(index) || (argc != 7 && argc != 9)) return;
  const char* file = Arg_GetString(args, 1);
  const SpriteLoadOptions options =
      argc == 7 ? ShortOptions(args, 1, true, true) : LongOptions(args, 1);
  RValue_SetReal(&result, Sprite_Replace(index, file, options) ? 1 : 0);
}

void F_SpriteDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  // -1 means no such sprite, 1 means deleted, and 0 means Sprite_Delete refused.
  RValue_SetReal(&result, Sprite_Exists(index) ? (Sprite_Delete(index) ? 1 : 0) : -1);
}

void F_SpriteDuplicate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, -1);
  const int32_t index = Arg_GetInt32(args, 0);
  const CSprite* sprite = Sprite_Get(index);
  // A missing sprite returns -1 with no error message, while vector and skeleton sprites do raise
  // one.
  if (sprite == nullptr) return;
  if (sprite->kind == SPRITE_KIND_VECTOR) {
    VM_ReportErrorText("sprite_duplicate: not supported for vector sprites");
    return;
  }
  if (sprite->kind == SPRITE_KIND_SKELETON) {
    VM_ReportErrorText("sprite_duplicate: not supported for skeleton based sprites");
    return;
  }
  // The result is the index Sprite_Duplicate hands back.
  RValue_SetReal(&result, Sprite_Duplicate(index));
}

void F_SpriteAssign(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t target = Arg_GetInt32(args, 0);
  const int32_t source = Arg_GetInt32(args, 1);
  // Both lookups happen before any check. Assign sets no result, so the caller's value is left as
  // it came in.
  if (!CheckCopyPair(Sprite_Get(target), Sprite_Get(source), "sprite_assign",
                     "Cannot assign to or from non-existing sprite")) {
    return;
  }
  if (!Sprite_Assign(target, source)) VM_ReportErrorText("Error assigning a sprite.");
}

void F_SpriteMerge(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CSprite* target = Sprite_Get(Arg_GetInt32(args, 0));
  const CSprite* source = Sprite_Get(Arg_GetInt32(args, 1));
  if (!CheckCopyPair(target, source, "sprite_merge", "Cannot merge to or from non-existing sprite")) {
    return;
  }
  // Merge is reached only after CheckCopyPair has ruled out null and vector or skeleton on either
  // side.
  target->Merge(source);
}

void F_SpriteSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const CSprite* sprite = Sprite_Get(Arg_GetInt32(args, 0));
  // A missing sprite returns quietly; only the vector kind is refused with an error.
  if (sprite == nullptr) return;
  if (sprite->kind == SPRITE_KIND_VECTOR) {
    VM_ReportErrorText("sprite_save: not supported for vector sprites");
    return;
  }
  const int32_t frame = Arg_GetInt32(args, 1);
  const char* file = Arg_GetString(args, 2);
  // The frame bitmap belongs to this function and is deleted on every path after this point.
  CBitmap32* bitmap = sprite->GetFrameBitmap(frame);
  if (bitmap == nullptr || !bitmap->IsValid()) {
    // Deleting a null pointer does nothing, so this one line covers both failure cases.
    delete bitmap;
    DebugOutputConsole->Output("sprite_save() failed - no bitmap data available\n");
    return;
  }
  // The bitmap's own size: a frame never claims more pixels than it holds.
  write_png_file(file, reinterpret_cast<const uint8_t*>(bitmap->Pixels()), bitmap->GetWidth(),
                 bitmap->GetHeight());
  delete bitmap;
}

void F_SpriteSaveStrip(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const CSprite* sprite = Sprite_Get(Arg_GetInt32(args, 0));
  const char* file = Arg_GetString(args, 1);
  // A missing sprite or a null file name ends the call with no message.
  if (sprite == nullptr || file == nullptr) return;
  if (sprite->kind == SPRITE_KIND_VECTOR) {
    VM_ReportErrorText("sprite_save_strip: not supported for vector sprites");
    return;
  }
  // A sprite with no frames writes nothing, so the strip width is never zero here.
  if (sprite->frame_count < 1) return;
  // The product is taken in 64 bits so it cannot wrap before the size check. For example, 100
  // frames of 64 px give a strip 6400 px wide.
  const int64_t strip_width = int64_t(sprite->frame_count) * sprite->width;
  // A negative result from Image_PixelBytes is treated as too large, and the call stops before any
  // allocation.
  if (Image_PixelBytes(strip_width, sprite->height) < 0) {
    DebugOutputConsole->Output("sprite_save_strip() failed - strip too large\n");
    return;
  }
  // The strip starts filled with 0xFF000000u. That value stays wherever a smaller frame leaves
  // pixels uncovered.
  CBitmap32 strip(int32_t(strip_width), sprite->height, 0xFF000000u);
  if (!strip.IsValid()) return;
  for (int32_t i = 0; i < sprite->frame_count; ++i) {
    CBitmap32* frame = sprite->GetFrameBitmap(i);
    // One missing frame abandons the whole strip, and no file is written.
    if (frame == nullptr || !frame->IsValid()) {
      delete frame;
      DebugOutputConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
      return;
    }
    // The copy is clipped to the smaller of the frame and sprite sizes, so it never reads past the
    // frame or writes into the next frame's slot.
    const int32_t w = frame->GetWidth() < sprite->width ? frame->GetWidth() : sprite->width;
    const int32_t h = frame->GetHeight() < sprite->height ? frame->GetHeight() : sprite->height;
    for (int32_t y = 0; y < h; ++y) {
      // The target pixel is row y times the strip width, plus frame i times the sprite width. For
      // example, frame 2 of a 64 px sprite, row 3, in a 320 px strip lands at 3*320+128 = 1088.
      // Each row copies w pixels of 4 bytes.
      std::memcpy(strip.Pixels() + int64_t(y) * strip_width + int64_t(i) * sprite->width,
                  frame->Pixels() + int64_t(y) * frame->GetWidth(), size_t(w) * 4);
    }
    delete frame;
  }
  // The PNG takes the strip's full size, gaps included.
  write_png_file(file, reinterpret_cast<const uint8_t*>(strip.Pixels()), strip.GetWidth(),
                 strip.GetHeight());
}
