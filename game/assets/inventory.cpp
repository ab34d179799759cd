// The game's asset description. Object events come from the code rows'
// names ("vsl_Object_<object>_<event>_<number>"), so an event handler is
// bound exactly when the compiled code has its row.
#include "game/assets/inventory.h"

#include <cstring>
#include <tuple>

#include "game/assets/asset_ids.h"
#include "game/code_rows.h"

namespace assets {

namespace {

// Background colour given to all four rooms in Rooms(); written in the byte order that
// RoomAsset::colour uses.
constexpr uint32_t kHoney = 0x2AB5F2;  // 0xBBGGRR

// Builds a sprite that keeps the SpriteAsset defaults for everything not passed: origin -1 on both
// axes (centred), no box mask, not a state sprite, 30 frames per second and no labels. The helpers
// below change a copy of it, so they can be chained in any order.
SpriteAsset Sprite(int32_t index, const char* name, Picture picture, int32_t w, int32_t h,
                  int32_t frames = 1) {
  SpriteAsset s;
  s.index = index;
  s.name = name;
  s.picture = picture;
  s.width = w;
  s.height = h;
  s.frames = frames;
  return s;
}

// Setting speed to zero goes with the states flag: a state sprite's frame is picked by code, so it
// gets no playback rate.
SpriteAsset States(SpriteAsset s) {
  s.states = true;
  s.speed = 0.0f;
  return s;
}

SpriteAsset Masked(SpriteAsset s) {
  s.box_mask = true;
  return s;
}

// Fifteen entries, one per frame of the 15-frame button sprites. Frames 0 and 1 are the menu's
// Play and Quit, 2 to 4 the three difficulty names, 8 is Reset and 14 is Back. Every other frame
// keeps an empty string, which the sprite record treats as no label.
std::vector<std::string> FaceLabels() {
  std::vector<std::string> labels(15);
  labels[0] = "Play";
  labels[1] = "Quit";
  labels[2] = "easy";
  labels[3] = "norm";
  labels[4] = "hard";
  labels[8] = "Reset";
  labels[14] = "Back";
  return labels;
}

// The vector is sized kSpriteCount and each sprite is assigned to the slot of its own id. Every id
// from 0 to 22 gets a slot here, so the inventory's rule that sprites are stored by index with no
// gaps holds. A new id needs its own assignment, or its slot stays a default 1x1 blank with index
// 0.
std::vector<SpriteAsset> Sprites() {
  std::vector<SpriteAsset> s(kSpriteCount);
  // The chained assignment yields a reference to the element stored in the vector, so the labels
  // pushed next land on that element and not on a temporary. The ten labels "0" to "9" match the
  // ten frames one for one.
  SpriteAsset& digits = s[kSprite_digits] =
      Sprite(kSprite_digits, "spr_digits", Picture::kDigits, 16, 24, 10);
  for (char c = '0'; c <= '9'; ++c) digits.labels.push_back(std::string(1, c));
  s[kSprite_life] = Sprite(kSprite_life, "spr_life", Picture::kLife, 16, 16);
  // Three frames at 12 frames per second, which overrides the default of 30.
  SpriteAsset& flying = s[kSprite_bee_flying] =
      Masked(Sprite(kSprite_bee_flying, "spr_bee_flying", Picture::kBeeFlying, 32, 24, 3));
  flying.speed = 12.0f;
  s[kSprite_bee] = Sprite(kSprite_bee, "spr_bee", Picture::kBee, 24, 24);
  s[kSprite_arrow] = States(Masked(Sprite(kSprite_arrow, "spr_arrow", Picture::kArrow, 20, 24, 2)));
  s[kSprite_toggle] =
      States(Masked(Sprite(kSprite_toggle, "spr_toggle", Picture::kToggle, 28, 28, 2)));
  // Six frames at 15 frames per second, so one pass of the hit animation takes 0.4 seconds.
  SpriteAsset& hit = s[kSprite_bee_hit] =
      Masked(Sprite(kSprite_bee_hit, "spr_bee_hit", Picture::kBeeHit, 32, 24, 6));
  hit.speed = 15.0f;
  s[kSprite_mute] = States(Masked(Sprite(kSprite_mute, "spr_mute", Picture::kMute, 28, 28, 2)));
  // The origin sits at (100, 20): centred across the 200-pixel width, but only 20 pixels down from
  // the top edge.
  SpriteAsset& panel = s[kSprite_ingame_panel] =
      Sprite(kSprite_ingame_panel, "spr_ingame_panel", Picture::kPanel, 200, 200);
  panel.x_origin = 100;
  panel.y_origin = 20;
  s[kSprite_flag] = Sprite(kSprite_flag, "spr_flag", Picture::kFlag, 20, 24);
  s[kSprite_colon] = Sprite(kSprite_colon, "spr_colon", Picture::kColon, 6, 24);
  // A 4x4 blank picture with a box mask; the obj_menu object is given this sprite in Objects().
  s[kSprite_mask] = Masked(Sprite(kSprite_mask, "spr_mask", Picture::kBlank, 4, 4));
  s[kSprite_blank_12] = Sprite(kSprite_blank_12, "spr_blank_12", Picture::kBlank, 1, 1);
  s[kSprite_blank_13] = Sprite(kSprite_blank_13, "spr_blank_13", Picture::kBlank, 1, 1);
  s[kSprite_blank_14] = Sprite(kSprite_blank_14, "spr_blank_14", Picture::kBlank, 1, 1);
  SpriteAsset& lit = s[kSprite_button_lit] =
      States(Masked(Sprite(kSprite_button_lit, "spr_button_lit", Picture::kFacesLit, 66, 38, 15)));
  lit.labels = FaceLabels();
  // The cell shares the 66x38 size of the button faces but has four frames and no labels.
  s[kSprite_cell] = Sprite(kSprite_cell, "spr_cell", Picture::kCell, 66, 38, 4);
  SpriteAsset& faces = s[kSprite_button] =
      States(Masked(Sprite(kSprite_button, "spr_button", Picture::kFaces, 66, 38, 15)));
  faces.labels = FaceLabels();
  // A state sprite without a box mask. Frame 0 is the best-time caption and frames 1 to 3 are the
  // difficulty names, in the same order as frames 2 to 4 of the button faces.
  SpriteAsset& captions = s[kSprite_captions] =
      States(Sprite(kSprite_captions, "spr_captions", Picture::kCaptions, 200, 40, 4));
  captions.labels = {"New best time!", "easy", "norm", "hard"};
  // Both backdrops are 484x300, the size of a room. An origin of (0, 0) puts the top-left corner
  // at the draw position, so a backdrop drawn at (0, 0) covers the whole room.
  for (auto [index, name, picture] :
       {std::tuple{kSprite_menu_backdrop, "spr_menu_backdrop", Picture::kMenuBackdrop},
        std::tuple{kSprite_board_backdrop, "spr_board_backdrop", Picture::kBoardBackdrop}}) {
    SpriteAsset& back = s[index] = Sprite(index, name, picture, 484, 300);
    back.x_origin = 0;
    back.y_origin = 0;
  }
  s[kSprite_blank_21] = Sprite(kSprite_blank_21, "spr_blank_21", Picture::kBlank, 1, 1);
  // Two state frames, picked by code: frame 0 is the loss text and frame 1 the win text.
  SpriteAsset& banner = s[kSprite_banner] =
      States(Sprite(kSprite_banner, "spr_banner", Picture::kBanner, 240, 60, 2));
  banner.labels = {"Game over", "You won!"};
  return s;
}

struct EventName {
  const char* name;
  int32_t type;
};
// Event names as they appear in code row names, each with the type number stored in
// EventAsset::type.
constexpr EventName kEventNames[] = {
    {"Create", 0}, {"Destroy", 1},  {"Alarm", 2},      {"Step", 3},    {"Collision", 4},
    {"Keyboard", 5}, {"Mouse", 6},  {"Other", 7},      {"Draw", 8},    {"KeyPress", 9},
    {"KeyRelease", 10}, {"CleanUp", 12}, {"PreCreate", 14},
};

// The events of the rows named "vsl_Object_<object>_<event>_<number>".
std::vector<EventAsset> EventsOf(const std::string& object) {
  // Worked example for object "obj_game": the row "vsl_Object_obj_game_Create_0" leaves rest
  // "Create_0", which is cut at its last underscore into "Create" and "0" and yields {0, 0, row}.
  // The row "vsl_Object_obj_game_config_Step_0" also starts with the prefix, but "config_Step"
  // matches no event name, so it is skipped. Events come out in row order.
  const std::string prefix = "vsl_Object_" + object + "_";
  std::vector<EventAsset> events;
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) {
    const std::string name = kGameCodeRowNames[row];
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    const size_t cut = rest.rfind('_');
    if (cut == std::string::npos) continue;
    for (const EventName& e : kEventNames) {
      // Together, the compare and the length test require the whole text before the last
      // underscore to be exactly one event name. The number after that underscore becomes the
      // event number.
      if (rest.compare(0, cut, e.name) == 0 && std::strlen(e.name) == cut) {
        events.push_back({e.type, std::stoi(rest.substr(cut + 1)), row});
      }
    }
  }
  return events;
}

// Each object is stored at its own enum index. A sprite of -1 means the object has no sprite.
// Event lists are found again from the row names on every call.
std::vector<ObjectAsset> Objects() {
  const struct {
    GameObject index;
    const char* name;
    int32_t sprite;
  } kObjects[] = {
      {kObject_trans, "obj_trans", -1},
      {kObject_endgame, "obj_endgame", -1},
      {kObject_ingame_menu_button, "obj_ingame_menu_button", kSprite_button},
      {kObject_menu_bee, "obj_menu_bee", kSprite_bee_flying},
      {kObject_game, "obj_game", -1},
      {kObject_difficulty, "obj_difficulty", kSprite_arrow},
      {kObject_game_config, "obj_game_config", kSprite_toggle},
      {kObject_init, "obj_init", -1},
      {kObject_mute, "obj_mute", kSprite_mute},
      {kObject_ingame_menu_mgr, "obj_ingame_menu_mgr", kSprite_ingame_panel},
      {kObject_menu, "obj_menu", kSprite_mask},
  };
  std::vector<ObjectAsset> objects(kObjectCount);
  for (const auto& o : kObjects) objects[o.index] = {o.name, o.sprite, EventsOf(o.name)};
  return objects;
}

// The path must already be filled in, because the menu bees are placed from it. Layers are pushed
// top first, with depths 0, 100 and 200.
std::vector<RoomAsset> Rooms(const PathAsset& path) {
  std::vector<RoomAsset> rooms(kRoomCount);
  RoomAsset& board = rooms[kRoom_game] = {kRoom_game, "rm_game", kHoney, {}};
  board.layers.push_back({"Instances_top", 0, -1, {}});
  board.layers.push_back({"Instances", 100, -1,
                          {{kObject_game, 0, 0},
                           {kObject_game_config, 24, 18},
                           {kObject_mute, 60, 18}}});
  board.layers.push_back({"Backdrop", 200, kSprite_board_backdrop, {}});

  RoomAsset& menu = rooms[kRoom_menu] = {kRoom_menu, "rm_menu", kHoney, {}};
  // Both difficulty arrows are instances of one object. The down arrow is mirrored with an xscale
  // of -1, and each arrow has its own pre-create row.
  InstanceAsset up{kObject_difficulty, 217, 256, 1.0f, kRow_rm_menu_0_PreCreate};
  InstanceAsset down{kObject_difficulty, 129, 256, -1.0f, kRow_rm_menu_1_PreCreate};
  // With the path built in Inventory_Game (centre 242, 70 and radius 200, 35), left is 42 and
  // right is 442. The two bees therefore start at the ends of the path's horizontal axis, at y 70.
  const float left = path.centre_x - path.radius_x, right = path.centre_x + path.radius_x;
  menu.layers.push_back({"Instances", 100, -1,
                         {{kObject_menu, 0, 0},
                          up,
                          down,
                          {kObject_mute, 460, 24},
                          {kObject_menu_bee, right, path.centre_y},
                          {kObject_menu_bee, left, path.centre_y}}});
  menu.layers.push_back({"Backdrop", 200, kSprite_menu_backdrop, {}});

  // The pause room and the start-up room each hold one instance on one layer, with no backdrop.
  RoomAsset& trans = rooms[kRoom_trans] = {kRoom_trans, "rm_trans", kHoney, {}};
  trans.layers.push_back({"Instances", 100, -1, {{kObject_trans, 0, 0}}});
  RoomAsset& init = rooms[kRoom_init] = {kRoom_init, "rm_init", kHoney, {}};
  init.layers.push_back({"Instances", 100, -1, {{kObject_init, 0, 0}}});
  return rooms;
}

// Listed in index order, so each sound's position in the vector equals its index. The three
// jingles-group sounds and the chime are flagged ogg; the three clicks-group sounds are not.
std::vector<SoundAsset> Sounds() {
  return {
      {kSound_arpeggio, "snd_arpeggio", Sound::kArpeggio, kAudioGroup_jingles, true, 0.8f},
      {kSound_chime, "snd_chime", Sound::kChime, kAudioGroup_default, true, 0.6f},
      {kSound_minor_figure, "snd_minor_figure", Sound::kMinorFigure, kAudioGroup_jingles, true,
       0.9f},
      {kSound_pop, "snd_pop", Sound::kPop, kAudioGroup_clicks, false, 0.08f},
      {kSound_buzz, "snd_buzz", Sound::kBuzz, kAudioGroup_clicks, false, 0.4f},
      {kSound_tick, "snd_tick", Sound::kTick, kAudioGroup_clicks, false, 0.03f},
      {kSound_chord, "snd_chord", Sound::kChord, kAudioGroup_jingles, true, 1.2f},
  };
}

}  // namespace

// The path is set before Rooms() is called because Rooms() reads it. room_order puts the start-up
// room first. The 968x600 window and port are twice the 484x300 room on each axis.
Inventory Inventory_Game() {
  Inventory inv;
  inv.header.game_name = "hexbees";
  inv.header.display_name = "Hex Bees";
  inv.header.debug_byte = 0;
  inv.header.runtime_generation = 2;
  inv.header.frames_per_second = 60.0f;
  inv.header.feature_mask = uint64_t(1) << 2;  // polls the gamepads
  inv.header.window_width = 968;
  inv.header.window_height = 600;
  inv.header.room_order = {kRoom_init, kRoom_menu, kRoom_game, kRoom_trans};
  inv.room_width = 484;
  inv.room_height = 300;
  inv.room_speed = 60;
  inv.port_width = 968;
  inv.port_height = 600;
  inv.first_instance_id = 100001;
  inv.sprites = Sprites();
  // Twelve-pixel glyphs for character codes 32 through 126.
  inv.font = {"fnt_main", "DejaVu Sans", 12, 32, 126};
  inv.objects = Objects();
  inv.path = {"path_menu_bee", 242.0f, 70.0f, 200.0f, 35.0f, 16};
  inv.rooms = Rooms(inv.path);
  inv.sounds = Sounds();
  inv.audio_groups = {"audiogroup_default", "ag_clicks", "ag_jingles"};
  inv.global_scripts = {kRow_GlobalScript_Functions,
                        kRow_GlobalScript_Constructors,
                        kRow_GlobalScript_JsonStructParseException,
                        kRow_GlobalScript_JsonStructTypeException,
                        kRow_GlobalScript_Macros_and_Globals,
                        kRow_GlobalScript_JsonStructDataType,
                        kRow_GlobalScript_JSONS_CONFIG,
                        kRow_GlobalScript_Debug_Functions};
  return inv;
}

}  // namespace assets
