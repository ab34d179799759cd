// The loader's defaults for the tables above it: nothing to empty, read or
// prepare.
#include "runner/data/table_services.h"

namespace {

void NoTable() {}
bool SkipChunk(const DataImage&, uint64_t, uint64_t) { return true; }
bool NothingToPrepare() { return true; }

constexpr DataTableServices kWithoutTables = {NoTable, SkipChunk, NothingToPrepare};

}  // namespace

DataTableServices g_DataTableServices = kWithoutTables;

void DataTableServices_Reset() { g_DataTableServices = kWithoutTables; }
