// ACRV and SEQN as the writer lays them out: animation curves with their
// channels and points; sequences with their own event and moment
// keyframes, track trees (tags, owned curves, sub-tracks, key blocks) and
// event functions. Every record is whole 32-bit words, so a key block
// starts on a multiple of 4 from the image's start when the chunk body
// does (as it does before the string table when the chunks before it are
// whole words).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tools/datafile/data_file_writer.h"

namespace datafile {

struct CurvePointRecord {
  float x = 0.0f;
  float value = 0.0f;
  float in_dx = 0.0f, in_dy = 0.0f, out_dx = 0.0f, out_dy = 0.0f;
};

struct CurveChannelRecord {
  std::string name;  // empty: offset 0
  int32_t type = 0;
  int32_t iterations = 16;
  std::vector<CurvePointRecord> points;
};

struct CurveRecord {
  std::string name;  // empty: offset 0
  std::vector<CurveChannelRecord> channels;
};

// One item of a channel record after its channel number: a word, a text
// (its string offset) or an embedded curve record (its channels).
using ChannelItem = std::variant<uint32_t, std::string, std::vector<CurveChannelRecord>>;
inline ChannelItem Word(int32_t v) { return ChannelItem(uint32_t(v)); }
ChannelItem Float(float v);
inline ChannelItem Text(const std::string& text) { return ChannelItem(text); }

struct KeyChannelRecord {
  int32_t channel = 0;
  std::vector<ChannelItem> items;
};

struct KeyframeRecord {
  float frame = 0.0f;
  float length = 1.0f;
  bool stretch = false;
  bool disabled = false;
  std::vector<KeyChannelRecord> channels;
};

// Tag records: {0, linked id}, {1} or {2} (any other kind is written as
// given).
struct TrackRecord {
  std::string type_name = "GMGroupTrack";  // two prefix characters, then the kind
  std::string name;
  int32_t sub_type = 0;
  int32_t traits = 0;
  bool apply_once = false;
  std::vector<std::vector<int32_t>> tags;
  // Resource type names; "BLAnimCurve" is followed by its embedded curve.
  std::vector<std::pair<std::string, std::vector<CurveChannelRecord>>> resources;
  std::vector<TrackRecord> sub_tracks;
  int32_t interpolation = 0;  // real and colour tracks
  std::vector<KeyframeRecord> keyframes;
};

struct EventFunctionRecord {
  int32_t kind = 0;
  std::string name;
};

struct SequenceRecord {
  std::string name;
  int32_t loop_mode = 0;
  float playback_speed = 30.0f;
  int32_t playback_speed_type = 0;
  float length = 60.0f;
  int32_t x_origin = 0, y_origin = 0;
  float volume = 1.0f;
  std::vector<KeyframeRecord> message_keyframes;  // items: count, then texts
  std::vector<TrackRecord> tracks;
  std::vector<EventFunctionRecord> event_functions;
  std::vector<KeyframeRecord> moment_keyframes;  // items: a word, then a text
};

// The embedded curve record: an unexamined word, the channel count, the
// channels.
void WriteEmbeddedCurve(Body& body, const std::vector<CurveChannelRecord>& channels);
// One sequence record at the body's end (the SEQN chunk's, or a sprite's
// own).
void WriteSequenceRecord(Body& body, const SequenceRecord& sequence);
Body& WriteAcrv(DataFileWriter& writer, const std::vector<CurveRecord>& curves);
// An empty slot is written as offset 0.
Body& WriteSeqn(DataFileWriter& writer, const std::vector<std::optional<SequenceRecord>>& sequences);

}  // namespace datafile
