// Test programs of the views layer start with its services installed, as
// the game's program installs them; after the layers below have gone back
// to their start each test, the views do too and install them again.
#include <gtest/gtest.h>

#include "runner/base/timing.h"
#include "runner/render/image_codec.h"
#include "runner/render/texture_table.h"
#include "runner/views/views_install.h"
#include "tests/support/runtime_reset.h"

namespace {

void (*g_below_reset)() = nullptr;

void ResetViews() {
  if (g_below_reset != nullptr) g_below_reset();
  Views_Reset();
  // What the graphics builtins set below the views.
  g_TextureGlobalScale = 1;
  g_SurfaceDepthEnabled = true;
  Timing_SetSleepMargin(10);
  Views_InstallServices();
}

// The input layer installs its reset while the program starts; the views'
// takes its place (and calls it) once every file has started.
class ViewsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_below_reset = g_AboveWorldResetForTests;
    g_AboveWorldResetForTests = ResetViews;
  }
};

const bool g_installed = [] {
  Views_InstallServices();
  ::testing::AddGlobalTestEnvironment(new ViewsEnvironment);
  return true;
}();

}  // namespace
