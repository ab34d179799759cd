// The font family: queries of the font table, fonts added from files and
// sprites, replacing and deleting them.
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/graphics/sprites/builtins_resource.h"
#include "runner/graphics/sprites/font.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/graphics/sprites/sprite_table.h"

namespace {

// Null when the index names no font. Each query that uses it then answers a fixed default instead
// of reporting an error.
const CFontBL* FontArg(const RValue* args) { return Font_Get(Arg_GetInt32(args, 0)); }

void F_FontExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, Font_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

// Both font_name and font_get_name are registered to this handler. It answers the table's name for
// the index.
void F_FontGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetString(&result, Font_GetName(Arg_GetInt32(args, 0)));
}

// Answers the font object's own name, not the table name that font_get_name gives. It is "" both
// for a missing font and for a font whose GetName returns null.
void F_FontGetFontName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontBL* font = FontArg(args);
  const char* name = font != nullptr ? font->GetName() : nullptr;
  RValue_SetString(&result, name != nullptr ? name : "");
}

// A missing font answers size 0.
void F_FontGetSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontBL* font = FontArg(args);
  RValue_SetReal(&result, font != nullptr ? font->GetSize() : 0.0f);
}

void F_FontGetBold(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontBL* font = FontArg(args);
  RValue_SetReal(&result, font != nullptr && font->GetBold() ? 1 : 0);
}

void F_FontGetItalic(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontBL* font = FontArg(args);
  RValue_SetReal(&result, font != nullptr && font->GetItalic() ? 1 : 0);
}

// font_get_first and font_get_last both answer -1 for a missing font, so a caller can tell that
// case from a value read from a font.
void F_FontGetFirst(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontBL* font = FontArg(args);
  RValue_SetReal(&result, font != nullptr ? font->GetFirst() : -1);
}

void F_FontGetLast(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontBL* font = FontArg(args);
  RValue_SetReal(&result, font != nullptr ? font->GetLast() : -1);
}

// Only stores the flag in g_FontTable, where font_add_get_enable_aa reads it back. The result is
// left untouched.
void F_FontAddEnableAA(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  g_FontTable.antialias = Arg_GetBool(args, 0);
}

void F_FontAddGetEnableAA(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, g_FontTable.antialias ? 1 : 0);
}

// All six arguments are passed straight through. The answer is whatever Font_AddFromFile returns,
// with no check here.
void F_FontAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, Font_AddFromFile(Arg_GetString(args, 0), Arg_GetFloat(args, 1),
                                           Arg_GetBool(args, 2), Arg_GetBool(args, 3),
                                           Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)));
}

// Shared by the add and replace rows. It reports the given message through the script error path
// when the index is not in the sprite table.
bool CheckSourceSprite(int32_t sprite, const char* message) {
  if (Sprite_Exists(sprite)) return true;
  VM_ReportErrorText(message);
  return false;
}

void F_FontAddSprite(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // -1 is set first, so an early return after the sprite check leaves -1 as the answer.
  RValue_SetReal(&result, -1);
  const int32_t sprite = Arg_GetInt32(args, 0);
  if (!CheckSourceSprite(sprite, "Trying to create font from non-existing sprite.")) return;
  RValue_SetReal(&result, Font_AddFromSprite(sprite, Arg_GetInt32(args, 1), Arg_GetBool(args, 2),
                                             Arg_GetInt32(args, 3)));
}

// Same flow as font_add_sprite, except the second argument is a string handed to
// Font_AddFromSpriteMap.
void F_FontAddSpriteExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, -1);
  const int32_t sprite = Arg_GetInt32(args, 0);
  if (!CheckSourceSprite(sprite, "Trying to create font from non-existing sprite.")) return;
  RValue_SetReal(&result, Font_AddFromSpriteMap(sprite, Arg_GetString(args, 1),
                                                Arg_GetBool(args, 2), Arg_GetInt32(args, 3)));
}

// The font and sprite checks of both replace rows; false after the error.
bool CheckReplace(int32_t font, int32_t sprite) {
  // The font is checked before the sprite. When both are missing, only the font error is reported.
  if (!Font_Exists(font)) {
    VM_ReportErrorText("Trying to replace non-existing font.");
    return false;
  }
  return CheckSourceSprite(sprite, "Trying to replace font from non-existing sprite.");
}

// On a failed check the result is left as it was, with no -1 set as the add rows do. Otherwise it
// answers 1 or 0 from Font_ReplaceFromSprite.
void F_FontReplaceSprite(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t font = Arg_GetInt32(args, 0);
  const int32_t sprite = Arg_GetInt32(args, 1);
  if (!CheckReplace(font, sprite)) return;
  RValue_SetReal(&result, Font_ReplaceFromSprite(font, sprite, Arg_GetInt32(args, 2),
                                                 Arg_GetBool(args, 3), Arg_GetInt32(args, 4))
                              ? 1
                              : 0);
}

// Same as font_replace_sprite, with argument 2 being the string map instead of a number.
void F_FontReplaceSpriteExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t font = Arg_GetInt32(args, 0);
  const int32_t sprite = Arg_GetInt32(args, 1);
  if (!CheckReplace(font, sprite)) return;
  RValue_SetReal(&result, Font_ReplaceFromSpriteMap(font, sprite, Arg_GetString(args, 2),
                                                    Arg_GetBool(args, 3), Arg_GetInt32(args, 4))
                              ? 1
                              : 0);
}

// A missing font reports an error and leaves the result untouched. Otherwise the font is deleted
// and the row answers 1.
void F_FontDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t font = Arg_GetInt32(args, 0);
  if (!Font_Exists(font)) {
    VM_ReportErrorText("Trying to delete non-existing font.");
    return;
  }
  Font_Delete(font);
  RValue_SetReal(&result, 1);
}

}  // namespace

// Each row gives the script name, the handler and the argument count. font_name and font_get_name
// share one handler.
void Function_Font_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"font_name", F_FontGetName, 1},
      {"font_exists", F_FontExists, 1},
      {"font_get_name", F_FontGetName, 1},
      {"font_get_fontname", F_FontGetFontName, 1},
      {"font_get_size", F_FontGetSize, 1},
      {"font_get_bold", F_FontGetBold, 1},
      {"font_get_italic", F_FontGetItalic, 1},
      {"font_get_first", F_FontGetFirst, 1},
      {"font_get_last", F_FontGetLast, 1},
      {"font_add_enable_aa", F_FontAddEnableAA, 1},
      {"font_add_get_enable_aa", F_FontAddGetEnableAA, 0},
      {"font_add", F_FontAdd, 6},
      {"font_add_sprite", F_FontAddSprite, 4},
      {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
      {"font_replace_sprite", F_FontReplaceSprite, 5},
      {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
      {"font_delete", F_FontDelete, 1},
  };
  BuiltinRows_Register(kRows);
}
