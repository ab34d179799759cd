// The game's asset description. Object events come from the code rows'
// names ("vsl_Object_<object>_<event>_<number>"), so an event handler is
// bound exactly when the compiled code has its row.
#include "game/assets/inventory.h"

#include <cstring>

#include "game/code_rows.h"

namespace assets {

namespace {

constexpr uint32_t kHoney = 0x2AB5F2;  // 0xBBGGRR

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

SpriteAsset States(SpriteAsset s) {
  s.states = true;
  s.speed = 0.0f;
  return s;
}

SpriteAsset Masked(SpriteAsset s) {
  s.box_mask = true;
  return s;
}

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

std::vector<SpriteAsset> Sprites() {
  std::vector<SpriteAsset> s;
  SpriteAsset digits = Sprite(0, "spr_digits", Picture::kDigits, 16, 24, 10);
  for (char c = '0'; c <= '9'; ++c) digits.labels.push_back(std::string(1, c));
  s.push_back(digits);
  s.push_back(Sprite(1, "spr_life", Picture::kLife, 16, 16));
  SpriteAsset flying = Masked(Sprite(2, "spr_bee_flying", Picture::kBeeFlying, 32, 24, 3));
  flying.speed = 12.0f;
  s.push_back(flying);
  s.push_back(Sprite(3, "spr_bee", Picture::kBee, 24, 24));
  s.push_back(States(Masked(Sprite(4, "spr_arrow", Picture::kArrow, 20, 24, 2))));
  s.push_back(States(Masked(Sprite(5, "spr_toggle", Picture::kToggle, 28, 28, 2))));
  SpriteAsset hit = Masked(Sprite(6, "spr_bee_hit", Picture::kBeeHit, 32, 24, 6));
  hit.speed = 15.0f;
  s.push_back(hit);
  s.push_back(States(Masked(Sprite(7, "spr_mute", Picture::kMute, 28, 28, 2))));
  SpriteAsset panel = Sprite(8, "spr_ingame_panel", Picture::kPanel, 200, 200);
  panel.x_origin = 100;
  panel.y_origin = 20;
  s.push_back(panel);
  s.push_back(Sprite(9, "spr_flag", Picture::kFlag, 20, 24));
  s.push_back(Sprite(10, "spr_colon", Picture::kColon, 6, 24));
  s.push_back(Masked(Sprite(11, "spr_mask", Picture::kBlank, 4, 4)));
  s.push_back(Sprite(12, "spr_blank_12", Picture::kBlank, 1, 1));
  s.push_back(Sprite(13, "spr_blank_13", Picture::kBlank, 1, 1));
  s.push_back(Sprite(14, "spr_blank_14", Picture::kBlank, 1, 1));
  SpriteAsset lit = States(Masked(Sprite(15, "spr_button_lit", Picture::kFacesLit, 66, 38, 15)));
  lit.labels = FaceLabels();
  s.push_back(lit);
  s.push_back(Sprite(16, "spr_cell", Picture::kCell, 66, 38, 4));
  SpriteAsset faces = States(Masked(Sprite(17, "spr_button", Picture::kFaces, 66, 38, 15)));
  faces.labels = FaceLabels();
  s.push_back(faces);
  SpriteAsset captions = States(Sprite(18, "spr_captions", Picture::kCaptions, 200, 40, 4));
  captions.labels = {"New best time!", "easy", "norm", "hard"};
  s.push_back(captions);
  for (int32_t index : {19, 20}) {
    SpriteAsset back = Sprite(index, index == 19 ? "spr_menu_backdrop" : "spr_board_backdrop",
                             index == 19 ? Picture::kMenuBackdrop : Picture::kBoardBackdrop, 484,
                             300);
    back.x_origin = 0;
    back.y_origin = 0;
    s.push_back(back);
  }
  s.push_back(Sprite(21, "spr_blank_21", Picture::kBlank, 1, 1));
  SpriteAsset banner = States(Sprite(22, "spr_banner", Picture::kBanner, 240, 60, 2));
  banner.labels = {"Game over", "You won!"};
  s.push_back(banner);
  return s;
}

struct EventName {
  const char* name;
  int32_t type;
};
constexpr EventName kEventNames[] = {
    {"Create", 0}, {"Destroy", 1},  {"Alarm", 2},      {"Step", 3},    {"Collision", 4},
    {"Keyboard", 5}, {"Mouse", 6},  {"Other", 7},      {"Draw", 8},    {"KeyPress", 9},
    {"KeyRelease", 10}, {"CleanUp", 12}, {"PreCreate", 14},
};

// The events of the rows named "vsl_Object_<object>_<event>_<number>".
std::vector<EventAsset> EventsOf(const std::string& object) {
  const std::string prefix = "vsl_Object_" + object + "_";
  std::vector<EventAsset> events;
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) {
    const std::string name = kGameCodeRowNames[row];
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    const size_t cut = rest.rfind('_');
    if (cut == std::string::npos) continue;
    for (const EventName& e : kEventNames) {
      if (rest.compare(0, cut, e.name) == 0 && std::strlen(e.name) == cut) {
        events.push_back({e.type, std::stoi(rest.substr(cut + 1)), row});
      }
    }
  }
  return events;
}

std::vector<ObjectAsset> Objects() {
  const struct {
    const char* name;
    int32_t sprite;
  } kObjects[] = {
      {"obj_trans", -1},      {"obj_endgame", -1},         {"obj_ingame_menu_button", 17},
      {"obj_menu_bee", 2},    {"obj_game", -1},            {"obj_difficulty", 4},
      {"obj_game_config", 5}, {"obj_init", -1},            {"obj_mute", 7},
      {"obj_ingame_menu_mgr", 8}, {"obj_menu", 11},
  };
  std::vector<ObjectAsset> objects;
  for (const auto& o : kObjects) objects.push_back({o.name, o.sprite, EventsOf(o.name)});
  return objects;
}

enum : int32_t {
  kTrans = 0,
  kGame = 4,
  kDifficulty = 5,
  kGameConfig = 6,
  kInit = 7,
  kMute = 8,
  kMenu = 10,
  kMenuBee = 3,
};

std::vector<RoomAsset> Rooms(const PathAsset& path) {
  RoomAsset board{0, "rm_game", kHoney, {}};
  board.layers.push_back({"Instances_top", 0, -1, {}});
  board.layers.push_back({"Instances", 100, -1,
                          {{kGame, 0, 0}, {kGameConfig, 24, 18}, {kMute, 60, 18}}});
  board.layers.push_back({"Backdrop", 200, 20, {}});

  RoomAsset menu{1, "rm_menu", kHoney, {}};
  InstanceAsset up{kDifficulty, 217, 256, 1.0f, 33};
  InstanceAsset down{kDifficulty, 129, 256, -1.0f, 34};
  const float left = path.centre_x - path.radius_x, right = path.centre_x + path.radius_x;
  menu.layers.push_back({"Instances", 100, -1,
                         {{kMenu, 0, 0},
                          up,
                          down,
                          {kMute, 460, 24},
                          {kMenuBee, right, path.centre_y},
                          {kMenuBee, left, path.centre_y}}});
  menu.layers.push_back({"Backdrop", 200, 19, {}});

  RoomAsset trans{2, "rm_trans", kHoney, {}};
  trans.layers.push_back({"Instances", 100, -1, {{kTrans, 0, 0}}});
  RoomAsset init{3, "rm_init", kHoney, {}};
  init.layers.push_back({"Instances", 100, -1, {{kInit, 0, 0}}});
  return {board, menu, trans, init};
}

std::vector<SoundAsset> Sounds() {
  return {
      {0, "snd_arpeggio", Sound::kArpeggio, 2, true, 0.8f},
      {1, "snd_chime", Sound::kChime, 0, true, 0.6f},
      {2, "snd_minor_figure", Sound::kMinorFigure, 2, true, 0.9f},
      {3, "snd_pop", Sound::kPop, 1, false, 0.08f},
      {4, "snd_buzz", Sound::kBuzz, 1, false, 0.4f},
      {5, "snd_tick", Sound::kTick, 1, false, 0.03f},
      {6, "snd_chord", Sound::kChord, 2, true, 1.2f},
  };
}

}  // namespace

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
  inv.header.room_order = {3, 1, 0, 2};
  inv.room_width = 484;
  inv.room_height = 300;
  inv.room_speed = 60;
  inv.port_width = 968;
  inv.port_height = 600;
  inv.first_instance_id = 100001;
  inv.sprites = Sprites();
  inv.font = {"fnt_main", "DejaVu Sans", 12, 32, 126};
  inv.objects = Objects();
  inv.path = {"path_menu_bee", 242.0f, 70.0f, 200.0f, 35.0f, 16};
  inv.rooms = Rooms(inv.path);
  inv.sounds = Sounds();
  inv.audio_groups = {"audiogroup_default", "ag_clicks", "ag_jingles"};
  inv.global_scripts = {0, 7, 15, 18, 21, 22, 28, 29};
  return inv;
}

}  // namespace assets
