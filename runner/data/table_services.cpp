// The loader's defaults for the tables above it: nothing to empty, read or
// prepare.
#include "runner/data/table_services.h"

namespace {

// One no-op serves every init, free and remap entry.
void NoTable() {}
void NoTextures(const DataImage&) {}
// Accepts a chunk without reading it, so a file that carries chunks for absent tables still loads.
bool SkipChunk(const DataImage&, uint64_t, uint64_t) { return true; }
// Returns true, so a missing table never fails the game start.
bool NothingToPrepare() { return true; }

// Every entry of the table gets a default here, so none is left null.
constexpr DataTableServices kWithoutTables = {
    .paths_init = NoTable,
    .paths_load = SkipChunk,
    .paths_free = NoTable,
    .timelines_init = NoTable,
    .timelines_load = SkipChunk,
    .timelines_prepare = NothingToPrepare,
    .timelines_free = NoTable,
    .objects_init = NoTable,
    .objects_load = SkipChunk,
    .objects_prepare = NothingToPrepare,
    .rooms_init = NoTable,
    .rooms_load = SkipChunk,
    .rooms_prepare = NothingToPrepare,
    .reset_game_counters = NoTable,
    .sprites_init = NoTable,
    .sprites_load = SkipChunk,
    .sprites_free = NoTable,
    .backgrounds_init_textures = NoTable,
    .sprites_init_textures = NoTable,
    .fonts_init = NoTable,
    .fonts_load = SkipChunk,
    .fonts_free = NoTable,
    .backgrounds_init = NoTable,
    .backgrounds_load = SkipChunk,
    .backgrounds_free = NoTable,
    .textures_create = NoTextures,
    .texture_groups_load = SkipChunk,
    .embedded_images_load = SkipChunk,
    .texture_groups_remap = NoTable,
    .texture_groups_free = NoTable,
};

}  // namespace

DataTableServices g_DataTableServices = kWithoutTables;

// Copies the defaults over every entry, dropping whatever a layer installed.
void DataTableServices_Reset() { g_DataTableServices = kWithoutTables; }
