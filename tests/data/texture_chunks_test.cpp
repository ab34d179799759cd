// The texture chunks kept for the texture back end: records in both
// layouts, data bounded by the end of the file, entries checked.
#include "data_test_support.h"
#include "runner/data/texture_chunks.h"

namespace {

using data_test::LoaderTest;

class TextureChunksTest : public LoaderTest {};

TEST_F(TextureChunksTest, RecordsByRuntimeGeneration) {
  // Generation 2 is run first and then generation 1, because the texture record layout differs
  // between them.
  for (int32_t generation : {2, 1}) {
    SCOPED_TRACE(generation);
    datafile::Header header;
    header.runtime_generation = generation;
    datafile::DataFileWriter w;
    w.Gen8(header);
    w.Tpag({{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 1}, {16, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
    w.Txtr({{1, 7, {0x89, 'P', 'N', 'G'}}, {0, 0, {1, 2, 3}}});
    image = w.Finish();
    ASSERT_TRUE(BothPasses()) << output.text;
    const TextureChunks& t = g_TextureChunks;
    ASSERT_EQ(t.texture_count, 2);
    EXPECT_EQ(t.textures[0].flags, 1u);
    // Only generation 2 and later store the extra word; under generation 1 it reads as 0.
    EXPECT_EQ(t.textures[0].extra, generation >= 2 ? 7u : 0u);
    EXPECT_EQ(t.textures[0].data[1], 'P');
    EXPECT_EQ(t.textures[1].data[2], 3);
    // No block length is stored: each runs to the end of the file.
    EXPECT_EQ(t.textures[1].data + t.textures[1].data_length, image.data() + image.size());
    ASSERT_EQ(t.page_entry_count, 2);
    const DataImage data{image.data(), image.size()};
    // Entry 0 has eleven 16-bit fields, so bytes 20 and 21 of the entry hold its last field, 1.
    const uint32_t entry = TexturePage_EntryOffset(data, 0);
    EXPECT_EQ(int16_t(image[entry + 20] | image[entry + 21] << 8), 1);
    // Index 2 is one past the two entries and is answered with offset 0.
    EXPECT_EQ(TexturePage_EntryOffset(data, 2), 0u);
    // Game data is freed so the next generation loads into an empty state.
    FreeGameData();
  }
}

TEST_F(TextureChunksTest, OffsetsOutsideTheFileAreRejected) {
  struct Case {
    const char* tag;
    const char* message;
  } cases[] = {{"TPAG", "chunk TPAG: entry 0"}, {"TXTR", "chunk TXTR: texture 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    datafile::DataFileWriter w;
    w.Gen8(datafile::Header{});
    datafile::Body& b = w.Chunk(c.tag);
    b.U32(1);
    // A count of 1 followed by an offset far past the end of the image.
    b.U32(0xFFFFFFF0u);
    image = w.Finish();
    // The output is cleared so that each message is searched for only in its own run.
    output.text.clear();
    ASSERT_TRUE(Pass1());
    EXPECT_FALSE(Pass2());
    EXPECT_NE(output.text.find(c.message), std::string::npos) << output.text;
  }
}

}  // namespace
