// Test programs of the particle layer start with its services installed,
// as start-up installs them; after the layers below have gone back to
// their start each test, the particles do too and install them again.
#include <gtest/gtest.h>

#include "runner/particles/particles_install.h"
#include "tests/support/runtime_reset.h"

namespace {

void (*g_below_reset)() = nullptr;

void ResetParticles() {
  if (g_below_reset != nullptr) g_below_reset();
  Particles_Reset();
  Particles_InstallServices();
}

class ParticlesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_below_reset = g_AboveWorldResetForTests;
    g_AboveWorldResetForTests = ResetParticles;
  }
};

const bool g_installed = [] {
  Particles_InstallServices();
  ::testing::AddGlobalTestEnvironment(new ParticlesEnvironment);
  return true;
}();

}  // namespace
