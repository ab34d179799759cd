// Writes the game's data file until the game's own assets exist: the
// header (window size, frame rate, display name), the options (the window
// colour), one texture page of pictures drawn here (a hexagon cell, a bee,
// a flag) with their sprites, and two rooms of the window's size, honey and
// sky. Each room tiles the cell over its colour on a "Background" layer and
// holds a bee on its "Instances" layer below a flag on "Instances_top".
// Usage: demo_data_file OUTPUT
#include <cstdio>
#include <optional>
#include <vector>

#include <cmath>

#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sprite_chunk.h"
#include "tools/datafile/texture_packer.h"

namespace {

constexpr uint32_t kShowCursor = 0x20;
constexpr int32_t kHoneyColour = 0x2AB5F2;  // 0xBBGGRR
constexpr uint32_t kSkyColour = 0xEBCE87;
constexpr int32_t kFirstInstanceId = 100001;
constexpr int32_t kCellSprite = 0, kBeeSprite = 1, kFlagSprite = 2;

struct Canvas {
  datafile::PackerImage image;

  Canvas(int32_t w, int32_t h) : image{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 0)} {}
  void Set(int32_t x, int32_t y, uint32_t rgba) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
    p[0] = uint8_t(rgba >> 24);
    p[1] = uint8_t(rgba >> 16);
    p[2] = uint8_t(rgba >> 8);
    p[3] = uint8_t(rgba);
  }
};

// Distance from the centre of a flat-topped hexagon in units of its radius.
float HexDistance(float dx, float dy) {
  const float ax = std::fabs(dx);
  const float ay = std::fabs(dy);
  return std::fmax(ay / 0.8660254f, (ax + ay / 1.7320508f));
}

// A cell of the honeycomb: its rim, translucent, 48 x 42.
datafile::PackerImage Cell() {
  Canvas c(48, 42);
  for (int32_t y = 0; y < 42; ++y) {
    for (int32_t x = 0; x < 48; ++x) {
      const float d = HexDistance((float(x) - 23.5f) / 24.0f, (float(y) - 20.5f) / 24.0f);
      if (d <= 1.0f && d > 0.88f) c.Set(x, y, 0xFFFFFF60u);
    }
  }
  return c.image;
}

// A bee: a striped yellow body and pale wings, 32 x 32.
datafile::PackerImage Bee() {
  Canvas c(32, 32);
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      const float bx = (float(x) - 16.0f) / 12.0f;
      const float by = (float(y) - 19.0f) / 8.0f;
      const float wx = (float(x) - 16.0f) / 11.0f;
      const float wy = (float(y) - 8.0f) / 6.0f;
      if (bx * bx + by * by <= 1.0f) {
        c.Set(x, y, (x / 4) % 2 == 1 ? 0x202020FFu : 0xF2C230FFu);
      } else if (wx * wx + wy * wy <= 1.0f) {
        c.Set(x, y, 0xDDEEFFC0u);
      }
    }
  }
  return c.image;
}

// A red flag on a dark pole, 24 x 32.
datafile::PackerImage Flag() {
  Canvas c(24, 32);
  for (int32_t y = 0; y < 32; ++y) {
    c.Set(2, y, 0x303030FFu);
    c.Set(3, y, 0x303030FFu);
  }
  for (int32_t y = 2; y < 16; ++y) {
    for (int32_t x = 4; x < 4 + (16 - y) + 6; ++x) c.Set(x, y, 0xD03030FFu);
  }
  return c.image;
}

datafile::SpriteRecord SpriteOf(const char* name, const datafile::PackerImage& image,
                                datafile::Label frame, int32_t x_origin, int32_t y_origin) {
  datafile::SpriteRecord sprite;
  sprite.name = name;
  sprite.width = image.width;
  sprite.height = image.height;
  sprite.box_right = image.width - 1;
  sprite.box_bottom = image.height - 1;
  sprite.x_origin = x_origin;
  sprite.y_origin = y_origin;
  sprite.frames = {frame};
  return sprite;
}

std::vector<uint8_t> BuildDemoFile() {
  datafile::DataFileWriter writer;
  datafile::Header header;
  header.flag_word = kShowCursor;
  header.room_order = {0, 1};
  header.last_instance_id = kFirstInstanceId + 3;
  writer.Gen8(header);
  datafile::Options options;
  options.window_colour = kHoneyColour;
  writer.Optn(options);
  writer.Strg();
  const std::vector<datafile::PackerImage> images = {Cell(), Bee(), Flag()};
  const datafile::PackedPage page = datafile::PackTexturePage(images, 0);
  const std::vector<datafile::Label> entries = writer.Tpag(page.entries);
  writer.Txtr({{0, 0, page.png}});
  datafile::WriteSprt(writer, {SpriteOf("spr_cell", images[0], entries[0], 0, 0),
                               SpriteOf("spr_bee", images[1], entries[1], 16, 16),
                               SpriteOf("spr_flag", images[2], entries[2], 2, 31)});
  datafile::Object demo;
  demo.name = "obj_demo";
  demo.sprite = kBeeSprite;
  datafile::Object flag;
  flag.name = "obj_flag";
  flag.sprite = kFlagSprite;
  writer.Objt({demo, flag});
  std::vector<std::optional<datafile::RoomRecord>> rooms;
  const struct {
    const char* name;
    uint32_t colour;
  } kRooms[] = {{"rm_honey", kHoneyColour}, {"rm_sky", kSkyColour}};
  int32_t id = kFirstInstanceId;
  int32_t layer_id = 1;
  for (const auto& r : kRooms) {
    datafile::RoomRecord room;
    room.name = r.name;
    room.width = uint32_t(header.window_width);
    room.height = uint32_t(header.window_height);
    room.speed = 60;
    room.colour = r.colour;
    datafile::RoomInstanceEntry bee;
    bee.object = 0;
    bee.id = id++;
    bee.x = header.window_width / 2;
    bee.y = header.window_height / 2;
    datafile::RoomInstanceEntry flag_instance;
    flag_instance.object = 1;
    flag_instance.id = id++;
    flag_instance.x = header.window_width / 2 + 24;
    flag_instance.y = header.window_height / 2 + 12;
    room.instances = {bee, flag_instance};
    room.version = 2;
    room.layers.resize(3);
    room.layers[0].name = "Instances_top";
    room.layers[0].id = layer_id++;
    room.layers[0].depth = 0;
    room.layers[0].instance_ids = {flag_instance.id};
    room.layers[1].name = "Instances";
    room.layers[1].id = layer_id++;
    room.layers[1].depth = 100;
    room.layers[1].instance_ids = {bee.id};
    room.layers[2].name = "Background";
    room.layers[2].id = layer_id++;
    room.layers[2].kind = 1;
    room.layers[2].depth = 200;
    room.layers[2].background.sprite = kCellSprite;
    room.layers[2].background.htiled = true;
    room.layers[2].background.vtiled = true;
    rooms.push_back(room);
  }
  writer.Room(rooms);
  return writer.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_data_file OUTPUT\n");
    return 2;
  }
  const std::vector<uint8_t> image = BuildDemoFile();
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
