// The flags that the data-file loader sets from the game header and that the
// rest of the runtime reads.
#pragma once

#include <cstdint>

struct GameHeaderFlags {
  uint32_t flag_word = 0;
  // Bit 15 of the flag word: standard objects, error objects as exceptions,
  // native accessor members of instances, "dispose" calls.
  bool object_runtime = false;
  // Bit 12 of the flag word, or the "-steam" switch.
  bool steam = false;
  // The header's major-version field is greater than 1.
  bool newer_runtime = false;
  // Turns off the legacy "#" newline conversion of texts.
  bool newer_format = false;
  // 0 in a game built for debugging.
  uint8_t debug_byte = 1;
  int32_t bytecode_format = 0;
  bool has_code_chunk = false;
  bool compiled_mode = false;
};

extern GameHeaderFlags g_GameHeaderFlags;
inline void GameHeaderFlags_Reset() { g_GameHeaderFlags = GameHeaderFlags{}; }
