// Test programs of the sequence system start with its entries installed in
// the world's tables, and end each test with its tables, lists and
// counters back at start (after the world's reset, which put the layer
// services back to their defaults).
#include "runner/sequences/tracks/sequences_install.h"
#include "tests/support/runtime_reset.h"

namespace {

void ResetSequences() {
  Sequences_Reset();
  Sequences_InstallServices();
}

const bool g_installed = [] {
  Sequences_InstallServices();
  g_AboveWorldResetForTests = ResetSequences;
  return true;
}();

}  // namespace
