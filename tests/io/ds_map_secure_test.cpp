// Secure map files and buffers through the builtin table: the bytes
// written, what loads back, and what is refused.
#include "runner/io/ds_map_secure.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "runner/base/base64.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/buffer.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"

namespace {

using namespace test_support;

// SetUp copies this machine's tag into tag_ and then frees the returned allocation with MM_Free,
// so tests compare against a string that does not depend on that memory.
class DsMapSecureTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Function_Free();
    DsMapSecure_Register();
    char* tag = DsMapSecure_MakeMachineTag();
    tag_ = tag;
    MM_Free(tag);
  }
  void TearDown() override {
    Code_Function_Free();
    CollectedTest::TearDown();
  }

  // The temporary key is freed after the lookup; the returned pointer refers to the value stored
  // in the map, or is null when the key is absent.
  static const RValue* At(int32_t map, const char* key) {
    RValue k = String(key);
    const CDS_MapPair* pair = DsMap_Get(map)->Find(&k);
    RValue_Free(&k);
    return pair != nullptr ? &pair->value : nullptr;
  }
  // Counting live maps before and after a load shows whether a refused load left any map behind.
  static int32_t Live() { return DsTable_LiveCount(DsTable_Of(DS_KIND_MAP)); }

  std::string tag_;
  SaveAreaFixture files_;
};

TEST_F(DsMapSecureTest, TheTagIsEightyLowerCaseHexDigitsStableOnThisMachine) {
  ASSERT_EQ(tag_.size(), 80u);
  // Each character must be a hex digit and not upper case.
  for (char c : tag_) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(c));
  EXPECT_TRUE(DsMapSecure_CheckMachineTag(tag_.c_str()));
  for (size_t i : {size_t(0), size_t(7), size_t(8), size_t(79)}) {
    std::string changed = tag_;
    // Each flip sets the digit to '1' if it was '0' and to '0' otherwise, so the tag always
    // changes; at positions 0, 7, 8 and 79 each changed tag must fail the check.
    changed[i] = changed[i] == '0' ? '1' : '0';
    EXPECT_FALSE(DsMapSecure_CheckMachineTag(changed.c_str())) << i;
  }
  // A zero byte ends a half's comparison: the tag's halves hold none.
  std::string cut = tag_;
  cut[44] = '\0';
  EXPECT_FALSE(DsMapSecure_CheckMachineTag(cut.c_str()));
}

TEST_F(DsMapSecureTest, AnEmptyMapOrNoMapSavesTheTagAndTheBaseSixtyFourOfItsText) {
  const int32_t map = DsMap_Create();
  // Id 42 holds no map, yet the save still returns 0 and writes the same bytes as the empty map:
  // the tag followed by the same fixed Base64 text.
  EXPECT_EQ(CallReal("ds_map_secure_save", {Real(map), String("empty.dat")}), 0.0);
  EXPECT_EQ(files_.ReadSave("empty.dat"), tag_ + "eyB9AA==");
  EXPECT_EQ(CallReal("ds_map_secure_save", {Real(42), String("none.dat")}), 0.0);
  EXPECT_EQ(files_.ReadSave("none.dat"), tag_ + "eyB9AA==");

  const int32_t loaded = int32_t(CallReal("ds_map_secure_load", {String("empty.dat")}));
  ASSERT_GE(loaded, 0);
  // A load always builds a fresh map, so the id differs from the saved map's even though the
  // contents match.
  EXPECT_NE(loaded, map);
  EXPECT_EQ(DsMap_Get(loaded)->Size(), 0);
}

TEST_F(DsMapSecureTest, ASavedFileLoadsAsNewEqualMapsWithTheirNestedStructures) {
  const int32_t map = DsMap_Create();
  DsMap_AddString(map, "name", "bee");
  DsMap_AddReal(map, "best", 12.5);
  const int32_t list = DsList_Create();
  DsList_AddMap(list, DsMap_CreateWithPairs(1, "x", 3.0, nullptr));
  DsMap_AddList(map, "list", list);
  // The path includes a directory, and the load below reads the file back from that same path.
  CallReal("ds_map_secure_save", {Real(map), String("dir/saved.dat")});

  // Two loads from the same file must both succeed, so a load neither consumes nor changes the
  // file, and each pass checks its own new maps.
  for (int pass = 0; pass < 2; ++pass) {
    const int32_t loaded = int32_t(CallReal("ds_map_secure_load", {String("dir/saved.dat")}));
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(TextOf(*At(loaded, "name")), "bee");
    EXPECT_EQ(At(loaded, "best")->real, 12.5);
    const RValue* nested = At(loaded, "list");
    // A nested list comes back as a number marked with DS_MARK_LIST and used as its index in the
    // list table; its one item comes back marked with DS_MARK_MAP.
    ASSERT_EQ(nested->kind, KIND_NUMBER | DS_MARK_LIST);
    const auto* items = static_cast<CDS_List*>(DsTable_Of(DS_KIND_LIST)->slots[int32_t(nested->real)]);
    ASSERT_EQ(items->count, 1);
    ASSERT_EQ(items->items[0].kind, KIND_NUMBER | DS_MARK_MAP);
    EXPECT_EQ(At(int32_t(items->items[0].real), "x")->real, 3.0);
  }
}

TEST_F(DsMapSecureTest, FilesNotOfThisMachineOrNotAMapLoadAsMinusOneAndMakeNothing) {
  const int32_t map = DsMap_Create();
  CallReal("ds_map_secure_save", {Real(map), String("good.dat")});
  const std::string good = *files_.ReadSave("good.dat");
  std::string tampered = good;
  // Index 3 lies inside the 80-character tag; swapping 'a' and 'b' changes that character whatever
  // it held.
  tampered[3] = tampered[3] == 'a' ? 'b' : 'a';
  const std::string cases[] = {
      tampered,
      std::string(80, 'a') + good.substr(80),
      good.substr(0, 40),
      "",
      tag_ + "bm90IGpzb24A",  // "not json"
      tag_ + "WzEsMl0A",      // "[1,2]": valid JSON, but no object
      tag_ + "!!!!",
      tag_,
      std::string(1, '\0') + good,
  };
  const int32_t before = Live();
  for (const std::string& bytes : cases) {
    files_.WriteSave("bad.dat", bytes);
    EXPECT_EQ(CallReal("ds_map_secure_load", {String("bad.dat")}), -1.0) << bytes;
  }
  EXPECT_EQ(CallReal("ds_map_secure_load", {String("missing.dat")}), -1.0);
  // The count is taken after the good save, so an equal count after every case and the missing
  // file shows that no refusal created a map.
  EXPECT_EQ(Live(), before);
}

// A body whose object is followed by more text loads as json-c reads the
// text, from a file and from a buffer alike: a '/' after the object opens
// a comment, and one that is no comment refuses the body.
TEST_F(DsMapSecureTest, TextAfterTheObjectLoadsAsTheParserReadsIt) {
  const struct {
    const char* json;
    bool loads;
  } cases[] = {
      {"{\"a\":1}/", false},   {"{\"a\":1} /", false}, {"{\"a\":1}/x", false},
      {"{\"a\":1}/*c*/", true}, {"{\"a\":1} x", true},  {"{\"a\":1}\n", true},
  };
  for (const auto& c : cases) {
    const std::string json = c.json;
    // The input includes the terminating zero, and Base64 needs 4 characters per 3 bytes plus
    // slack: for {"a":1}, 8 bytes give 4*8/3+5 = 15 characters, and the encoding fills 12.
    std::string encoded(4 * (json.size() + 1) / 3 + 5, '\0');
    Base64_Encode(json.c_str(), int32_t(json.size() + 1), encoded.data());
    // c_str() stops at the first zero, so only the Base64 text is appended and the unused zeros in
    // the buffer are left out.
    const std::string bytes = tag_ + encoded.c_str();
    files_.WriteSave("trailing.dat", bytes);
    // A fixed buffer holding exactly the file's bytes, rewound to 0 after writing, lets the buffer
    // load read the same bytes the file load reads.
    const int32_t buffer = Buffer_Create(int32_t(bytes.size()), BUFFER_FIXED, 1);
    Buffer_WriteBytes(buffer, bytes.data(), int32_t(bytes.size()));
    Buffer_Get(buffer)->position = 0;
    for (const char* builtin : {"ds_map_secure_load", "ds_map_secure_load_buffer"}) {
      const RValue argument = std::string(builtin) == "ds_map_secure_load"
                                  ? String("trailing.dat")
                                  : Real(buffer);
      const int32_t loaded = int32_t(CallReal(builtin, {argument}));
      EXPECT_EQ(loaded >= 0, c.loads) << builtin << " " << json;
      if (loaded >= 0) {
        EXPECT_EQ(DsMap_Get(loaded)->Size(), 1) << builtin << " " << json;
        EXPECT_EQ(At(loaded, "a")->real, 1.0) << builtin << " " << json;
      }
    }
    Buffer_Free(buffer);
  }
}

TEST_F(DsMapSecureTest, BuffersTakeTheBytesAtTheirPositionAndReadFromIt) {
  const int32_t map = DsMap_CreateWithPairs(1, "k", 0.0, "v");
  const int32_t buffer = Buffer_Create(16, BUFFER_GROW, 1);
  // The save writes the tag and then the body at the buffer's position and advances it, so
  // position marks the end of the written bytes.
  EXPECT_EQ(CallReal("ds_map_secure_save_buffer", {Real(map), Real(buffer)}), 0.0);
  IBuffer* bytes = Buffer_Get(buffer);
  const std::string written(reinterpret_cast<const char*>(bytes->data), size_t(bytes->position));
  EXPECT_EQ(written.substr(0, 80), tag_);
  // No zero byte is written, so the buffer holds the tag and Base64 text with no terminator.
  EXPECT_EQ(written.find('\0'), std::string::npos);

  // The load reads from the position the save left, past the written bytes, so it fails; rewinding
  // to 0 lets the same bytes load.
  EXPECT_EQ(CallReal("ds_map_secure_load_buffer", {Real(buffer)}), -1.0);
  bytes->position = 0;
  const int32_t loaded = int32_t(CallReal("ds_map_secure_load_buffer", {Real(buffer)}));
  ASSERT_GE(loaded, 0);
  EXPECT_EQ(TextOf(*At(loaded, "k")), "v");
  // The read takes up to the buffer's size after the tag, past the text.
  EXPECT_EQ(bytes->position, bytes->size);

  // Id 77 holds no buffer: the load just returns -1, but the save raises an error that names the
  // index.
  EXPECT_EQ(CallReal("ds_map_secure_load_buffer", {Real(77)}), -1.0);
  EXPECT_EQ(RaisedMessage([&] { CallRow("ds_map_secure_save_buffer", {Real(map), Real(77)}); }),
            "Illegal Buffer Index 77");
  // Too small for a tag, and a tag with nothing after it.
  const int32_t small = Buffer_Create(4, BUFFER_FIXED, 1);
  // A buffer of 4 bytes is shorter than the 80-character tag.
  EXPECT_EQ(CallReal("ds_map_secure_load_buffer", {Real(small)}), -1.0);
  // An 80-byte buffer holding the tag and nothing after it.
  const int32_t bare = Buffer_Create(80, BUFFER_FIXED, 1);
  Buffer_WriteBytes(bare, tag_.data(), 80);
  Buffer_Get(bare)->position = 0;
  EXPECT_EQ(CallReal("ds_map_secure_load_buffer", {Real(bare)}), -1.0);
}

}  // namespace
