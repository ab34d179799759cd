// The chunks that tie bytecode to the runtime's tables: the string table
// ("STRG"), the variable and function tables ("VARI", "FUNC") whose use
// chains are patched in place with the resolved ids, and the code table
// ("CODE") with the upgrade of old-format instruction words. Every read is
// bounded by the chunk; every word written lies in the code chunk's body, so
// the other chunks, the texts the string table checked among them, stay as
// read. A text inside the code chunk may still lose its terminator to a
// patch: it then ends at the zero byte the loader keeps after the image.
#pragma once

#include <cstdint>

struct DataImage;

// Fills g_StringTable from the body (u32 count, count offsets of {u32
// length, text, 0} records); rejects a record that does not fit.
bool STRG_Load(const DataImage& image, uint64_t body, uint64_t length);
void STRG_Free();

// Pass 1. A body under 32 bytes leaves the registry empty (true); an
// unresolvable name or a malformed record or chain is reported (false).
bool VARI_Load(const DataImage& image, uint64_t body, uint64_t length);
bool VARI_LoadOld(const DataImage& image, uint64_t body, uint64_t length);
// Pass 2: the newer layout's records, use chains and code-locals table.
bool FUNC_Load(const DataImage& image, uint64_t body, uint64_t length);
bool FUNC_LoadOld(const DataImage& image, uint64_t body, uint64_t length);
// Pass 2: in the older layout, upgrades every entry's words in place.
bool CODE_Load(const DataImage& image, uint64_t body, uint64_t length);
// Rewrites the old-numbered instruction words at words (length bytes).
bool Code_UpgradeOldOpcodes(const DataImage& image, uint64_t words, uint64_t length);
