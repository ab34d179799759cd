// Writes the seeds of the sequence readers' fuzz target into a folder:
// data images whose ACRV chunk holds linear, catmull-rom and bezier curves
// and whose SEQN chunk holds sequences with event and moment keyframes,
// every kind of track, tags and links, owned and embedded curves.
#include <string>
#include <vector>

#include "fuzz/seed_files.h"
#include "tools/datafile/sequence_chunk.h"

namespace {

using namespace datafile;

// Lays out a data image: a header, then an ACRV chunk built from the curves and a SEQN chunk built
// from the sequences, in that order.
std::vector<uint8_t> Image(const std::vector<CurveRecord>& curves,
                           const std::vector<std::optional<SequenceRecord>>& sequences) {
  DataFileWriter writer;
  writer.Gen8(Header{});
  WriteAcrv(writer, curves);
  WriteSeqn(writer, sequences);
  return writer.Finish();
}

KeyframeRecord Key(float frame, std::vector<ChannelItem> items) {
  KeyframeRecord k;
  k.frame = frame;
  // The items are moved into channel 0, so channel 1 starts empty and then copies them from
  // channel 0; copying from items here would read a moved-from vector.
  k.channels = {{0, std::move(items)}, {1, {}}};
  k.channels[1].items = k.channels[0].items;
  return k;
}

// Makes a track whose type name is the kind with "GM" in front ("GraphicTrack" gives
// "GMGraphicTrack") and whose name is the bare kind. Its two keyframes, at frames 0 and 10, share
// the same items.
TrackRecord Track(const char* kind, std::vector<ChannelItem> items) {
  TrackRecord t;
  t.type_name = std::string("GM") + kind;
  t.name = kind;
  t.keyframes = {Key(0, items), Key(10, items)};
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder_arg = Seeds_Folder(argc, argv);
  if (folder_arg == nullptr) return 2;
  const std::string folder = folder_arg;
  const CurveChannelRecord line{"x", 0, 16, {{0, 0}, {1, 10}}};
  const CurveChannelRecord spline{"y", 1, 4, {{0, 0}, {0.4f, 3}, {1, -2}}};
  const CurveChannelRecord bezier{"z", 2, 3, {{0, 0, 0, 0, 0.1f, 1}, {1, 1, -0.1f, 0}}};
  const std::vector<CurveRecord> curves = {{"ramp", {line}}, {"soft", {spline, bezier}}};
  // A curve held inside a channel item instead of a word; the real track below carries it as an
  // embedded curve.
  const ChannelItem embedded(std::vector<CurveChannelRecord>{spline});

  SequenceRecord s;
  s.name = "seq";
  s.message_keyframes = {Key(59.9999f, {Word(2), Text("a"), Text("b")})};
  s.moment_keyframes = {Key(3, {Word(0), Text("abs")})};
  s.event_functions = {{0, "abs"}, {3, "floor"}, {-1, "abs"}};
  TrackRecord group;
  group.type_name = "GMGroupTrack";
  group.tags = {{1}, {2}, {0, 0}};
  group.resources = {{"BLAnimCurve", {line}}, {"other", {}}};
  // One sub-track per kind. The audio and colour tracks carry -1, 0 and 1, so negative and zero
  // words are read.
  group.sub_tracks = {Track("GraphicTrack", {Word(1)}), Track("AudioTrack", {Word(0), Word(-1), Word(1)}),
                      Track("RealTrack", {Float(0.5f), Word(1), Word(0), embedded}),
                      Track("ColourTrack", {Word(-1), Word(0), Word(1)}),
                      Track("BoolTrack", {Word(1)}), Track("StringTrack", {Text("s")}),
                      Track("SequenceTrack", {Word(0)}), Track("SpriteFramesTrack", {Word(2)}),
                      Track("InstanceTrack", {Word(0)})};
  TrackRecord clip;
  clip.type_name = "GMClipMaskTrack";
  TrackRecord linked = Track("GraphicTrack", {Word(4)});
  linked.tags = {{0, 1}};
  s.tracks = {group, clip, linked};
  SequenceRecord empty;

  // Three images: curves with a full, an empty and an absent sequence; curves with no sequences;
  // and one sequence with no curves, so each chunk also appears on its own.
  const std::vector<std::vector<uint8_t>> seeds = {
      Image(curves, {s, empty, std::nullopt}),
      Image(curves, {}),
      Image({}, {s}),
  };
  for (size_t i = 0; i < seeds.size(); ++i) {
    if (!Seeds_Save(folder + "/sequence_" + std::to_string(i), seeds[i])) return 1;
  }
  return 0;
}
