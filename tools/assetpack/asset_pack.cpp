// Writes the game's data file. Code entries are the compiled game's rows:
// no bytecode, a script record per script row (constructors marked in bit
// 31) and the global scripts by row.
#include "tools/assetpack/asset_pack.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "game/assets/asset_ids.h"
#include "game/code_rows.h"
#include "tools/assetpack/font_sheet.h"
#include "tools/assetpack/pictures.h"
#include "tools/assetpack/sound_records.h"
#include "tools/assetpack/sprite_layout.h"
#include "tools/assetpack/typeface.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/font_chunk.h"
#include "tools/datafile/sound_chunk.h"
#include "tools/datafile/sprite_chunk.h"
#include "tools/datafile/texture_packer.h"

namespace assetpack {

namespace {

using assets::Inventory;
using assets::SpriteAsset;

// kShowCursor is the only bit set in the header's flag word, and kPageWidth is the width given to
// the texture packer for the single page.
constexpr uint32_t kConstructorMark = 0x80000000u;
constexpr uint32_t kShowCursor = 0x20;
constexpr int32_t kPageWidth = 1024;
// Names the loader refuses in the function-reference chunk.
const char* const kForbiddenReferences[] = {"set", "keys", "get", "decfunc", "encfunc"};

// A negative origin means the middle of the sprite, using integer halves: a width of 33 gives 16.
int32_t OriginX(const SpriteAsset& s) { return s.x_origin >= 0 ? s.x_origin : s.width / 2; }
int32_t OriginY(const SpriteAsset& s) { return s.y_origin >= 0 ? s.y_origin : s.height / 2; }

// Box-masked sprites collide with their whole frame; the others, which
// nothing tests for collisions, with the box around their opaque pixels.
// No sprite carries per-pixel masks.
datafile::SpriteRecord SpriteRecordOf(const SpriteAsset& s,
                                      const std::vector<datafile::PackerImage>& frames,
                                      const std::vector<datafile::Label>& entries) {
  // The record's frame labels are the sprite's own slice of the page labels, in the order its
  // frames were drawn.
  datafile::SpriteRecord r;
  r.name = s.name;
  r.width = s.width;
  r.height = s.height;
  r.x_origin = OriginX(s);
  r.y_origin = OriginY(s);
  r.layout_version = 1;
  r.speed = s.speed;
  r.speed_kind = 0;
  r.frames = entries;
  r.collision = 0;
  if (s.box_mask) {
    // Box mode 1 covers the whole frame, from 0,0 to width-1,height-1.
    r.box_mode = 1;
    r.box_right = s.width - 1;
    r.box_bottom = s.height - 1;
    return r;
  }
  r.box_mode = 0;
  // The bounds start past the far edges, so the first opaque pixel sets all four. The box is the
  // union over every frame. For example, in a 4×4 sprite with opaque pixels at (1,2) and (3,0),
  // the box is left 1, top 0, right 3, bottom 2.
  int32_t left = s.width, top = s.height, right = -1, bottom = -1;
  for (const datafile::PackerImage& image : frames) {
    for (int32_t y = 0; y < s.height; ++y) {
      for (int32_t x = 0; x < s.width; ++x) {
        // The pixels are RGBA, row by row, so byte 3 of each pixel is its alpha.
        if (image.rgba[(size_t(y) * s.width + x) * 4 + 3] == 0) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  // If no frame has an opaque pixel, right is still -1, so the box falls back to all zeros.
  if (right < 0) left = top = right = bottom = 0;
  r.box_left = left;
  r.box_top = top;
  r.box_right = right;
  r.box_bottom = bottom;
  return r;
}

// The path is a closed ellipse of p.points evenly spaced points, starting at angle 0. For example,
// 4 points around (10,10) with radius 5 give (15,10), (10,15), (5,10), (10,5). With zero points
// the path is empty.
datafile::PathRecord PathOf(const assets::PathAsset& p) {
  datafile::PathRecord r;
  r.name = p.name;
  r.kind = 1;  // smooth
  r.closed = true;
  r.precision = 4;
  for (int32_t i = 0; i < p.points; ++i) {
    const double a = 2 * M_PI * i / p.points;
    // Rounded to hundredths: the same bytes whatever the libm.
    const float x = float(std::round((p.centre_x + p.radius_x * std::cos(a)) * 100) / 100);
    const float y = float(std::round((p.centre_y + p.radius_y * std::sin(a)) * 100) / 100);
    r.points.push_back({x, y, 100.0f});
  }
  return r;
}

std::vector<std::optional<datafile::RoomRecord>> RoomsOf(const Inventory& inv,
                                                         int32_t* last_instance_id) {
  // Instance ids run on from inv.first_instance_id across every room and layer, and layer ids run
  // on from 1 across every room, so no two rooms share an id.
  std::vector<std::optional<datafile::RoomRecord>> rooms;
  int32_t id = inv.first_instance_id;
  int32_t layer_id = 1;
  for (const assets::RoomAsset& asset : inv.rooms) {
    // Every room gets the inventory's size and speed and a single visible view that covers the
    // whole room at the port size.
    datafile::RoomRecord room;
    room.name = asset.name;
    room.width = uint32_t(inv.room_width);
    room.height = uint32_t(inv.room_height);
    room.speed = uint32_t(inv.room_speed);
    room.colour = asset.colour;
    room.version = 2;
    room.views_enabled = true;
    datafile::RoomViewRecord view;
    view.visible = true;
    view.wview = inv.room_width;
    view.hview = inv.room_height;
    view.wport = inv.port_width;
    view.hport = inv.port_height;
    room.views = {view};
    for (const assets::LayerAsset& l : asset.layers) {
      datafile::RoomLayerRecord layer;
      layer.name = l.name;
      layer.id = layer_id++;
      layer.depth = l.depth;
      // A backdrop index of 0 or more makes this a background layer drawing that sprite.
      if (l.backdrop >= 0) {
        layer.kind = 1;
        layer.background.sprite = l.backdrop;
      }
      for (const assets::InstanceAsset& i : l.instances) {
        datafile::RoomInstanceEntry e;
        // Instance positions are cut to integers.
        e.x = int32_t(i.x);
        e.y = int32_t(i.y);
        e.object = i.object;
        e.id = id++;
        e.xscale = i.xscale;
        e.precreate_code = i.precreate_row;
        room.instances.push_back(e);
        // Each instance id goes both into the room's instance list and into the list of the layer
        // that holds it.
        layer.instance_ids.push_back(e.id);
      }
      room.layers.push_back(layer);
    }
    rooms.push_back(room);
  }
  *last_instance_id = id - 1;
  return rooms;
}

}  // namespace

bool AssetPack_Check(const Inventory& inv, std::string* error) {
  // The checks stop at the first failure, and only that failure's message is written to *error.
  for (const SpriteAsset& s : inv.sprites) {
    if (s.states && s.speed > 0.0f) {
      *error = "sprite " + s.name + " shows states in its frames but animates at speed " +
               std::to_string(s.speed);
      return false;
    }
  }
  // The groups start-up loads and waits for.
  for (int32_t group : {kAudioGroup_clicks, kAudioGroup_jingles}) {
    bool any = false;
    for (const assets::SoundAsset& sound : inv.sounds) any |= sound.group == group;
    // A group index past the named groups is refused, and so is a named group with no sound in it.
    if (size_t(group) >= inv.audio_groups.size()) {
      *error = "audio group " + std::to_string(group) +
               " is not named: start-up would wait for it for ever";
      return false;
    }
    if (!any) {
      *error = "audio group " + std::to_string(group) +
               " holds no sound: start-up would wait for it for ever";
      return false;
    }
  }
  for (const std::string& name : inv.function_references) {
    for (const char* forbidden : kForbiddenReferences) {
      if (name == forbidden) {
        *error = "function reference \"" + name + "\" is refused by the loader";
        return false;
      }
    }
  }
  return true;
}

bool AssetPack_Build(const Inventory& inv, const FontFiles& fonts, AssetPackOutput* out,
                     std::string* error) {
  // The inventory is checked before either typeface is opened, so a failed check opens no files.
  if (!AssetPack_Check(inv, error)) return false;
  const std::unique_ptr<Typeface> bold = Typeface::Open(fonts.bold, error);
  if (!bold) return false;
  const std::unique_ptr<Typeface> regular = Typeface::Open(fonts.regular, error);
  if (!regular) return false;

  // Every frame, then the font sheet, on one page.
  std::vector<std::vector<datafile::PackerImage>> frames(inv.sprites.size());
  std::vector<datafile::PackerImage> images;
  for (size_t i = 0; i < inv.sprites.size(); ++i) {
    if (!Pictures_Draw(inv.sprites[i], *bold, &frames[i], error)) return false;
    images.insert(images.end(), frames[i].begin(), frames[i].end());
  }
  const FontSheet sheet =
      FontSheet_Build(*regular, inv.font.pixels, inv.font.first, inv.font.last);
  images.push_back(sheet.sheet);
  const datafile::PackedPage page = datafile::PackTexturePage(images, 0, kPageWidth, false);
  std::vector<datafile::SoundRecord> sounds;
  if (!SoundRecords_Build(inv.sounds, &sounds, error)) return false;

  datafile::DataFileWriter writer;
  int32_t last_instance_id = 0;
  const std::vector<std::optional<datafile::RoomRecord>> rooms = RoomsOf(inv, &last_instance_id);
  datafile::Header header;
  header.debug_byte = inv.header.debug_byte;
  header.game_name = inv.header.game_name;
  // The project name is written with the game name as well.
  header.project_name = inv.header.game_name;
  header.display_name = inv.header.display_name;
  header.runtime_generation = inv.header.runtime_generation;
  header.frames_per_second = inv.header.frames_per_second;
  header.feature_mask = inv.header.feature_mask;
  header.window_width = inv.header.window_width;
  header.window_height = inv.header.window_height;
  header.flag_word = kShowCursor;
  header.room_order = inv.header.room_order;
  header.last_instance_id = last_instance_id;
  writer.Gen8(header);
  datafile::Options options;
  options.window_colour = 0x000000;
  writer.Optn(options);
  writer.Strg();
  writer.Func({});

  std::vector<datafile::Script> scripts;
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) {
    if (!GameCodeRow_IsScript(row)) continue;
    // A script record's index is its row, with bit 31 set for a constructor: constructor row 5
    // gives 0x80000005.
    const uint32_t index = uint32_t(row) | (GameCodeRow_IsConstructor(row) ? kConstructorMark : 0);
    scripts.push_back({kGameCodeRowNames[row], int32_t(index)});
  }
  writer.Scpt(scripts);
  writer.Glob(inv.global_scripts);

  // Tpag returns one label for each packed image, in the same order as the images, which is what
  // lets the slices below match sprites to their labels by position.
  const std::vector<datafile::Label> entries = writer.Tpag(page.entries);
  writer.Txtr({{0, 0, page.png}});
  std::vector<std::optional<datafile::SpriteRecord>> sprites;
  size_t next = 0;
  for (size_t i = 0; i < inv.sprites.size(); ++i) {
    // Each sprite takes the next frames[i].size() labels. When the loop ends, next points at the
    // font sheet's label.
    const std::vector<datafile::Label> own(entries.begin() + long(next),
                                           entries.begin() + long(next + frames[i].size()));
    next += frames[i].size();
    sprites.push_back(SpriteRecordOf(inv.sprites[i], frames[i], own));
  }
  datafile::WriteSprt(writer, sprites);

  datafile::FontRecord font;
  font.name = inv.font.name;
  font.font_name = inv.font.face;
  font.size_word = uint32_t(inv.font.pixels);
  font.range_word = uint32_t(inv.font.first);
  font.last = inv.font.last;
  font.page_entry = entries[next];
  font.glyphs = sheet.glyphs;
  datafile::WriteFont(writer, {font});

  writer.Path({PathOf(inv.path)});
  std::vector<std::optional<datafile::Object>> objects;
  for (const assets::ObjectAsset& o : inv.objects) {
    datafile::Object object;
    object.name = o.name;
    object.sprite = o.sprite;
    for (const assets::EventAsset& e : o.events) {
      object.events[e.type].push_back({e.number, e.row});
    }
    objects.push_back(object);
  }
  writer.Objt(objects);
  writer.Room(rooms);
  datafile::WriteSounds(writer, sounds, inv.audio_groups);
  out->data_file = writer.Finish();
  out->group_files.clear();
  // Group 0 is packed into the main data file, and each group from 1 up gets its own file named
  // audiogroupN.dat.
  for (size_t g = 1; g < inv.audio_groups.size(); ++g) {
    out->group_files.push_back({"audiogroup" + std::to_string(g) + ".dat",
                                datafile::AudioGroupFile(sounds, int32_t(g))});
  }
  // The loose files are the page image, each sound's audio under its own file name, and a text
  // listing of the sprite layout.
  out->plain_files = {{"page0.png", page.png}};
  for (const datafile::SoundRecord& s : sounds) out->plain_files.push_back({s.file_name, s.audio});
  out->plain_files.push_back({"sprites.txt", SpriteLayout_Text(sprites, page.entries)});
  return true;
}

}  // namespace assetpack
