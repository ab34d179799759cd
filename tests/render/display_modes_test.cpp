// The desktop mode setters and test over the display services: what each
// asks the display for, and the desktop's mode put back when the back end
// shuts down.
#include <gtest/gtest.h>

#include <vector>

#include "runner/render/display.h"
#include "runner/render/display_services.h"
#include "tests/render/render_test_support.h"

namespace {

using render_test::BackEndTest;

// Compares all four fields so the recorded requests can be checked against expected modes; the
// EXPECT_TRUE calls below print the fields themselves when this comparison fails.
bool operator==(const DisplayMode& a, const DisplayMode& b) {
  return a.width == b.width && a.height == b.height && a.bits == b.bits &&
         a.frequency == b.frequency;
}

class DisplayModesTest : public BackEndTest {
 protected:
  void SetUp() override {
    BackEndTest::SetUp();
    // The recorders are static and so outlive each test, which is why SetUp empties them and
    // resets the answer and restore count before installing the fakes.
    asked_.clear();
    tested_.clear();
    answer_ = true;
    restores_ = 0;
    // The fakes capture nothing and record into the static members, so a test sees every mode
    // asked for and sets the display's reply through answer_.
    g_DisplayServices.set_mode = [](const DisplayMode& mode) {
      asked_.push_back(mode);
      return answer_;
    };
    g_DisplayServices.test_mode = [](const DisplayMode& mode) {
      tested_.push_back(mode);
      return answer_;
    };
    // Counts restores so the shutdown test can see the desktop mode put back exactly once.
    g_DisplayServices.restore_mode = [] { ++restores_; };
  }

  static inline std::vector<DisplayMode> asked_;
  static inline std::vector<DisplayMode> tested_;
  static inline bool answer_ = true;
  static inline int32_t restores_ = 0;
};

// Only the values above 0 are asked for (as width, height, bits, rate);
// the answer is the display's.
TEST_F(DisplayModesTest, EachSetterAsksForItsValuesOnly) {
  struct Case {
    bool (*set)();
    DisplayMode asked;
  };
  // Expected modes are in field order width, height, bits, frequency, while GR_D3D_SetDisplayMode
  // takes the rate before the bits: (800, 600, 75, 32) is asked as {800, 600, 32, 75}, and both -1
  // and 0 come out as 0.
  const Case cases[] = {
      {[] { return GR_D3D_SetDisplayMode(800, 600, 75, 32); }, {800, 600, 32, 75}},
      {[] { return GR_D3D_SetDisplayMode(0, 0, 0, 32); }, {0, 0, 32, 0}},
      // The start-up option's "no value".
      {[] { return GR_D3D_SetDisplayMode(1024, 768, -1, -1); }, {1024, 768, 0, 0}},
      {[] { return GR_D3D_SetDisplaySize(640, 480); }, {640, 480, 0, 0}},
      {[] { return GR_D3D_SetDisplayFrequency(60); }, {0, 0, 0, 60}},
      {[] { return GR_D3D_SetDisplayColourDepth(16); }, {0, 0, 16, 0}},
  };
  // Every case runs with the display accepting and then refusing, so the setter's result has to be
  // the display's answer.
  for (const bool answer : {true, false}) {
    answer_ = answer;
    for (const Case& c : cases) {
      asked_.clear();
      EXPECT_EQ(c.set(), answer);
      // Exactly one request per call; asking twice or not at all fails here, before asked_[0] is
      // read.
      ASSERT_EQ(asked_.size(), 1u);
      EXPECT_TRUE(asked_[0] == c.asked) << asked_[0].width << "x" << asked_[0].height << " "
                                        << asked_[0].bits << " " << asked_[0].frequency;
    }
  }
  // No setter goes through test_mode.
  EXPECT_TRUE(tested_.empty());
}

TEST_F(DisplayModesTest, TheTestAsksTheSameWayAndChangesNothing) {
  answer_ = false;
  // The negative height and the zero rate are asked as 0 while width and bits pass: {800, 0, 32,
  // 0}; the false answer comes back unchanged.
  EXPECT_FALSE(GR_D3D_TestDisplayMode(800, -600, 0, 32));
  answer_ = true;
  EXPECT_TRUE(GR_D3D_TestDisplayMode(800, 600, 60, 0));
  ASSERT_EQ(tested_.size(), 2u);
  EXPECT_TRUE(tested_[0] == (DisplayMode{800, 0, 32, 0}));
  EXPECT_TRUE(tested_[1] == (DisplayMode{800, 600, 0, 60}));
  // Testing a mode never goes through set_mode.
  EXPECT_TRUE(asked_.empty());
}

TEST_F(DisplayModesTest, TheBackEndsShutdownPutsTheDesktopBack) {
  ASSERT_TRUE(GR_D3D_SetDisplaySize(800, 600));
  // Setting a mode restores nothing; only GR_D3D_Release puts the desktop back, once.
  EXPECT_EQ(restores_, 0);
  GR_D3D_Release();
  EXPECT_EQ(restores_, 1);
}

}  // namespace
