// Comma-separated text read into a new ds_grid of strings: one row per
// line (CR, LF or CR LF ends a line), as many columns as the first line
// has fields. A field opened by a double quote may hold commas; two double
// quotes in a row stand for one.
#pragma once

#include <cstdint>

// The largest file load_csv reads: far above any real table, so that a
// huge file cannot take the memory.
constexpr int64_t CSV_FILE_LIMIT = int64_t(64) << 20;

// The file from the save area if it is there, else from the bundle; the id
// of the new grid, or -1 (no file, an empty one, or a grid too large).
int32_t CSV_LoadGrid(const char* name);
// The same from size bytes of text in memory.
int32_t CSV_GridFromText(const char* text, int32_t size);
