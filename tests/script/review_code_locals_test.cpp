// The code-locals table of the data file: a table whose last record header
// lies past its end is malformed, even when its record count looked small
// enough, and is rejected whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runner/base/console.h"
#include "runner/foundation/code_variable.h"
#include "runner/base/data_image.h"
#include "tests/support/runtime_test_support.h"

namespace {

using test_support::RecordingConsole;

void PutU32(std::vector<uint8_t>& bytes, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
}

TEST(CodeLocalsTableTest, RecordHeaderPastTheEndRejectsTheTable) {
  RecordingConsole debug(DebugOutputConsole);
  // One record with one local: the table as loaded before.
  std::vector<uint8_t> good;
  for (uint32_t word : {1u, 1u, 0u, 0u, 0u}) PutU32(good, word);
  ASSERT_TRUE(Code_Variable_LoadLocals(DataImage{good.data(), good.size()}, 0, good.size()));
  ASSERT_EQ(Code_Variable_LocalsCount(), 1);

  // Two records announced; the first one's local fills the rest, so the
  // second header would lie past the end.
  std::vector<uint8_t> cut;
  for (uint32_t word : {2u, 1u, 0u, 0u, 0u}) PutU32(cut, word);
  EXPECT_FALSE(Code_Variable_LoadLocals(DataImage{cut.data(), cut.size()}, 0, cut.size()));
  EXPECT_EQ(Code_Variable_LocalsCount(), 1);
  EXPECT_NE(debug.text.find("bad code-locals table"), std::string::npos);

  std::vector<uint8_t> empty;
  PutU32(empty, 0);
  EXPECT_TRUE(Code_Variable_LoadLocals(DataImage{empty.data(), empty.size()}, 0, empty.size()));
}

}  // namespace
