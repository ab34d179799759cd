/*
 * Checks IsLegacyVariableName against listed names and near misses: a changed letter case, a
 * truncated name, argument16 past argument10, the empty string and ordinary instance variables.
 */
#include "runner/world/instances/legacy_variables.h"

#include <gtest/gtest.h>

TEST(LegacyVariables, LegacyVariableNames) {
  for (const char* name : {"application_surface", "argument10", "argument_count", "fps",
                           "brisklume_version", "view_yview"}) {
    EXPECT_TRUE(IsLegacyVariableName(name)) << name;
  }
  for (const char* name : {"", "argument16", "x", "image_index", "View_yview", "fps_rea"}) {
    EXPECT_FALSE(IsLegacyVariableName(name)) << name;
  }
}
