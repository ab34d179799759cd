// Test programs of the platform services start with them installed, as the
// game's program installs them; after the layers below have gone back to
// their start each test, the services do too and install them again.
#include <gtest/gtest.h>

#include "runner/services/services_install.h"
#include "tests/support/runtime_reset.h"

namespace {

void (*g_below_reset)() = nullptr;

void ResetServices() {
  if (g_below_reset != nullptr) g_below_reset();
  Services_Reset();
  Services_InstallServices();
}

// Takes the place of the layers' reset below once every file has started,
// and calls it.
class ServicesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_below_reset = g_AboveWorldResetForTests;
    g_AboveWorldResetForTests = ResetServices;
  }
};

const bool g_installed = [] {
  Services_InstallServices();
  ::testing::AddGlobalTestEnvironment(new ServicesEnvironment);
  return true;
}();

}  // namespace
