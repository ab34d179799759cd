// Gamepad mappings: which raw button, axis or hat of one controller model
// plays each role of a standard pad. The mapping text format, its parsers
// and writer, the database (newest first) and the mapped layout a raw pad
// reads through.
#pragma once

#include <cstdint>

constexpr int32_t GAMEPAD_MAPPING_ELEMENTS = 21;
constexpr int32_t GAMEPAD_MAPPED_BUTTONS = 17;
constexpr int32_t GAMEPAD_MAPPED_AXES = 4;

constexpr int32_t GAMEPAD_ELEMENT_NONE = 0;
constexpr int32_t GAMEPAD_ELEMENT_AXIS = 1;
constexpr int32_t GAMEPAD_ELEMENT_BUTTON = 2;
constexpr int32_t GAMEPAD_ELEMENT_HAT = 3;

// Modifier bits: a leading "+", a leading "-", a trailing "~".
constexpr uint32_t GAMEPAD_MODIFIER_PLUS = 1;
constexpr uint32_t GAMEPAD_MODIFIER_MINUS = 2;
constexpr uint32_t GAMEPAD_MODIFIER_INVERT = 4;

// Platform codes of the "platform" key.
constexpr int32_t GAMEPAD_PLATFORM_WINDOWS = 0;
constexpr int32_t GAMEPAD_PLATFORM_MAC = 1;
constexpr int32_t GAMEPAD_PLATFORM_ANDROID = 4;
constexpr int32_t GAMEPAD_PLATFORM_LINUX = 6;

struct GamepadMappingElement {
  int32_t kind;
  int32_t number;  // -1 until set
  int32_t hat_mask;  // -1 until set
  uint32_t modifiers;
};

struct GamepadMapping {
  GamepadMapping* next;
  char* guid;
  char* name;
  int32_t platform;
  uint8_t in_database;
  GamepadMappingElement elements[GAMEPAD_MAPPING_ELEMENTS];
};

// The code new mappings get and lookups match: "linux" here; tests set
// the Windows code to check the built-in rows.
extern int32_t g_GamepadPlatformCode;
// The database, newest first.
extern GamepadMapping* g_GamepadMappings;

// Adds every mapping of the text to the database; the number added.
int32_t Gamepad_ParseMappings(const char* text, int32_t length);
// One line, not in the database; null with fewer than two commas.
GamepadMapping* Gamepad_ParseMapping(const char* line);
void Gamepad_ParseMappingValue(GamepadMappingElement* element, const char* value);
// From the save area, else the program's folder; the number added.
int32_t Gamepad_LoadMappingFile(const char* name);
// The built-in text, "gamecontrollerdb.txt", then "SDL_GAMECONTROLLERCONFIG".
void Gamepad_LoadMappingDatabase();
const GamepadMapping* Gamepad_FindMapping(const uint8_t guid[16]);
// A new block the caller frees.
char* Gamepad_MappingToString(const GamepadMapping* mapping);
// Adds a parsed mapping at the front of the database.
void Gamepad_AddMapping(GamepadMapping* mapping);
void Gamepad_FreeMapping(GamepadMapping* mapping);
void Gamepad_FreeMappings();
// The built-in text and its length.
extern const char g_GamepadBuiltinMappings[];
extern const int32_t g_GamepadBuiltinMappingsLength;

// The mapped layout: the 17 mapped buttons then the free raw buttons, the
// 4 mapped axes then the free raw axes. `buttons` holds room for 17 + B
// values and `axes` for 4 + A; the counts written come back.
void GamepadMapping_ApplyLayout(const GamepadMapping& mapping, const float* raw_buttons,
                                int32_t B, const float* raw_axes, int32_t A,
                                const int32_t* raw_hats, int32_t H, float* buttons,
                                int32_t* button_count, float* axes, int32_t* axis_count);
