// The sprite rows kept in files of their own (creation and files, surfaces
// and other sprites as sources, texture prefetch and flush), for the sprite
// family's registrar.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

#define SPRITE_ROW(name) void name(RValue&, CInstance*, CInstance*, int32_t, RValue*)
SPRITE_ROW(F_SpriteAdd);
SPRITE_ROW(F_SpriteCreateFromSurface);
SPRITE_ROW(F_SpriteAddFromSurface);
SPRITE_ROW(F_SpriteSetAlphaFromSprite);
SPRITE_ROW(F_SpriteReplace);
SPRITE_ROW(F_SpriteSaveStrip);
SPRITE_ROW(F_SpriteDelete);
SPRITE_ROW(F_SpriteDuplicate);
SPRITE_ROW(F_SpriteAssign);
SPRITE_ROW(F_SpriteMerge);
SPRITE_ROW(F_SpriteSave);
SPRITE_ROW(F_SpritePrefetch);
SPRITE_ROW(F_SpritePrefetchMulti);
SPRITE_ROW(F_SpriteFlush);
SPRITE_ROW(F_SpriteFlushMulti);
#undef SPRITE_ROW
