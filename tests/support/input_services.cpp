// Test programs of the input layer start with its services installed, as
// the game's program installs them; after each test's reset of the world
// the layer goes back to its start and installs them again.
#include "runner/input/devices/input_install.h"
#include "tests/support/runtime_reset.h"

namespace {

void ResetInput() {
  Input_Reset();
  Input_InstallServices();
}

const bool g_installed = [] {
  Input_InstallServices();
  g_AboveWorldResetForTests = ResetInput;
  return true;
}();

}  // namespace
