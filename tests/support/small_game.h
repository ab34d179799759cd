// The pieces the whole-runner tests write their small games from: a header
// for a window with one room, objects, a room whose instances stand on an
// instance layer, asset layers and their elements, a texture page of a few
// images and a sprite on it, and the link function over the test's compiled
// code. Also what they check with: the screen the runner drew, a colour
// comparison, and short value builders for builtin calls.
#pragma once

#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/render/display.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/runtime_test_support.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sprite_chunk.h"
#include "tools/datafile/texture_packer.h"

namespace test_support {

// A window of that size whose first room is room 0.
inline datafile::Header SmallHeader(int32_t width, int32_t height,
                                    int32_t last_instance_id = 100001) {
  datafile::Header header;
  header.window_width = width;
  header.window_height = height;
  header.last_instance_id = last_instance_id;
  header.room_order = {0};
  return header;
}

// An object whose events run those rows of the test's compiled code.
struct EventRow {
  int32_t event;   // EVENT_STEP, EVENT_OTHER, ...
  int32_t number;  // the event's number within its kind
  int32_t row;     // the row of the compiled code
};
inline datafile::Object ObjectOf(const std::string& name, std::initializer_list<EventRow> events) {
  datafile::Object object;
  object.name = name;
  for (const EventRow& e : events) object.events[e.event].push_back({e.number, e.row});
  return object;
}

// An object of that sprite with a physics fixture of that shape (0 a
// circle, 1 a box), its points and density.
inline datafile::Object PhysicsObject(const std::string& name, int32_t sprite, int32_t shape,
                                      std::vector<std::pair<float, float>> points, float density,
                                      bool physics = true) {
  return {.name = name,
          .sprite = sprite,
          .physics = physics,
          .shape = shape,
          .density = density,
          .points = std::move(points),
          .events = {}};
}

// An instance of that object at (x, y).
inline datafile::RoomInstanceEntry Placed(int32_t id, int32_t object = 0, int32_t x = 0,
                                          int32_t y = 0) {
  return {.x = x, .y = y, .object = object, .id = id};
}

// A room of that size at 60 frames a second holding those instances; from
// record version 2 on they stand on its "Instances" layer (id 1) too.
inline datafile::RoomRecord SmallRoom(const std::string& name, uint32_t width, uint32_t height,
                                      std::vector<datafile::RoomInstanceEntry> instances,
                                      int16_t version = 2) {
  datafile::RoomRecord room;
  room.name = name;
  room.width = width;
  room.height = height;
  room.speed = 60;
  room.version = version;
  room.instances = std::move(instances);
  if (version >= 2) {
    room.layers.resize(1);
    room.layers[0].name = "Instances";
    room.layers[0].id = 1;
    for (const datafile::RoomInstanceEntry& e : room.instances) {
      room.layers[0].instance_ids.push_back(e.id);
    }
  }
  return room;
}

// An asset layer (sprite and sequence elements).
inline datafile::RoomLayerRecord AssetLayer(const std::string& name, int32_t id,
                                            int32_t depth = 0) {
  datafile::RoomLayerRecord layer;
  layer.name = name;
  layer.id = id;
  layer.kind = 3;
  layer.depth = depth;
  return layer;
}

// A sequence element of that sequence at (x, y).
inline datafile::RoomLayerSequence SequenceElement(int32_t sequence, int32_t x = 0, int32_t y = 0) {
  datafile::RoomLayerSequence e;
  e.sequence = sequence;
  e.x = x;
  e.y = y;
  return e;
}

// The string table, then one texture page of those images (page 0); the
// images' page entries.
inline std::vector<datafile::Label> WritePage(datafile::DataFileWriter& w,
                                              const std::vector<datafile::PackerImage>& images) {
  const datafile::PackedPage page = datafile::PackTexturePage(images, 0);
  w.Strg();
  std::vector<datafile::Label> entries = w.Tpag(page.entries);
  w.Txtr({{0, 0, page.png}});
  return entries;
}

// A square sprite of one frame, its box the whole square.
inline datafile::SpriteRecord BoxSprite(const std::string& name, int32_t side,
                                        datafile::Label frame) {
  datafile::SpriteRecord sprite;
  sprite.name = name;
  sprite.width = sprite.height = side;
  sprite.box_right = sprite.box_bottom = side - 1;
  sprite.frames = {frame};
  return sprite;
}

// A PNG file of a white, opaque square of that side.
inline std::vector<uint8_t> WhitePng(int32_t side) {
  PngImage layout{side, side, kPngRgba, 8, {}, {}, {}};
  layout.rows.assign(size_t(side) * size_t(side) * 4, 0xFF);
  return MakePng(layout);
}

// The link function of a game whose compiled code is that table of rows,
// with no variables and no functions of its own.
inline VSLVariableRecord* g_no_variables[] = {nullptr};
inline VSLFunctionRecord* g_no_functions[] = {nullptr};
template <const auto& kRows>
void LinkRows(VSLLinkRecord* record) {
  record->code_count = int32_t(std::size(kRows));
  record->variables = g_no_variables;
  record->functions = g_no_functions;
  record->rows = std::data(kRows);
}

// The back buffer's pixels as the runner left them; empty when they cannot
// be read.
inline std::vector<uint32_t> ReadScreen(int32_t width, int32_t height) {
  std::vector<uint32_t> screen(size_t(width) * size_t(height), 0);
  if (g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, width, height},
                                       screen.data()) != 0) {
    screen.clear();
  }
  return screen;
}

// Whether no channel of the two colours differs by more than `tolerance`.
inline bool ColoursNear(uint32_t a, uint32_t b, int32_t tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t difference = int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF);
    if (difference < -tolerance || difference > tolerance) return false;
  }
  return true;
}

// Arguments of builtin calls.
inline RValue R(double x) { return Real(x); }
inline RValue S(const char* text) { return String(text); }

}  // namespace test_support
