// Test programs of the debugger and the layers above it start with the
// debug overlay's entries in the back end, as start-up installs them, and
// end each test with the link and the overlay back at their start (after
// the layers below went back to theirs).
#include <gtest/gtest.h>

#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_overlay.h"
#include "tests/support/runtime_reset.h"

namespace {

void (*g_below_reset)() = nullptr;

void ResetDebugger() {
  if (g_below_reset != nullptr) g_below_reset();
  Debug_Reset();
  DebugOverlay_Reset();
  DebugOverlay_InstallServices();
}

// The layers' resets are installed while the program starts; the
// debugger's takes its place (and calls it) once every file has started.
class DebuggerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_below_reset = g_AboveWorldResetForTests;
    g_AboveWorldResetForTests = ResetDebugger;
  }
};

const bool g_installed = [] {
  DebugOverlay_InstallServices();
  ::testing::AddGlobalTestEnvironment(new DebuggerEnvironment);
  return true;
}();

}  // namespace
