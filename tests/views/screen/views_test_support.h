// The fixture of the views layer's tests: the back end on the headless
// device (a window of 64 x 48), the whole runtime reset at the end.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runner/render/display.h"
#include "tests/render/render_test_support.h"
#include "tests/support/collected_test.h"

namespace views_test {

class DeviceTest : public test_support::CollectedTest {
 protected:
  static constexpr int32_t kWidth = 64;
  static constexpr int32_t kHeight = 48;

  void SetUp() override {
    CollectedTest::SetUp();
    GR_D3D_SetDeviceFactory(render_test::HeadlessFactory);
    ASSERT_TRUE(GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, 0));
    ASSERT_NE(nullptr, g_D3DDisplay.device) << "no OpenGL 3.3 device through EGL";
  }
};

}  // namespace views_test
