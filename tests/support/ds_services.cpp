// Test programs of the data-structure layer and above end each test with
// every structure destroyed and the handle tables empty, so handles start
// at 0 again.
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_table.h"
#include "tests/support/runtime_reset.h"

namespace {

void ResetDataStructures() {
  DS_FreeAll();
  DsTables_Free();
  g_DsVisitStamps = DsVisitStamps{};
}

const bool g_installed = [] {
  g_DataStructuresResetForTests = ResetDataStructures;
  return true;
}();

}  // namespace
