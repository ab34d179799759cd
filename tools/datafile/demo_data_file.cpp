// Writes the game's data file until the game's own assets exist: the
// header (window size, frame rate, display name), the options (the window
// colour), and two rooms of the window's size, honey and sky, each with the
// layers "Instances" and, drawn above it, "Instances_top".
// Usage: demo_data_file OUTPUT
#include <cstdio>
#include <optional>
#include <vector>

#include "tools/datafile/data_file_writer.h"

namespace {

constexpr uint32_t kShowCursor = 0x20;
constexpr int32_t kHoneyColour = 0x2AB5F2;  // 0xBBGGRR
constexpr uint32_t kSkyColour = 0xEBCE87;

std::vector<uint8_t> BuildDemoFile() {
  datafile::DataFileWriter writer;
  datafile::Header header;
  header.flag_word = kShowCursor;
  header.room_order = {0, 1};
  writer.Gen8(header);
  datafile::Options options;
  options.window_colour = kHoneyColour;
  writer.Optn(options);
  writer.Strg();
  std::vector<std::optional<datafile::RoomRecord>> rooms;
  const struct {
    const char* name;
    uint32_t colour;
  } kRooms[] = {{"rm_honey", kHoneyColour}, {"rm_sky", kSkyColour}};
  int32_t layer_id = 1;
  for (const auto& r : kRooms) {
    datafile::RoomRecord room;
    room.name = r.name;
    room.width = uint32_t(header.window_width);
    room.height = uint32_t(header.window_height);
    room.speed = 60;
    room.colour = r.colour;
    room.version = 2;
    room.layers.resize(2);
    room.layers[0].name = "Instances";
    room.layers[0].id = layer_id++;
    room.layers[0].depth = 100;
    room.layers[1].name = "Instances_top";
    room.layers[1].id = layer_id++;
    room.layers[1].depth = 0;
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
