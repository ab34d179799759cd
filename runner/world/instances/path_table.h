// The path table: the game's paths by index, read from the data file's
// "PATH" chunk or added by script code. Indices stay stable: deleting a
// path only empties its slot.
#pragma once

#include <cstdint>

#include "runner/world/instances/path.h"

// At program start: no items, capacity 0.
void Path_InitTable();
// Before the second loading pass: every path freed.
void Path_Reset();
// Reads "PATH"; a malformed chunk is reported naming it: false.
bool Path_Load(const DataImage& image, uint64_t body, uint64_t length);
// Destroys every path and frees the table; count and capacity 0.
void Path_FreeAll();

// Null outside 0..count-1 or for an empty slot.
CPath* Path_Get(int32_t index);
bool Path_Exists(int32_t index);
// Slots, empty ones included, and the slots the arrays have room for.
int32_t Path_Count();
int32_t Path_Capacity();
int32_t Path_CountLoaded();
// "<undefined>" for a missing path.
const char* Path_GetName(int32_t index);
// The first path with exactly that name, or -1.
int32_t Path_Find(const char* name);
// A new empty path "__newpath<index>" at the end; its index.
int32_t Path_Add();
// The target becomes a copy of the source and keeps its name; false unless
// both are in the table and the source holds a path. Assigning a path to
// itself is a runtime error.
bool Path_Assign(int32_t target, int32_t source);
// A copy appended at the end; its index, or -1.
int32_t Path_Duplicate(int32_t index);
// Empties the slot; false for a missing path.
bool Path_Delete(int32_t index);
