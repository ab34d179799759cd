// The machine id as read from its file (the first line trimmed, nothing
// when the file is missing or blank), the kernel version from its release
// text, and the temporary directory from the environment.
#include "platform/os/system_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(PlatSystemMachineId, ReadsTheFirstLineTrimmedAndNothingFromMissingOrBlankFiles) {
  struct Case {
    const char* bytes;
    const char* id;
  };
  // Rows cover trimming of spaces and "\r", taking only the first line, text with no line end, and
  // whitespace-only or empty files giving an empty id.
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
    // Each case rewrites the same file from scratch, so no bytes from the previous case remain.
    std::ofstream(path, std::ios::binary) << c.bytes;
    EXPECT_EQ(PlatSystem_ReadMachineId(path.c_str()), c.id) << c.bytes;
  }
  // A file that does not exist gives an empty id, as a blank one does.
  EXPECT_EQ(PlatSystem_ReadMachineId((scratch.path() / "absent").string().c_str()), "");
}

TEST(PlatSystemMachineId, TheDeviceIdIsTheSameOnEveryCallAndNeverEmpty) {
  // Two calls must agree, and the id is never empty.
  const std::string id = Platform_GetDeviceId();
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(Platform_GetDeviceId(), id);
}

TEST(PlatSystemVersion, MajorAndMinorOfTheKernelRelease) {
  struct Row {
    const char* release;
    int32_t version;
  };
  // The version packs major above minor in 16 bits: "6.1" gives 0x60001 and "10.0" gives 10 ×
  // 65536 = 655360. A missing minor, empty text or non-digits give -1, and so does major 40000,
  // since 40000 × 65536 lies beyond the int32 range.
  const Row rows[] = {
      {"6.1.0-13-amd64", 0x60001}, {"10.0", 655360}, {"5", -1}, {"", -1}, {"x.y", -1},
      {"40000.1", -1},
  };
  for (const Row& row : rows) EXPECT_EQ(PlatSystem_OSVersionOf(row.release), row.version) << row.release;
  // A null release text also gives -1.
  EXPECT_EQ(PlatSystem_OSVersionOf(nullptr), -1);
}

TEST(PlatSystemTempDirectory, TempThenTmpThenTmpdirThenTheLibrarysOwn) {
  struct Row {
    const char* temp;
    const char* tmp;
    const char* tmpdir;
    const char* expected;
  };
  // The first variable with a value wins, an empty "temp" is passed over like an unset one, and
  // with none set the result is the C library's P_tmpdir.
  const Row rows[] = {
      {"/t1", "/t2", "/t3", "/t1"},
      {nullptr, "/t2", "/t3", "/t2"},
      {"", nullptr, "/t3", "/t3"},
      {nullptr, nullptr, nullptr, P_tmpdir},
  };
  for (const Row& row : rows) {
    // The first two variable names are lower-case, as the lookup order requires.
    test_support::ScopedEnv temp("temp", row.temp);
    test_support::ScopedEnv tmp("tmp", row.tmp);
    test_support::ScopedEnv tmpdir("TMPDIR", row.tmpdir);
    EXPECT_EQ(PlatSystem_TempDirectory(), row.expected);
  }
}

}  // namespace
