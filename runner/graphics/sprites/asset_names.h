// Asset identity: which table an asset name belongs to, and the name of an
// asset of a given type. Sounds are found by name but have no name by
// index; sequences and animation curves are the sequence system's
// (`g_SequenceServices`).
#pragma once

#include <cstdint>

constexpr int32_t ASSET_UNKNOWN = -1;
constexpr int32_t ASSET_OBJECT = 0;
constexpr int32_t ASSET_SPRITE = 1;
constexpr int32_t ASSET_SOUND = 2;
constexpr int32_t ASSET_ROOM = 3;
constexpr int32_t ASSET_BACKGROUND = 4;
constexpr int32_t ASSET_PATH = 5;
constexpr int32_t ASSET_SCRIPT = 6;
constexpr int32_t ASSET_FONT = 7;
constexpr int32_t ASSET_TIMELINE = 8;
constexpr int32_t ASSET_SHADER = 10;
constexpr int32_t ASSET_SEQUENCE = 11;
constexpr int32_t ASSET_ANIMCURVE = 12;

// The first table that has the name, in the fixed search order (objects,
// sprites, sounds, backgrounds, paths, fonts, timelines, scripts, rooms,
// shaders, sequences, animation curves);
// scripts answer their function id. -1 and type -1 when none has it.
int32_t Asset_FindByName(const char* name, int32_t* type);
// Null when that type has no asset at the index.
const char* Asset_GetName(int32_t index, int32_t type);
