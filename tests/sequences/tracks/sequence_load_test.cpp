// The ACRV and SEQN readers on writer-built images: track ids and list
// order, links, dropped and snapped keyframes, key kinds, curves in the
// table, and the refusal of chunks that point outside themselves.
#include <cstring>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_load.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "tests/sequences/tracks/sequence_test_support.h"
#include "tests/support/runtime_test_support.h"
#include "tools/datafile/sequence_chunk.h"

namespace {

using namespace datafile;
using sequence_test::SequenceTest;

// The image and where a chunk's body lies in it.
struct Image {
  // The whole image as the writer finished it. Tests that poke bytes work on a copy, so the
  // original still loads afterwards.
  std::vector<uint8_t> bytes;

  DataImage View() const { return DataImage{bytes.data(), bytes.size()}; }
  // Walks the chunks that follow the first 8 bytes, each a 4-byte tag, a 4-byte size and then size
  // bytes of body, and reports the first chunk whose tag matches. For a chunk at 8 with size 20
  // the body starts at 16 and the next head is read at 36. The loop only needs a whole head to
  // fit. A body that runs past the image is not checked here, and any chunk after it is simply not
  // found.
  bool Body(const char* tag, uint64_t* body, uint64_t* length) const {
    for (uint64_t at = 8; at + 8 <= bytes.size();) {
      uint32_t size = 0;
      // memcpy reads the size in host byte order without needing an aligned address.
      std::memcpy(&size, bytes.data() + at + 4, 4);
      if (std::memcmp(bytes.data() + at, tag, 4) == 0) {
        *body = at + 8;
        *length = size;
        return true;
      }
      at += 8 + size;
    }
    return false;
  }
  // Loads the curve chunk before the sequence chunk, so the curve table already holds the chunk's
  // curves when a real track's own curves take the slots after them (the curve test expects index
  // 2). A missing chunk counts as success; a present one that fails stops the load.
  bool Load() const {
    uint64_t body = 0, length = 0;
    const DataImage view = View();
    if (Body("ACRV", &body, &length) && !AnimCurve_Load(view, body, length)) return false;
    // body and length are reused. Once the curves loaded, only the SEQN reader's result decides.
    return !Body("SEQN", &body, &length) || Sequence_Load(view, body, length);
  }
};

// Writes the header, then the ACRV and SEQN chunks in that order, and hands back the finished
// bytes.
Image Build(const std::vector<CurveRecord>& curves,
            const std::vector<std::optional<SequenceRecord>>& sequences) {
  DataFileWriter w;
  w.Gen8(Header{});
  WriteAcrv(w, curves);
  WriteSeqn(w, sequences);
  return Image{w.Finish()};
}

CurveChannelRecord Line(float from, float to) {
  // A channel of two points, (0, from) and (1, to), evaluated as a straight line. Line(0, 10) at
  // 0.25 gives 2.5 and Line(2, 6) at 0.5 gives 4, as the curve test checks.
  return CurveChannelRecord{"", 0, 16, {{0, from}, {1, to}}};
}

KeyframeRecord KF(float frame, float length, std::vector<KeyChannelRecord> channels) {
  KeyframeRecord k;
  k.frame = frame;
  k.length = length;
  k.channels = std::move(channels);
  return k;
}

TrackRecord Track(const std::string& kind, const std::string& name) {
  TrackRecord t;
  // Type names carry a two-character prefix before the kind. The first test swaps it for another
  // pair.
  t.type_name = "GM" + kind;
  t.name = name;
  return t;
}

// Collects tracks in list order by following next from the given head. A null head gives an empty
// vector.
std::vector<CSequenceBaseTrack*> List(CSequenceBaseTrack* first) {
  std::vector<CSequenceBaseTrack*> tracks;
  for (CSequenceBaseTrack* t = first; t != nullptr; t = t->next) tracks.push_back(t);
  return tracks;
}

// Records are read in pre-order, so ids run first, group, a, b, last. Each list is built by adding
// at its head, so the top level reads last, group, first and the group's sub-tracks read b, a.
TEST_F(SequenceTest, TracksTakeIdsInPreOrderAndListInReverse) {
  TrackRecord group = Track("GroupTrack", "group");
  group.sub_tracks = {Track("BoolTrack", "a"), Track("BoolTrack", "b")};
  SequenceRecord s;
  TrackRecord last = Track("InstanceTrack", "last");
  last.type_name = "XYInstanceTrack";
  s.tracks = {Track("GraphicTrack", "first"), group, last};
  ASSERT_TRUE(Build({}, {s}).Load());
  CSequence* sequence = Sequence_Get(0);
  ASSERT_NE(sequence, nullptr);
  const std::vector<CSequenceBaseTrack*> top = List(sequence->firstTrack);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_STREQ(top[0]->name, "last");
  EXPECT_EQ(top[0]->trackType, TRACK_TYPE_INSTANCE);  // any two prefix characters
  EXPECT_STREQ(top[2]->name, "first");
  const std::vector<CSequenceBaseTrack*> subs = List(top[1]->firstSubTrack);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_STREQ(subs[0]->name, "b");
  EXPECT_EQ(subs[0]->parent, top[1]);
  // Ids come from a running counter, so the test measures them from the first loaded track rather
  // than from a fixed number.
  const int32_t base = top[2]->id;
  EXPECT_EQ((std::vector<int32_t>{top[1]->id, subs[1]->id, subs[0]->id, top[0]->id}),
            (std::vector<int32_t>{base + 1, base + 2, base + 3, base + 4}));
  EXPECT_TRUE(sequence->fromGameData);
}

// The linked track's three keyframes, at 20, 10 and 20, go through the link onto the target. The
// store keeps them sorted by frame and drops the second one at 20. The target ends with frames 0,
// 10 and 20, and the keyframe at 20 is the first one written: length 5, sprite 7.
TEST_F(SequenceTest, KeysFollowALinkToAnEarlierTrackAndDuplicateFramesAreDropped) {
  SequenceRecord s;
  s.length = 60;
  TrackRecord target = Track("GraphicTrack", "target");
  target.keyframes = {KF(0, 5, {{0, {Word(3)}}})};
  TrackRecord linked = Track("GraphicTrack", "linked");
  linked.keyframes = {KF(20, 5, {{0, {Word(7)}}}), KF(10, 5, {{1, {Word(8)}}}),
                      KF(20, 9, {{0, {Word(9)}}})};
  s.tracks = {target, linked};
  // The link names the id the first track is about to take.
  const int32_t next_id = (new CSequenceGroupTrack())->id + 1;
  s.tracks[1].tags = {{0, next_id}, {7}, {1}};
  ASSERT_TRUE(Build({}, {s}).Load());
  // The list is reversed, so the first record is the last track.
  auto* first = static_cast<CSequenceGraphicTrack*>(Sequence_Get(0)->lastTrack);
  auto* second = static_cast<CSequenceGraphicTrack*>(Sequence_Get(0)->firstTrack);
  ASSERT_EQ(first->id, next_id);
  // The linked track's own store stays empty because its keyframes were placed on the target.
  EXPECT_EQ(second->Store()->keyframeCount, 0);
  EXPECT_FALSE(second->IsVisible());
  CKeyFrameStore<CGraphicTrackKey>* store = first->Store();
  ASSERT_EQ(store->keyframeCount, 3);
  EXPECT_EQ(store->keyframeArray[1]->frame, 10.0f);
  EXPECT_EQ(store->keyframeArray[2]->frame, 20.0f);
  EXPECT_EQ(store->keyframeArray[2]->length, 5.0f);  // the first at 20 stays
  EXPECT_EQ(Keyframe_FindKey(store->keyframeArray[2], 0)->spriteIndex, 7);
}

TEST_F(SequenceTest, ASequencesOwnKeyframesSnapToItsLengthAndLastNoTime) {
  SequenceRecord s;
  s.length = 60;
  auto message = [](float frame) {
    // The key reads a count of 2 and then two event texts. The empty second text is expected to
    // load as a null pointer.
    return KF(frame, 5, {{0, {Word(2), Text("hello"), Text("")}}});
  };
  s.message_keyframes = {message(59.9999f), message(59.9f), message(60.5f)};
  // A moment key reads a word and then its event name.
  s.moment_keyframes = {KF(3, 5, {{0, {Word(0), Text("on_moment")}}})};
  TrackRecord track = Track("StringTrack", "text");
  track.keyframes = {KF(1, 5, {{0, {Text("words")}}})};
  s.tracks = {track};
  ASSERT_TRUE(Build({}, {s}).Load());
  CSequence* sequence = Sequence_Get(0);
  CKeyFrameStore<CMessageEventKey>* messages = sequence->messageEventKeyframes;
  ASSERT_EQ(messages->keyframeCount, 3);
  EXPECT_EQ(messages->keyframeArray[0]->frame, 59.9f);
  EXPECT_EQ(messages->keyframeArray[1]->frame, 60.0f);
  EXPECT_EQ(messages->keyframeArray[2]->frame, 60.5f);
  EXPECT_EQ(messages->keyframeArray[1]->length, 0.0f);
  CMessageEventKey* key = Keyframe_FindKey(messages->keyframeArray[1], 0);
  ASSERT_EQ(key->eventCount, 2);
  EXPECT_STREQ(key->events[0], "hello");
  EXPECT_EQ(key->events[1], nullptr);
  Keyframe<CMomentEventKey>* moment = sequence->momentKeyframes->keyframeArray[0];
  EXPECT_EQ(moment->length, 0.0f);
  EXPECT_STREQ(Keyframe_FindKey(moment, 0)->eventName, "on_moment");
  auto* text = static_cast<CSequenceStringTrack*>(sequence->firstTrack);
  // A track's keyframe keeps its written length of 5, unlike the sequence's own keyframes.
  EXPECT_EQ(text->Store()->keyframeArray[0]->length, 5.0f);
  EXPECT_STREQ(Keyframe_FindKey(text->Store()->keyframeArray[0], 0)->value, "words");
}

TEST_F(SequenceTest, CurvesComeFromTheChunkTracksAndKeys) {
  SequenceRecord s;
  TrackRecord real = Track("RealTrack", "gain");
  real.interpolation = 1;
  // Only the resource of class BLAnimCurve becomes an owned curve. "Other" is passed over, so the
  // count is 1.
  real.resources = {{"BLAnimCurve", {Line(0, 4)}}, {"Other", {}}};
  const ChannelItem embedded(std::vector<CurveChannelRecord>{Line(2, 6)});
  // The first key carries its value 0.5, two words set to 1 and an embedded curve. The second key
  // sets both words to 0 and carries no curve.
  real.keyframes = {KF(0, 10, {{0, {Float(0.5f), Word(1), Word(1), embedded}}}),
                    KF(10, 10, {{0, {Float(1.5f), Word(0), Word(0)}}})};
  TrackRecord flag = Track("BoolTrack", "flag");
  flag.keyframes = {KF(0, 1, {{0, {Word(2)}}})};
  s.tracks = {real, flag};
  // The chunk holds "fade" at slot 0 and an unnamed two-channel curve at slot 1.
  ASSERT_TRUE(Build({{"fade", {Line(0, 10)}}, {"", {Line(1, 2), Line(3, 4)}}}, {s}).Load());
  EXPECT_EQ(AnimCurve_FindByName("fade"), 0);
  // 0 + 0.25 * (10 - 0) gives 2.5.
  EXPECT_FLOAT_EQ(AnimCurve_Get(0)->channels[0]->Evaluate(0.25f), 2.5f);
  EXPECT_TRUE(AnimCurve_Get(1)->fromGameData);
  EXPECT_EQ(AnimCurve_Get(1)->channelCount, 2);
  CSequence* sequence = Sequence_Get(0);
  auto* flag_track = static_cast<CSequenceBoolTrack*>(sequence->firstTrack);
  uint8_t byte = 0;
  // The bool key is inspected as a raw byte. The loader keeps the written byte 2, and reading a
  // bool object that holds 2 through bool would be undefined behaviour.
  std::memcpy(&byte, &Keyframe_FindKey(flag_track->Store()->keyframeArray[0], 0)->value, 1);
  EXPECT_EQ(byte, 2);
  auto* real_track = static_cast<CSequenceRealTrack*>(sequence->lastTrack);
  EXPECT_EQ(real_track->interpolation, 1);
  ASSERT_EQ(real_track->ownedCurveCount, 1);
  CAnimCurve* owned = real_track->ownedCurves[0];
  EXPECT_EQ(owned->index, 2);  // the slot after the chunk's curves
  EXPECT_FALSE(owned->fromGameData);
  CRealTrackKey* key = Keyframe_FindKey(real_track->Store()->keyframeArray[0], 0);
  EXPECT_EQ(key->value, 0.5f);
  ASSERT_NE(key->embeddedCurve, nullptr);
  // The embedded curve takes no table slot, so its index is -1.
  EXPECT_EQ(key->embeddedCurve->index, -1);
  // 2 + 0.5 * (6 - 2) gives 4.
  EXPECT_FLOAT_EQ(key->embeddedCurve->channels[0]->Evaluate(0.5f), 4.0f);
}

// Matching ignores letter case ("SCALE", "Gain"). An unknown name or a null name gives sub-type 0.
TEST_F(SequenceTest, TrackNamesGiveTheirParameterKind) {
  auto* track = new CSequenceRealTrack();
  // Rooted so that a collection during the test keeps the track.
  GC_AddGlobalRoot(track);
  struct Row {
    const char* name;
    int32_t sub_type;
  };
  for (const Row& row : std::vector<Row>{{"Gain", 5}, {"image_blend", 20}, {"SCALE", 15},
                                         {"other", 0}, {nullptr, 0}}) {
    MM_Free(track->name);
    track->name = row.name != nullptr ? String_Duplicate(row.name) : nullptr;
    // Reset to -1 before each call, so a row only passes if UpdateSubTypeFromName writes the
    // value.
    track->subType = -1;
    track->UpdateSubTypeFromName();
    EXPECT_EQ(track->subType, row.sub_type) << (row.name ? row.name : "null");
  }
}

// A word of the SEQN body overwritten after the writer placed it.
void Poke(Image* image, const char* tag, uint64_t at, uint32_t word) {
  // Overwrites four bytes, in host byte order, at the given offset into the tagged chunk's body.
  // The ASSERT ends the helper early if the chunk is missing.
  uint64_t body = 0, length = 0;
  ASSERT_TRUE(image->Body(tag, &body, &length));
  std::memcpy(image->bytes.data() + body + at, &word, 4);
}

// Each row damages one word of a copy of a good image. It expects the load to fail with console
// text that names the chunk as "chunk " plus its tag and contains the row's message.
TEST_F(SequenceTest, HostileChunksAreRefusedNamingThemselves) {
  SequenceRecord s;
  TrackRecord track = Track("GraphicTrack", "t");
  track.keyframes = {KF(0, 1, {{0, {Word(1)}}})};
  s.tracks = {track};
  const Image good = Build({{"c", {Line(0, 1)}}}, {s});
  uint64_t seqn = 0, seqn_length = 0;
  ASSERT_TRUE(good.Body("SEQN", &seqn, &seqn_length));
  uint64_t acrv = 0, acrv_length = 0;
  ASSERT_TRUE(good.Body("ACRV", &acrv, &acrv_length));
  // The record: 36 bytes of head and counts, then the track record at 40.
  constexpr uint64_t kRecord = 12;
  constexpr uint64_t kTrack = kRecord + 40;
  struct Row {
    const char* name;
    const char* tag;
    uint64_t at;
    uint32_t word;
    const char* message;
  };
  // A count of -1 is refused with the same text as a count of 1000.
  const std::vector<Row> rows = {
      {"sequence count past the end", "SEQN", 4, 1000, "sequence count past the chunk"},
      {"negative sequence count", "SEQN", 4, uint32_t(-1), "sequence count past the chunk"},
      {"curve count past the end", "ACRV", 4, 1000, "curve count past the chunk"},
      {"curve offset 0", "ACRV", 8, 0, "outside the chunk"},
      {"negative track count", "SEQN", kRecord + 36, uint32_t(-3), "track count"},
      {"name past the image", "SEQN", kRecord, 0x7FFFFFF0u, "name outside the file"},
      {"type name past the image", "SEQN", kTrack, 0x7FFFFFF0u, "track type name outside"},
      {"unknown track type", "SEQN", kTrack, uint32_t(seqn + kTrack + 8), "unknown track type"},
      {"key block past the chunk", "SEQN", kTrack + 32 + 0, 0x1000000u, "keyframe count"},
  };
  for (const Row& row : rows) {
    // A fresh copy per row, so every row damages exactly one word.
    Image image = good;
    Poke(&image, row.tag, row.at, row.word);
    // The recorder lives for one row, so each row's console text is checked alone.
    test_support::RecordingConsole console(OutputConsole);
    EXPECT_FALSE(image.Load()) << row.name;
    EXPECT_NE(console.text.find(std::string("chunk ") + row.tag), std::string::npos)
        << row.name << ": " << console.text;
    EXPECT_NE(console.text.find(row.message), std::string::npos) << row.name << ": " << console.text;
    // Frees whatever a refused load left behind before the next row.
    Sequence_FreeAll();
  }
  // The good image still loads, since every row damaged a copy.
  EXPECT_TRUE(good.Load());
  Sequence_FreeAll();
  // A channel asking for more samples than its cache may hold.
  CurveChannelRecord greedy = Line(0, 1);
  greedy.type = 2;
  // 1 << 30 asks for 1073741824 samples. The build carries no sequences, so the refusal can only
  // come from the curve chunk.
  greedy.iterations = 1 << 30;
  test_support::RecordingConsole console(OutputConsole);
  EXPECT_FALSE(Build({{"greedy", {greedy}}}, {}).Load());
  EXPECT_NE(console.text.find("samples more than it may"), std::string::npos) << console.text;
}

}  // namespace
