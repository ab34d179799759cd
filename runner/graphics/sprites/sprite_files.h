// Helpers of the sprite file loaders and the sprite table.
#pragma once

// Whether the name ends in the suffix, ASCII letter case ignored.
bool Sprite_NameEndsWith(const char* name, const char* suffix);
