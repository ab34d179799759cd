// The chunks that subsystems above the loader read. A subsystem registers a
// row per chunk tag at start-up: what it does when the second loading pass
// starts (empty its table), with the chunk's contents, in the prepare steps
// and when the game data goes. The loader's own tag table gives the order in
// which every row's steps run; rows of one tag run in the order they were
// registered, after the loader's own reader. Debug builds name a chunk with
// contents that no reader took.
#pragma once

#include <cstdint>

struct DataImage;

using ChunkLoader = bool (*)(const DataImage& image, uint64_t body, uint64_t length);

struct ChunkHandler {
  const char* tag = nullptr;  // four characters
  void (*init)() = nullptr;
  // False (reported, naming the chunk) for a malformed chunk.
  ChunkLoader load = nullptr;
  // False fails the game's start.
  bool (*prepare)() = nullptr;
  void (*free)() = nullptr;
};

// Adds the rows; a row registered before (the same tag and steps) is kept
// once. At most 4 rows per tag; a tag the loader does not know is refused
// with a message.
void ChunkHandlers_Register(const ChunkHandler* rows, int32_t count);
template <int32_t N>
void ChunkHandlers_Register(const ChunkHandler (&rows)[N]) {
  ChunkHandlers_Register(rows, N);
}
// No rows.
void ChunkHandlers_Reset();
// For the loader: the rows of a tag in their order, and their count.
int32_t ChunkHandlers_ForTag(const char* tag, const ChunkHandler** rows);
