// The language table of the "LANG" chunk: keys and, per language, two
// labels and one text for every key. All texts point into the game data.
// The first language is selected after a load.
#pragma once

#include <cstdint>

struct DataImage;

struct Language {
  const char* label;
  const char* second_label;
  const char** texts;  // one per key, in key order; null for offset 0
};

struct LanguageTable {
  int32_t language_count = 0;
  int32_t key_count = 0;
  const char** keys = nullptr;
  Language* languages = nullptr;
  // 0 after a load with languages and keys, else -1.
  int32_t current = -1;
};
extern LanguageTable g_Languages;

// Reads the chunk body. Offsets and counts are bounded by the chunk and
// the image: a record outside the chunk or a text offset outside the image
// refuses the file (false, reported naming the chunk).
bool Language_Load(const DataImage& image, uint64_t body, uint64_t length);
// An empty table.
void Language_Free();
