// The games the game's tests build around the compiled rows, with the
// game's object, room and sprite numbering (game/assets/asset_ids.h): which
// rooms hold which instances, which objects carry their rows, which
// pictures and path the data file has. Also the stand-ins a test puts in
// the place of builtins and rows, what they answer and what they saw, and
// the played game: the whole runner's entry on a world, in this process.
// No test framework here: the board benchmark links it too.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/code_function.h"
#include "runner/data/link_record.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/texture_packer.h"

class CInstance;

namespace game_test {

// --- The world --------------------------------------------------------------

struct Placed {
  int32_t object, id;
  int32_t x = 0, y = 0;
  int32_t precreate = -1;  // a room creation code's row
};

struct RoomPlan {
  const char* name;
  std::vector<Placed> placed;  // on "Instances" (depth 100)
  bool top = true;             // "Instances_top" (depth 0) above it, empty
  int32_t width = 484, height = 300;
  bool view = false;           // view 0 shows the room kScale times its size
};

enum class Pictures {
  kNone,
  kBoard,    // kBoardSprites on one page, each frame a solid image of its own
  kSquares,  // every sprite of the game, each frame a 2 x 2 square of Colour()
  kMasks,    // the menu bee's, the arrow's, the toggle's and the switch's
             // 16 x 16 frames: masks and no pages
};

struct World {
  std::vector<RoomPlan> rooms;
  std::vector<int32_t> room_order;
  int32_t last_instance_id = 0;
  // The rows bound as the events they are named for; every object has the
  // inventory's name, and with object_sprites those with rows its sprite.
  std::vector<int32_t> rows;
  bool object_sprites = false;
  Pictures pictures = Pictures::kNone;
  bool path = false;  // the menu bee's path, three points from kPathStart
  // Object kDriverObject, whose Begin Step (before the board's) hands the
  // frame's number from 1 on to g_fakes.script.
  bool driver = false;
  int32_t window_width = 0, window_height = 0;
  // After the start global.map holds the settings {"Med", settings}.
  const char* settings = nullptr;
  // The game is this data file instead, its rows stood in all the same.
  const char* data_file = nullptr;
};

// The driver takes the place of the in-game menu's button, whose rows no
// world with a driver binds: an object below the board's runs its events
// first.
constexpr int32_t kDriverObject = 2;
constexpr int32_t kScale = 2;
// The start world's instances, the arrows' places, the path's first point
// and the frames of the bee's flight and hit.
constexpr int32_t kConfigId = 100001, kPlayArrowId = 100002, kPlayMuteId = 100003;
constexpr int32_t kUpArrowId = 100004, kDownArrowId = 100005, kMenuMuteId = 100006,
                  kBeeId = 100007;
constexpr int32_t kPauseId = 100008, kPauseArrowId = 100009, kInitId = 100010;
constexpr int32_t kUpArrowX = 200, kDownArrowX = 100, kArrowY = 250;
// The screens world's main menu.
constexpr int32_t kScreensMenuId = 100001;
constexpr float kPathStartX = 40, kPathStartY = 60;
constexpr int32_t kMaskFlightFrames = 3, kMaskHitFrames = 4;

// The events of every row the object has in the inventory.
std::vector<int32_t> EventRows(int32_t object);

// The board tests' game: room 0 with the settings object (whose Create row
// the test replaces) and the playing object, and its rows.
World BoardWorld(bool with_sprites);
// The played game: the board room with the driver before the board, an
// empty menu room and the pause room with a driver, each shown through
// view 0; the sprites the board draws.
World PlayedWorld();
// The screens' game: room 0 (640 x 480) empty, room 1 the main menu; the
// end screen, the in-game menu and the main menu carry their rows.
World ScreensWorld(int32_t first_room, bool with_sprites);
// The start-up and the controls' game: the playing room (the menu button,
// an arrow, the sound switch), the menu (the arrows by their creation
// codes, the switch, a bee), the pause room (the pause and an arrow) and
// the start-up room.
World StartWorld(int32_t first_room);

// The sprites the board draws: digits, life, bee, flag, colon, cell.
struct BoardSprite {
  int32_t index, width, height, x_origin, y_origin, frames;
};
extern const BoardSprite kBoardSprites[6];
// Every frame a solid image of its own, packed untrimmed on `page`; image
// k is frame page_frames[k].second of sprite page_frames[k].first.
void WriteBoardSprites(datafile::DataFileWriter& w, datafile::PackedPage* page,
                       std::vector<std::pair<int32_t, int32_t>>* page_frames);
// 0xAABBGGRR of a sprite's frame under Pictures::kSquares.
constexpr uint32_t Colour(int32_t sprite, int32_t frame) {
  return 0xFF000000u | 200u << 16 | uint32_t(8 + frame * 16) << 8 | uint32_t(8 + sprite * 10);
}

// The world's data file; the board page and its frames when it has one.
std::vector<uint8_t> World_Image(const World& world, datafile::PackedPage* page,
                                 std::vector<std::pair<int32_t, int32_t>>* page_frames);

// --- The stand-ins ----------------------------------------------------------

// One recorded call of a stand-in: its name and arguments (a text as -1).
struct Call {
  std::string name;
  std::vector<double> args;
  bool operator==(const Call&) const = default;
};

// What the stand-ins answer and what they saw; a fresh set for each test.
struct Fakes {
  std::vector<Call> calls;
  double mouse_x = -100, mouse_y = -100;
  // instance_exists answers true for these; instance_create_layer adds its
  // object and answers noone.
  std::vector<int32_t> existing;
  std::vector<std::string> created_layers;
  // sprite_get_width and _height: the cell sprite's, else the inventory's.
  double cell_width = 66, cell_height = 38;
  bool file_exists = false;
  double place_answer = -4;  // instance_place
  // Per audio group: audio_group_load accepts, audio_group_is_loaded
  // answers; under no_audio both leave their result undefined.
  bool load_accepted[3] = {false, true, true};
  bool loaded[3] = {true, true, true};
  bool no_audio = false;
  // The settings row's struct.
  std::string size = "Med", difficulty = "norm";
  // What the best-times load row answers, or it raises.
  RValue bests{};
  bool load_fails = false;
  // The driver's script, and the starts the settings row saw.
  std::function<void(int32_t frame)> script;
  int32_t frame = 0, starts = 0;
};
extern Fakes g_fakes;

// The calls recorded under the name.
std::vector<Call> Calls(const char* name);

// Builtins by name: those of the list below, or the test's own routine.
//   sprite_get_width, sprite_get_height, instance_exists,
//   instance_create_layer, instance_destroy, instance_place,
//   point_in_triangle (single precision), randomize (a fixed seed),
//   draw_set_halign, draw_set_valign, draw_text, room_goto, file_exists,
//   audio_play_sound, audio_group_load, audio_group_is_loaded,
//   audio_group_set_gain
// All but the sprite sizes, instance_exists, point_in_triangle and
// randomize record their calls.
void StandIns(std::initializer_list<const char*> names);
void StandIn(const char* name, BuiltinRoutine routine, int32_t argument_count);
// Rows by number: those of the list below, or the test's own function.
//   kRow_obj_init_Create_0          global.map = {g_fakes.size, .difficulty}
//   kRow_jsons_save_encrypted       recorded
//   kRow_jsons_load_encrypted       recorded; answers g_fakes.bests
void StandInRows(std::initializer_list<int32_t> rows);
void StandInRow(int32_t row, CompiledScriptFunction function);
// Every stand-in into the builtin table (after the runner's rows).
void StandIns_Register();
// Forgets the stand-ins and the world, and gives g_fakes afresh.
void StandIns_Reset();

// The compiled game's link record with the stand-in rows (and the driver's
// row when the world of World_Use has one).
void World_Link(VSLLinkRecord* record);
void World_Use(const World& world);

// --- The played game --------------------------------------------------------

// The played world linked, the stand-ins stated from then on joined to the
// sound group, a fake clock that never sleeps; Played_Uninstall takes it all
// back.
void Played_Install();
void Played_Uninstall();
// Writes the world's data file into the folder and runs the entry on it
// without audio; the output console's text goes to *log.
int Play(const std::string& folder, std::string* log);

// The playing instance of the current room, or null.
CInstance* Game();

}  // namespace game_test
