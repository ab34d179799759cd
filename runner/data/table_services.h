// The asset tables that live above the loader (the object table) take part
// in the second loading pass and the prepare steps through these entries,
// which their layer installs at start-up. Until then their chunks are
// accepted unread and their steps do nothing.
#pragma once

#include <cstdint>

struct DataImage;

struct DataTableServices {
  // The second pass empties the table before it reads any chunk.
  void (*objects_init)();
  // Reads "OBJT"; false (reported, naming the chunk) for a malformed one.
  bool (*objects_load)(const DataImage& image, uint64_t body, uint64_t length);
  // The prepare step; false fails the game start.
  bool (*objects_prepare)();
};
extern DataTableServices g_DataTableServices;

// Back to the entries of a loader without the tables above it.
void DataTableServices_Reset();
