// The debug companion file: records by code index, source texts, instance
// names, and what a malformed file leaves indexed.
#include <cstring>

#include "data_test_support.h"
#include "runner/base/memory_manager.h"
#include "runner/data/debug_file.h"

namespace {

using data_test::LoaderTest;

class DebugFileTest : public LoaderTest {
 protected:
  // The scan takes a memory-manager block of its own.
  void Scan() {
    auto* block = static_cast<uint8_t*>(MM_Alloc(image.size()));
    std::memcpy(block, image.data(), image.size());
    DebugFile_Scan(block, image.size());
  }
  void BuildDebugFile() {
    datafile::DataFileWriter w;
    // Code 0 -> record 1, code 1 -> none, code 2 -> record 0.
    w.Dbgi({1, -1, 0}, {{10, 20}, {30, 40, 50}});
    w.DebugSources({"show_debug_message(1);", "x = 2;"});
    w.Inst({"inst_100001"});
    image = w.Finish();
  }
};

TEST_F(DebugFileTest, LooksUpRecordsSourcesAndInstances) {
  BuildDebugFile();
  Scan();
  struct Case {
    int32_t code;
    std::vector<uint32_t> words;  // empty: no record
  } cases[] = {{0, {30, 40, 50}}, {1, {}}, {2, {10, 20}}, {3, {}}, {-1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const uint8_t* record = Code_GetDebugInfo(c.code);
    if (c.words.empty()) {
      EXPECT_EQ(record, nullptr);
      continue;
    }
    ASSERT_NE(record, nullptr);
    uint32_t k;
    std::memcpy(&k, record, 4);
    ASSERT_EQ(k, c.words.size());
    for (uint32_t i = 0; i < k; ++i) {
      uint32_t word;
      std::memcpy(&word, record + 4 + 4 * i, 4);
      EXPECT_EQ(word, c.words[i]);
    }
  }
  EXPECT_STREQ(DebugFile_SourceText(1), "x = 2;");
  EXPECT_EQ(DebugFile_SourceText(2), nullptr);
  EXPECT_STREQ(DebugFile_InstanceName(0), "inst_100001");
  EXPECT_EQ(DebugFile_InstanceName(1), nullptr);
}

TEST_F(DebugFileTest, NoFileOrWrongLengthIndexesNothing) {
  EXPECT_EQ(Code_GetDebugInfo(0), nullptr);
  EXPECT_EQ(DebugFile_InstanceName(0), nullptr);
  BuildDebugFile();
  data_test::SetWordAt(image, 4, 3);
  Scan();
  EXPECT_EQ(Code_GetDebugInfo(0), nullptr);
  EXPECT_EQ(DebugFile_SourceText(0), nullptr);
  EXPECT_EQ(g_DebugFile.size, image.size());  // kept for the debugger all the same
}

TEST_F(DebugFileTest, ListsAndRecordsOutsideTheFileAreLeftOut) {
  // An entry count beyond the chunk: the chunk is reported and not indexed.
  BuildDebugFile();
  data_test::SetWordAt(image, 16, 1000);
  Scan();
  EXPECT_EQ(Code_GetDebugInfo(0), nullptr);
  EXPECT_NE(output.text.find("chunk DBGI"), std::string::npos);
  EXPECT_STREQ(DebugFile_SourceText(0), "show_debug_message(1);");

  // A record whose word count runs past the file answers none.
  BuildDebugFile();
  const uint64_t record_list = 16 + 4 + 3 * 4 + 4;
  const uint32_t record = data_test::WordAt(image, record_list + 4);  // record 1
  data_test::SetWordAt(image, record, 1u << 30);
  Scan();
  EXPECT_EQ(Code_GetDebugInfo(0), nullptr);
  EXPECT_NE(Code_GetDebugInfo(2), nullptr);
}

}  // namespace
