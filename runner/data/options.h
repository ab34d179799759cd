// The game's runtime options: the options chunk "OPTN" (old and new form,
// with the list of named game constants) and the "options.ini" keys.
#pragma once

#include <cstdint>

struct DataImage;
class IniFile;

struct GameOptions {
  // Not reset by Option_Reset.
  bool audio_enabled = false;
  int32_t sleep_margin = 10;
  uint32_t draw_colour = 0xFF000000u;
  uint32_t draw_colour_start = 0xFFFFFFFFu;
  int32_t version_major = 0;
  int32_t version_minor = 0;
  // From "options.ini" (and the command line's switches of the same name).
  bool debug_mode = false;
  bool trace = false;
  // The screen orientations the game accepts; handed to the platform.
  bool orient_landscape = true;
  bool orient_landscape_flipped = true;
  bool orient_portrait = true;
  bool orient_portrait_flipped = true;

  bool show_cursor = true;
  int32_t window_colour = 0xFFFFFF;
  bool display_mode_switch = false;
  int32_t colour_depth = 0;  // 1: 16 bits, 2: 32 bits
  int32_t resolution = 0;    // 1..6
  int32_t refresh = 0;       // 1..5
  bool alt_enter = true;
  bool freeze_on_focus_loss = false;

  // The game constants in file order, without the two "@@" entries.
  int32_t constant_count = 0;
  char** constant_names = nullptr;
  char** constant_values = nullptr;
};

extern GameOptions g_GameOptions;

// The reset defaults; error display on and abort-on-error off.
void Option_Reset();
// Both forms; the new form also sets the file sandbox's switch. A new form
// whose version is not 2 sets nothing and is not a fault (true); a body too
// short for its form or its constants is reported (false).
bool OPTN_Load(const DataImage& image, uint64_t body, uint64_t length);
// Section "DEFAULT": "Debug" and "Trace" (decimal integers, non-zero = on)
// and the four orientation keys ("True", "False", else a decimal integer),
// which then go to Platform_SetOrientationLock; an absent key leaves its
// value.
void Options_ReadIni(IniFile* document);
// Frees the constant list.
void Options_Free();

// Frees the text in slot, then stores a copy of text without its leading and
// trailing bytes 0x01-0x20 (UTF-8 sequences stay whole); a null text gives a
// null slot.
void String_AssignTrimmed(char** slot, const char* text);
