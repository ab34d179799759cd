// Writes the seed corpus of the loader's fuzz target into a folder: data
// files of several layouts built with the data-file writer, with objects,
// paths, timelines, rooms and sounds, a debug file and an "options.ini"
// text.
#include <string>
#include <vector>

#include "fuzz/seed_files.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sound_chunk.h"

namespace {

using namespace datafile;

// Builds one data image from the writer's chunks; `version` decides where the function's uses
// point and whether the first room is version 2 with layers, and `old_options` picks the older
// options form.
std::vector<uint8_t> Game(uint8_t version, bool old_options) {
  DataFileWriter w;
  Header header;
  header.format_version = version;
  header.room_order = {0, 1};
  w.Gen8(header);
  Options options;
  options.old_form = old_options;
  options.constants = {{"@@DrawColour", "0xFF00FF00"}, {"VersionMajor", "1"}, {"BEES", "10"}};
  w.Optn(options);
  auto code = w.Code({{"vsl_Script_go", {0x42020000u, 0, 0x42020000u, 0x14000000u, 0, 0}},
                      {"vsl_GlobalScript_init", {0x11000000u, 0}}});
  // From version 15 on, the function's two uses sit 4 further into the first block: for version 17
  // they are at 4 and 12, for versions 14 and 8 at 0 and 8.
  const uint32_t function_use = version >= 15 ? 4 : 0;
  // "score" is referenced at offset 12 of the first code block and at the start of the second.
  w.Vari(1, 4, 1, {{"score", -1, 0, {code[0].Plus(12), code[1]}}});
  w.Func({{"fuzz_builtin", {code[0].Plus(function_use), code[0].Plus(function_use + 8)}}},
         {{"vsl_Script_go", {"i"}}});
  w.Scpt({{"vsl_Script_go", 0}});
  w.Glob({1});
  w.Tpag({{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0}});
  w.Txtr({{0, 0, {0x89, 'P', 'N', 'G'}}});
  Object parent;
  parent.name = "obj_parent";
  parent.points = {{0, 0}, {8, 8}};
  parent.events[0] = {{0, 0}};
  parent.events[4] = {{1, 1}};
  Object child;
  child.name = "obj_child";
  child.parent = 0;
  child.events[3] = {{0, 0}, {2, 1}};
  // `child.parent = 0` names `obj_parent` by its index; the trailing `std::nullopt` leaves an
  // empty object slot.
  w.Objt({parent, child, std::nullopt});
  PathRecord path;
  path.name = "pth_loop";
  path.kind = 1;
  path.closed = true;
  path.precision = 3;
  path.points = {{0, 0, 100}, {10, 5, 50}, {3, 9, 100}};
  w.Path({path, std::nullopt});
  TimeLineRecord line;
  line.name = "tl_two";
  line.moments = {{0, 0}, {5, 1}};
  w.Tmln({std::nullopt, line});
  RoomRecord first;
  first.name = "rm_first";
  first.creation_code = 1;
  // Versions 14 and 17 get room version 2, so only they reach the layer loop below; version 8
  // stays at room version 1 without layers.
  first.version = version >= 14 ? 2 : 1;
  first.backgrounds = {RoomBackgroundRecord{}};
  first.views = {RoomViewRecord{}, RoomViewRecord{}};
  RoomInstanceEntry instance;
  instance.id = 100001;
  instance.creation_code = 0;
  first.instances = {instance};
  first.tiles = {RoomTileEntry{}};
  if (first.version >= 2) {
    // A layer of every kind, and one of a kind of its own.
    for (int32_t kind = 1; kind <= 5; ++kind) {
      RoomLayerRecord layer;
      layer.name = "layer";
      layer.id = kind;
      layer.kind = kind;
      layer.depth = 100 - kind * 10;
      // 100001 matches the room's one instance, while 7 matches none of the room's instances.
      layer.instance_ids = {100001, 7};
      layer.tiles = {RoomTileEntry{}};
      layer.sprites = {RoomLayerSprite{"spr", 0}};
      layer.sequences = {RoomLayerSequence{}};
      layer.tilemap_width = 2;
      layer.tilemap_height = 2;
      layer.cells = {1, 2, 3, 0x10000004u};
      first.layers.push_back(layer);
    }
  }
  RoomRecord second;
  second.name = "rm_second";
  w.Room({first, std::nullopt, second});
  SoundRecord wav;
  wav.name = "snd_click";
  wav.audio = WavImage(1, 16, 22050, std::vector<uint8_t>(64, 0x10));
  // `stereo` starts as a copy of `wav` and then has its name, group and audio replaced.
  SoundRecord stereo = wav;
  stereo.name = "snd_grouped";
  stereo.group = 1;
  stereo.audio = WavImage(2, 8, 8000, std::vector<uint8_t>(32, 0x80));
  SoundRecord ogg;
  ogg.name = "snd_music";
  ogg.kind = kSoundOggCompressed;
  ogg.audio = {'O', 'g', 'g', 'S', 0, 2};
  // `stereo`'s group 1 is the second of the two group names.
  WriteSounds(w, {wav, stereo, ogg}, {"audiogroup_default", "audiogroup_one"});
  // The second text id is empty, and the German table leaves its second string out.
  w.Lang({"greeting", std::nullopt},
         {{"English", "en", {"Hello", "Bye"}}, {"Deutsch", "de", {"Hallo", std::nullopt}}});
  w.Strg({"hello"});
  return w.Finish();
}

std::vector<uint8_t> DebugFile() {
  DataFileWriter w;
  w.Dbgi({0, -1}, {{1, 2}});
  w.DebugSources({"x = 1;"});
  w.Inst({"inst_1"});
  return w.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder_arg = Seeds_Folder(argc, argv);
  if (folder_arg == nullptr) return 2;
  const std::string folder = folder_arg;
  // Mixes CRLF and LF line endings, a value with spaces and a trailing `;` comment, and a quoted
  // value.
  const std::string ini = "[DEFAULT]\r\nDebug=1\r\nTrace = 0 ; off\r\n[Windows]\nk='v'\n";
  // The `&&` chain stops at the first failed save, and `main` then returns 1.
  bool ok = Seeds_Save(folder + "/game_v17.win", Game(17, false)) &&
            Seeds_Save(folder + "/game_v14.win", Game(14, true)) &&
            Seeds_Save(folder + "/game_v8.win", Game(8, false)) &&
            Seeds_Save(folder + "/data.kkdebug", DebugFile()) &&
            Seeds_Save(folder + "/options.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
  return ok ? 0 : 1;
}
