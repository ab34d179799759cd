// The process dispositions the entry sets for a run.
#include "runner/app/entry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runner/io/load_save.h"
#include "tests/support/save_area_fixture.h"

namespace {

// A save past the file-size limit (ulimit -f) fails as on a full disk: the
// run goes on, the old file stays whole and no temporary file is left. The
// save runs in a child process that starts from the default disposition,
// under which the first write past the limit ends the process.
TEST(EntryTest, ASaveBeyondTheFileSizeLimitFailsAndTheRunGoesOn) {
  test_support::SaveAreaFixture area;
  area.WriteSave("hs.sav", "old");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_DFL);
    Entry_SetSignalDispositions();
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string big(64, 'x');
    const bool written = LoadSave_WriteSaveFile("hs.sav", big.data(), int32_t(big.size()));
    _exit(written ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
  EXPECT_EQ(area.ReadSave("hs.sav"), "old");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(area.SavePath(""))) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"hs.sav"});
}

}  // namespace
