// The writer's ACRV and SEQN chunks.
#include "tools/datafile/sequence_chunk.h"

#include <cstring>

namespace datafile {

namespace {

// Writes each channel as its name text, type, iterations and point count, then six floats per
// point in the order x, value, in_dx, in_dy, out_dx, out_dy; a channel with 2 points adds 12 float
// words after its four fields. No channel count is written here, so WriteEmbeddedCurve and
// WriteAcrv write it first.
void WriteChannels(Body& b, const std::vector<CurveChannelRecord>& channels) {
  for (const CurveChannelRecord& c : channels) {
    b.Text(c.name);
    b.I32(c.type);
    b.I32(c.iterations);
    b.I32(int32_t(c.points.size()));
    for (const CurvePointRecord& p : c.points) {
      for (float v : {p.x, p.value, p.in_dx, p.in_dy, p.out_dx, p.out_dy}) b.F32(v);
    }
  }
}

// The keyframe list is counted, and so is each keyframe's channel list, but a channel's items are
// not: each item goes out as exactly what its variant holds, so a reader must know the item layout
// from the channel itself.
void WriteKeyframes(Body& b, const std::vector<KeyframeRecord>& keyframes) {
  b.I32(int32_t(keyframes.size()));
  for (const KeyframeRecord& k : keyframes) {
    b.F32(k.frame);
    b.F32(k.length);
    b.I32(k.stretch ? 1 : 0);
    b.I32(k.disabled ? 1 : 0);
    b.I32(int32_t(k.channels.size()));
    for (const KeyChannelRecord& c : k.channels) {
      b.I32(c.channel);
      for (const ChannelItem& item : c.items) {
        // A word goes out raw (Float() stores a float's bit pattern this way), a string as a text,
        // and anything else as an embedded curve record.
        if (const auto* word = std::get_if<uint32_t>(&item)) {
          b.U32(*word);
        } else if (const auto* text = std::get_if<std::string>(&item)) {
          b.Text(*text);
        } else {
          WriteEmbeddedCurve(b, std::get<std::vector<CurveChannelRecord>>(item));
        }
      }
    }
  }
}

// Compares everything from index 2 to the end, so this is an exact match of the type name after
// its two prefix characters: "GMGroupTrack" (12 characters) matches "GroupTrack" (10), but
// "GMMyGroupTrack" does not.
bool EndsWith(const std::string& text, const char* end) {
  const size_t n = std::strlen(end);
  return text.size() >= n + 2 && text.compare(2, std::string::npos, end) == 0;
}

// The three counts come together before their lists. Then come the tag words, the resources, and
// the sub-tracks written depth-first by recursion. The key block comes last.
void WriteTrack(Body& b, const TrackRecord& t) {
  b.Text(t.type_name);
  b.Text(t.name);
  b.I32(t.sub_type);
  b.I32(t.traits);
  b.I32(t.apply_once ? 1 : 0);
  b.I32(int32_t(t.tags.size()));
  b.I32(int32_t(t.resources.size()));
  b.I32(int32_t(t.sub_tracks.size()));
  // Tags carry no length word of their own: {0, id} writes two words and {1} or {2} one, so each
  // tag's length follows from its first word.
  for (const std::vector<int32_t>& tag : t.tags) {
    for (int32_t word : tag) b.I32(word);
  }
  for (const auto& [type, channels] : t.resources) {
    b.Text(type);
    // Only a resource named "BLAnimCurve" writes its channels. For any other resource type only
    // the name is written, and its channel list is ignored.
    if (type == "BLAnimCurve") WriteEmbeddedCurve(b, channels);
  }
  for (const TrackRecord& sub : t.sub_tracks) WriteTrack(b, sub);
  // Group and clip-mask tracks end after their sub-tracks, with neither an interpolation word nor
  // a keyframe block.
  for (const char* keyless : {"ClipMaskTrack", "ClipMask_Mask", "ClipMask_Subject", "GroupTrack"}) {
    if (EndsWith(t.type_name, keyless)) return;
  }
  if (EndsWith(t.type_name, "RealTrack") || EndsWith(t.type_name, "ColourTrack")) {
    b.I32(t.interpolation);
  }
  WriteKeyframes(b, t.keyframes);
}

}  // namespace

// ChannelItem has no float alternative, so the float's four bytes are copied into a word and
// written unchanged by U32.
ChannelItem Float(float v) {
  uint32_t word = 0;
  std::memcpy(&word, &v, 4);
  return ChannelItem(word);
}

// A zero leading word, then the channel count, then the channels.
void WriteEmbeddedCurve(Body& b, const std::vector<CurveChannelRecord>& channels) {
  b.U32(0);
  b.I32(int32_t(channels.size()));
  WriteChannels(b, channels);
}

// Version word 1, the curve count, then one reserved offset slot per curve, all before any record
// so the table sits right after the count; each slot is pointed at its record as that record is
// written.
Body& WriteAcrv(DataFileWriter& writer, const std::vector<CurveRecord>& curves) {
  Body& b = writer.Chunk("ACRV");
  b.U32(1);
  b.I32(int32_t(curves.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < curves.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < curves.size(); ++i) {
    b.Point(slots[i], b.Here());
    b.Text(curves[i].name);
    // After the name, the record has the same zero word, count and channels that
    // WriteEmbeddedCurve writes.
    b.U32(0);
    b.I32(int32_t(curves[i].channels.size()));
    WriteChannels(b, curves[i].channels);
  }
  return b;
}

// Writes the fixed header fields and the message keyframes, then the counted tracks and the
// counted event functions. The moment keyframes come last. The record goes at the body's current
// end, so callers place any offset pointing to it beforehand.
void WriteSequenceRecord(Body& b, const SequenceRecord& s) {
  b.Text(s.name);
  b.I32(s.loop_mode);
  b.F32(s.playback_speed);
  b.I32(s.playback_speed_type);
  b.F32(s.length);
  b.I32(s.x_origin);
  b.I32(s.y_origin);
  b.F32(s.volume);
  WriteKeyframes(b, s.message_keyframes);
  b.I32(int32_t(s.tracks.size()));
  for (const TrackRecord& t : s.tracks) WriteTrack(b, t);
  b.I32(int32_t(s.event_functions.size()));
  // Each event function is a kind word followed by its name text.
  for (const EventFunctionRecord& f : s.event_functions) {
    b.I32(f.kind);
    b.Text(f.name);
  }
  WriteKeyframes(b, s.moment_keyframes);
}

// Version word 1, count, a reserved slot table, then the records in order.
Body& WriteSeqn(DataFileWriter& writer, const std::vector<std::optional<SequenceRecord>>& sequences) {
  Body& b = writer.Chunk("SEQN");
  b.U32(1);
  b.I32(int32_t(sequences.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < sequences.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < sequences.size(); ++i) {
    // A missing sequence keeps its reserved slot unpointed and adds no bytes.
    if (!sequences[i].has_value()) continue;
    const SequenceRecord& s = *sequences[i];
    b.Point(slots[i], b.Here());
    WriteSequenceRecord(b, s);
  }
  return b;
}

}  // namespace datafile
