// The machine id as read from its file: the first line trimmed, nothing
// when the file is missing or blank.
#include "platform/os/system_info.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

TEST(PlatSystemMachineId, ReadsTheFirstLineTrimmedAndNothingFromMissingOrBlankFiles) {
  struct Case {
    const char* bytes;
    const char* id;
  };
  const Case cases[] = {
      {"0123456789abcdef0123456789abcdef\n", "0123456789abcdef0123456789abcdef"},
      {"  spaced id \r\nsecond line\n", "spaced id"},
      {"no line end", "no line end"},
      {" \t\n", ""},
      {"", ""},
  };
  test_support::ScratchFolder scratch;
  const std::string path = (scratch.path() / "machine-id").string();
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::binary) << c.bytes;
    EXPECT_EQ(PlatSystem_ReadMachineId(path.c_str()), c.id) << c.bytes;
  }
  EXPECT_EQ(PlatSystem_ReadMachineId((scratch.path() / "absent").string().c_str()), "");
}

TEST(PlatSystemMachineId, TheDeviceIdIsTheSameOnEveryCallAndNeverEmpty) {
  const std::string id = Platform_GetDeviceId();
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(Platform_GetDeviceId(), id);
}

}  // namespace
