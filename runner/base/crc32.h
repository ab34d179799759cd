// CRC-32 (reflected polynomial 0xEDB88320) over byte runs and texts. The
// results are the raw register, without the final inversion.
#pragma once

#include <cstdint>

// Fills the table; must run once before any CRC is computed (start-up does).
void Crc32_InitTable();
// Register after the bytes, starting from 0xFFFFFFFF; length <= 0 gives 0xFFFFFFFF.
uint32_t Crc32_Buffer(const void* bytes, int32_t length);
// The register carried on from crc over more bytes.
uint32_t Crc32_Update(uint32_t crc, const void* bytes, int32_t length);
// The same over the text's bytes (terminator excluded); null gives 0xFFFFFFFF.
uint32_t Crc32_String(const char* text);
