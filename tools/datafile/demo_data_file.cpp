// Writes the game's data file until the game's own assets exist: the
// header (window size, frame rate, display name), the options (the window
// colour) and one room of the window's size whose background colour every
// frame shows, with its two empty instance layers and no object or code.
// Usage: demo_data_file OUTPUT
#include <cstdio>
#include <vector>

#include "tools/datafile/data_file_writer.h"

namespace {

constexpr uint32_t kShowCursor = 0x20;
constexpr int32_t kHoneyColour = 0x2AB5F2;  // 0xBBGGRR

std::vector<uint8_t> BuildDemoFile() {
  datafile::DataFileWriter writer;
  datafile::Header header;
  header.flag_word = kShowCursor;
  header.room_order = {0};
  writer.Gen8(header);
  datafile::Options options;
  options.window_colour = kHoneyColour;
  writer.Optn(options);
  writer.Strg();
  datafile::RoomRecord room;
  room.name = "rm_demo";
  room.width = uint32_t(header.window_width);
  room.height = uint32_t(header.window_height);
  room.speed = 60;
  room.colour = kHoneyColour;
  // The game's two instance layers, "Instances" drawn below "Instances_top".
  room.version = 2;
  room.layers.resize(2);
  room.layers[0].name = "Instances";
  room.layers[0].id = 1;
  room.layers[0].depth = 100;
  room.layers[1].name = "Instances_top";
  room.layers[1].id = 2;
  room.layers[1].depth = 0;
  writer.Room({room});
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
