// The asset tag store: tags from the "TAGS" chunk, tags added and removed
// at run time, interning, the all and any tests, the type filter.
#include "runner/data/tag_manager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "runner/base/memory_manager.h"

namespace {

using data_test::LoaderTest;

// The asset type codes given to the store: objects 0, sprites 1, rooms 3.
constexpr int32_t kSprite = 1, kObject = 0, kRoom = 3;

// Packs a chunk key with the type in the top byte and the index below it, so Key(kSprite, 2) is 1
// << 24 | 2 = 0x01000002.
int32_t Key(int32_t type, int32_t index) { return type << 24 | index; }

// Texts in a list of their own, as the builtins pass them (the store
// overwrites the entries with interned pointers).
class Texts {
 public:
  // Each text is copied into owned_ before any pointer is taken, because a growing vector may move
  // its strings and leave earlier pointers dangling.
  Texts(std::initializer_list<const char*> texts) {
    for (const char* t : texts) owned_.emplace_back(t);
    for (const std::string& s : owned_) list_.push_back(s.c_str());
  }
  // The array is mutable because the store writes its interned pointers back over these entries.
  const char** List() { return list_.data(); }
  int32_t Count() const { return int32_t(list_.size()); }

 private:
  std::vector<std::string> owned_;
  std::vector<const char*> list_;
};

// Copies the texts of the asset's list, or gives an empty vector when the store returns no list
// for that asset.
std::vector<std::string> TagsOf(int32_t index, int32_t type) {
  std::vector<std::string> out;
  if (const TagList* list = TagManager::GetTags(index, type)) {
    for (int32_t i = 0; i < list->count; ++i) out.push_back(list->items[i]);
  }
  return out;
}

class TagStoreTest : public LoaderTest {
 protected:
  // Sprite 2 gets red and big, object 2 gets red and room 5 gets slow; the version argument is
  // passed into the chunk so that other versions can be tried.
  void LoadTags(uint32_t version = 1) {
    datafile::DataFileWriter w;
    w.Gen8(datafile::Header{});
    w.Tags({"red", "big", "slow"}, {{Key(kSprite, 2), {"red", "big"}},
                                     {Key(kObject, 2), {"red"}},
                                     {Key(kRoom, 5), {"slow"}}},
           version);
    image = w.Finish();
    ASSERT_TRUE(BothPasses()) << output.text;
  }
  // The ids come back in a store-allocated array that the caller frees with MM_Free; they are
  // sorted so the checks do not depend on the store's order.
  std::vector<int32_t> IdsWith(std::initializer_list<const char*> tags, int32_t type) {
    Texts texts(tags);
    int32_t count = 0;
    int32_t* ids = TagManager::GetAssetIdsWithTags(texts.List(), type, texts.Count(), &count);
    std::vector<int32_t> out(ids, ids + count);
    MM_Free(ids);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(TagStoreTest, ChunkTagsAndTheTypeFilter) {
  LoadTags();
  EXPECT_EQ(TagsOf(2, kSprite), (std::vector<std::string>{"red", "big"}));
  // A type of -1 applies no filter, so sprite 2 and object 2 each match and 2 appears twice.
  EXPECT_EQ(IdsWith({"red"}, -1), (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(IdsWith({"red"}, kSprite), (std::vector<int32_t>{2}));
  // An asset matches if it has any of the tags: "big" matches sprite 2 and "slow" matches room 5.
  EXPECT_EQ(IdsWith({"slow", "big"}, -1), (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(IdsWith({"unknown"}, -1), std::vector<int32_t>{});
}

TEST_F(TagStoreTest, AnotherChunkVersionLeavesNoTagsAndTheLoadGoesOn) {
  LoadTags(2);
  // An unknown version is logged and the load still succeeds, but no tags are loaded.
  EXPECT_NE(output.text.find("unknown TAGS_VERSION:2 expected:1"), std::string::npos);
  EXPECT_EQ(TagManager::GetTags(2, kSprite), nullptr);
  EXPECT_EQ(IdsWith({"red"}, -1), std::vector<int32_t>{});
}

// The chunk holds 1, 1 and then a word far past the end of the image; pass 1 accepts the file,
// while pass 2 fails and names the chunk.
TEST_F(TagStoreTest, ChunkReachingOutsideTheFileIsRefused) {
  datafile::DataFileWriter w;
  w.Gen8(datafile::Header{});
  datafile::Body& b = w.Chunk("TAGS");
  b.U32(1);
  b.U32(1);
  b.U32(0xFFFFFFF0u);
  b.U32(0);
  image = w.Finish();
  ASSERT_TRUE(Pass1());
  EXPECT_FALSE(Pass2());
  EXPECT_NE(output.text.find("chunk TAGS"), std::string::npos) << output.text;
}

TEST_F(TagStoreTest, EditsOfOneAsset) {
  LoadTags();
  struct Step {
    const char* what;
    bool (*run)();
    bool answer;
    std::vector<std::string> tags_after;  // of sprite 2
  };
  // In order: a duplicate or empty text is not added; the all test skips a text the store never
  // saw and fails on a known tag that is missing; an any test with only unknown texts fails;
  // removal moves the last tag into the freed place.
  const Step steps[] = {
      {"adding a tag it has", [] { Texts t{"red"}; return TagManager::AddTags(2, kSprite, t.List(), 1); },
       false, {"red", "big"}},
      {"adding a new text twice", [] { Texts t{"fresh", "fresh", ""}; return TagManager::AddTags(2, kSprite, t.List(), 3); },
       true, {"red", "big", "fresh"}},
      {"all with a second tag never seen", [] { Texts t{"big", "never"}; return TagManager::HasTags(2, kSprite, t.List(), 2, true); },
       true, {"red", "big", "fresh"}},
      {"all missing one", [] { Texts t{"big", "slow"}; return TagManager::HasTags(2, kSprite, t.List(), 2, true); },
       false, {"red", "big", "fresh"}},
      {"any of unknown tags", [] { Texts t{"never"}; return TagManager::HasTags(2, kSprite, t.List(), 1, false); },
       false, {"red", "big", "fresh"}},
      {"another copy of the new text", [] { Texts t{"fresh"}; return TagManager::HasTags(2, kSprite, t.List(), 1, true); },
       true, {"red", "big", "fresh"}},
      {"removing the first", [] { Texts t{"red"}; return TagManager::RemoveTags(2, kSprite, t.List(), 1); },
       true, {"fresh", "big"}},
      {"removing an absent tag", [] { Texts t{"slow"}; return TagManager::RemoveTags(2, kSprite, t.List(), 1); },
       false, {"fresh", "big"}},
      {"clearing", [] { return TagManager::ClearTags(2, kSprite); }, true, {}},
      {"clearing an untagged asset", [] { return TagManager::ClearTags(9, kSprite); }, false, {}},
  };
  // The steps share one store, so each step sees the tags that the earlier steps left.
  for (const Step& step : steps) {
    EXPECT_EQ(step.run(), step.answer) << step.what;
    EXPECT_EQ(TagsOf(2, kSprite), step.tags_after) << step.what;
  }
}

// Index -1 gives false or null from every call.
TEST_F(TagStoreTest, IndexMinusOneAnswersFalse) {
  LoadTags();
  Texts t{"red"};
  EXPECT_FALSE(TagManager::AddTags(-1, kSprite, t.List(), 1));
  EXPECT_FALSE(TagManager::RemoveTags(-1, kSprite, t.List(), 1));
  EXPECT_FALSE(TagManager::ClearTags(-1, kSprite));
  EXPECT_FALSE(TagManager::HasTags(-1, kSprite, t.List(), 1, true));
  EXPECT_EQ(TagManager::GetTags(-1, kSprite), nullptr);
}

// Three hundred new keys force the map to grow, and lists that were already stored must survive
// the regrowth.
TEST_F(TagStoreTest, ManyAssetsGrowTheMapAndKeepTheirLists) {
  LoadTags();
  for (int32_t i = 0; i < 300; ++i) {
    Texts t{i % 2 == 0 ? "even" : "odd"};
    ASSERT_TRUE(TagManager::AddTags(100 + i, kObject, t.List(), 1));
  }
  // The even values of i from 0 to 299 give 150 assets.
  EXPECT_EQ(IdsWith({"even"}, kObject).size(), 150u);
  EXPECT_EQ(TagsOf(299, kObject), (std::vector<std::string>{"odd"}));
  EXPECT_EQ(TagsOf(2, kSprite), (std::vector<std::string>{"red", "big"}));
}

}  // namespace
