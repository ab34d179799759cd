// The games of the game's tests: worlds, data files, stand-ins, the played
// game.
#include "tests/game/game_world.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "game/assets/asset_ids.h"
#include "game/assets/inventory.h"
#include "game/code_rows.h"
#include "game/compiled_code.h"
#include "game/vsl.h"
#include "runner/app/app_install.h"
#include "runner/app/builtin_registration.h"
#include "runner/app/entry.h"
#include "runner/app/main_loop.h"
#include "runner/base/random.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/structs/js_object.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/rooms/room_commands.h"
#include "tools/datafile/sprite_chunk.h"

namespace game_test {

Fakes g_fakes;

// Each entry is index, width, height, x_origin, y_origin, frames. That makes 10+1+1+1+1+4 = 18
// images on the board page, in this order.
const BoardSprite kBoardSprites[6] = {
    {kSprite_digits, 16, 24, 8, 12, 10}, {kSprite_life, 16, 16, 0, 0, 1},
    {kSprite_bee, 20, 20, 10, 10, 1},    {kSprite_flag, 20, 20, 10, 10, 1},
    {kSprite_colon, 6, 24, 3, 12, 1},    {kSprite_cell, 66, 38, 33, 19, 4},
};

namespace {

// randomize always seeds with this, so every run draws the same random sequence.
constexpr uint32_t kSeed = 12345;
// Sets the top bit of a constructor script's row in the SCPT chunk, for example row 7 written as 7
// | 0x80000000.
constexpr int32_t kConstructorMark = int32_t(0x80000000u);
// One past the game's own rows; g_rows has kGameCodeRowCount + 1 slots so the driver's row fits
// here.
constexpr int32_t kDriverRow = kGameCodeRowCount;
// The driver ends the game at this frame, so a played game always returns from WinMain.
constexpr int32_t kLastFrame = 5000;
// Masks are 16 x 16 bits, which is 2 bytes per row and 32 bytes per frame. With 0xFF in every
// byte, every pixel is solid.
constexpr int32_t kMaskSize = 16;

// Built once on first use and shared by every caller; the sprite sizes, data files and worlds all
// index into it by asset number.
const assets::Inventory& Inventory() {
  static const assets::Inventory inventory = assets::Inventory_Game();
  return inventory;
}

// --- Stand-in builtins ---

void Record(const char* name, int32_t argc, RValue* args) {
  // Text arguments are stored as -1 and all others as reals, so draw_text(10, 20, "x") records
  // {10, 20, -1}.
  Call call{name, {}};
  for (int32_t i = 0; i < argc; ++i) {
    call.args.push_back(RValue_Kind(&args[i]) == KIND_STRING ? -1 : RValue_ToReal(&args[i]));
  }
  g_fakes.calls.push_back(call);
}

double SpriteSize(RValue* args, bool width) {
  // The cell sprite's size comes from g_fakes, so tests can change it. Any other number indexes
  // the inventory's sprites directly.
  const auto sprite = int32_t(RValue_ToReal(&args[0]));
  if (sprite == kSprite_cell) return width ? g_fakes.cell_width : g_fakes.cell_height;
  const assets::SpriteAsset& asset = Inventory().sprites[size_t(sprite)];
  return width ? asset.width : asset.height;
}

int32_t Group(RValue* args) {
  // Any group outside 0..2 becomes 0, so 5 and -1 both read slot 0 of the three-slot arrays in
  // Fakes.
  const auto group = int32_t(RValue_ToReal(&args[0]));
  return group >= 0 && group < 3 ? group : 0;
}

using Answer = void (*)(RValue& result, RValue* args);

struct Known {
  const char* name;
  int32_t argument_count;
  bool recorded;
  Answer answer;  // null: the result stays undefined
};

// The position of each entry matters: KnownRoutine<K> and kKnownRoutines[K] reach it by index,
// while StandIns finds it by name.
constexpr Known kKnown[] = {
    {"sprite_get_width", 1, false,
     [](RValue& r, RValue* a) { RValue_SetReal(&r, SpriteSize(a, true)); }},
    {"sprite_get_height", 1, false,
     [](RValue& r, RValue* a) { RValue_SetReal(&r, SpriteSize(a, false)); }},
    {"instance_exists", 1, false,
     [](RValue& r, RValue* a) {
       bool found = false;
       // Linear scan with no early exit. Every id in g_fakes.existing is compared with the first
       // argument truncated to an integer.
       for (int32_t e : g_fakes.existing) found |= e == int32_t(RValue_ToReal(&a[0]));
       RValue_SetReal(&r, found ? 1 : 0);
     }},
    // The with-block over its answer, noone, runs over nothing.
    {"instance_create_layer", 4, true,
     [](RValue& r, RValue* a) {
       // Records the layer name, or "" when it is not text. It then adds the object argument to
       // existing so a later instance_exists on that object answers 1.
       g_fakes.created_layers.push_back(RValue_Kind(&a[2]) == KIND_STRING ? a[2].str->text : "");
       g_fakes.existing.push_back(int32_t(RValue_ToReal(&a[3])));
       RValue_SetReal(&r, -4);
     }},
    {"instance_destroy", -1, true, nullptr},
    {"instance_place", 3, true, [](RValue& r, RValue*) { RValue_SetReal(&r, g_fakes.place_answer); }},
    {"point_in_triangle", 8, false,
     [](RValue& r, RValue* a) {
       float v[8];
       for (int32_t i = 0; i < 8; ++i) v[i] = float(RValue_ToReal(&a[i]));
       // Barycentric test of point (v0, v1) against the triangle (v2, v3), (v4, v5), (v6, v7). a
       // runs to the third vertex, b to the second, q to the point, all measured from the first
       // vertex.
       const float ax = v[6] - v[2], ay = v[7] - v[3], bx = v[4] - v[2], by = v[5] - v[3];
       const float qx = v[0] - v[2], qy = v[1] - v[3];
       const float aa = ax * ax + ay * ay, ab = ax * bx + ay * by, aq = ax * qx + ay * qy;
       const float bb = bx * bx + by * by, bq = bx * qx + by * qy;
       const float inv = 1.0f / (aa * bb - ab * ab);
       // Example: the triangle (0,0), (10,0), (0,10) with the point (1,1) gives aa = bb = 100, ab
       // = 0 and aq = bq = 10. So u = w = 0.1, the sum 0.2 < 1, and the answer is 1. A point with
       // u + w exactly 1, on the far edge, answers 0.
       const float u = (bb * aq - ab * bq) * inv, w = (aa * bq - ab * aq) * inv;
       RValue_SetReal(&r, u >= 0 && w >= 0 && u + w < 1 ? 1 : 0);
     }},
    {"randomize", 0, false, [](RValue& r, RValue*) { RValue_SetReal(&r, Random_SetSeed(kSeed)); }},
    {"draw_set_halign", 1, true, nullptr},
    {"draw_set_valign", 1, true, nullptr},
    {"draw_text", 3, true, nullptr},
    {"room_goto", 1, true, nullptr},
    {"file_exists", 1, true,
     [](RValue& r, RValue*) { RValue_SetReal(&r, g_fakes.file_exists ? 1 : 0); }},
    {"audio_play_sound", 3, true, nullptr},
    // Under "-noaudio" every audio builtin leaves its result undefined.
    {"audio_group_load", 1, true,
     [](RValue& r, RValue* a) {
       // With no_audio the result is never set and stays as the runner passed it in.
       if (!g_fakes.no_audio) RValue_SetReal(&r, g_fakes.load_accepted[Group(a)] ? 1 : 0);
     }},
    {"audio_group_is_loaded", 1, true,
     [](RValue& r, RValue* a) {
       if (!g_fakes.no_audio) RValue_SetReal(&r, g_fakes.loaded[Group(a)] ? 1 : 0);
     }},
    {"audio_group_set_gain", 3, true, nullptr},
};

// One function per table entry, because a BuiltinRoutine is a plain function pointer and cannot
// carry the index. Each routine records the call first, then lets the entry's answer fill the
// result.
template <size_t K>
void KnownRoutine(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (kKnown[K].recorded) Record(kKnown[K].name, argc, args);
  if (kKnown[K].answer != nullptr) kKnown[K].answer(result, args);
}

// Expands to {KnownRoutine<0>, KnownRoutine<1>, ...} at compile time, so kKnownRoutines[k] always
// serves kKnown[k].
template <size_t... K>
constexpr std::array<BuiltinRoutine, sizeof...(K)> KnownRoutines(std::index_sequence<K...>) {
  return {KnownRoutine<K>...};
}
constexpr auto kKnownRoutines = KnownRoutines(std::make_index_sequence<std::size(kKnown)>());

// A builtin queued by StandIn; nothing changes in the runner until StandIns_Register walks
// g_builtins.
struct StandInBuiltin {
  const char* name;
  BuiltinRoutine routine;
  int32_t argument_count;
};
std::vector<StandInBuiltin> g_builtins;

// --- Stand-in rows ---

RValue& Settings(CInstance* self, CInstance* other, RValue& result, int32_t, RValue**) {
  ++g_fakes.starts;
  ValueGuard settings;
  JS_NewPlainObject(&settings.value);
  vsl::Text size(g_fakes.size.c_str()), difficulty(g_fakes.difficulty.c_str());
  vsl::StructSet(self, other, settings.value, "size", size.value);
  vsl::StructSet(self, other, settings.value, "difficulty", difficulty.value);
  vsl::Write(vsl::Global(), kVar_map, settings.value);
  return result;
}

RValue& SaveBests(CInstance*, CInstance*, RValue& result, int32_t argc, RValue**) {
  // Only the argument count is recorded, as the call's single argument.
  g_fakes.calls.push_back({"jsons_save_encrypted", {double(argc)}});
  return result;
}

RValue& LoadBests(CInstance*, CInstance*, RValue& result, int32_t argc, RValue**) {
  g_fakes.calls.push_back({"jsons_load_encrypted", {double(argc)}});
  // With load_fails set, the runner's error is reported before any answer is copied. Otherwise the
  // result is a copy of g_fakes.bests.
  if (g_fakes.load_fails) VM_ReportError("jsons_load_encrypted :: not valid JSON");
  RValue_Copy(&result, &g_fakes.bests);
  return result;
}

// Applied over the linked rows in World_Link in insertion order, so a later entry for the same row
// wins.
std::vector<std::pair<int32_t, CompiledScriptFunction>> g_rows_replaced;

RValue& DriverBeginStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  // Incremented before the script runs, so the script's first frame is 1.
  ++g_fakes.frame;
  if (g_fakes.script) g_fakes.script(g_fakes.frame);
  if (g_fakes.frame >= kLastFrame) Command_GameEnd();
  return result;
}

// Set by World_Use. World_Link reads driver from it, so World_Use must come before linking.
World g_world;
// The record is pointed at this static array, which keeps the copied rows alive after World_Link
// returns.
CompiledCodeRow g_rows[kGameCodeRowCount + 1];

// --- Data file ---

void WriteSquares(datafile::DataFileWriter& w) {
  std::vector<datafile::PackerImage> images;
  const std::vector<assets::SpriteAsset>& sprites = Inventory().sprites;
  for (const assets::SpriteAsset& s : sprites) {
    for (int32_t frame = 0; frame < s.frames; ++frame) {
      // Example: sprite 1, frame 0 gives 0xFFC80812. Its bytes go low first as 18, 8, 200, 255,
      // which is R, G, B, A, repeated for all four pixels.
      const uint32_t colour = Colour(s.index, frame);
      datafile::PackerImage image{2, 2, {}};
      for (int32_t p = 0; p < 4; ++p) {
        for (int32_t byte = 0; byte < 4; ++byte) image.rgba.push_back(uint8_t(colour >> (8 * byte)));
      }
      images.push_back(image);
    }
  }
  const datafile::PackedPage page = datafile::PackTexturePage(images, 0);
  // The page entries come back in image order. The loop below walks sprites and frames in the same
  // order, so next pairs each frame with its own square.
  const std::vector<datafile::Label> entries = w.Tpag(page.entries);
  w.Txtr({{0, 0, page.png}});
  // One record per inventory sprite and none left empty, so sprite numbers match record positions.
  std::vector<std::optional<datafile::SpriteRecord>> records;
  size_t next = 0;
  for (const assets::SpriteAsset& s : sprites) {
    datafile::SpriteRecord record;
    record.name = s.name;
    record.width = record.height = 2;
    for (int32_t frame = 0; frame < s.frames; ++frame) record.frames.push_back(entries[next++]);
    records.push_back(record);
  }
  datafile::WriteSprt(w, records);
}

datafile::SpriteRecord MaskSprite(const char* name, int32_t frames) {
  datafile::SpriteRecord r;
  r.name = name;
  r.width = r.height = kMaskSize;
  // The collision box covers the whole 16 x 16 frame, and the origin sits at its centre (8, 8).
  r.box_right = r.box_bottom = kMaskSize - 1;
  r.x_origin = r.y_origin = kMaskSize / 2;
  r.speed = 1;
  r.speed_kind = 1;  // frames per step
  // Frames get empty labels, with no texture page behind them; only the masks carry pixels.
  r.frames.assign(size_t(frames), datafile::Label{});
  r.masks.assign(size_t(frames), std::vector<uint8_t>(size_t(kMaskSize) * 2, 0xFF));
  return r;
}

void WriteMasks(datafile::DataFileWriter& w) {
  // Slots up to kSprite_mute exist so each sprite keeps its number. Slots not set below stay
  // empty.
  std::vector<std::optional<datafile::SpriteRecord>> sprites(kSprite_mute + 1);
  sprites[kSprite_bee_flying] = MaskSprite("spr_bee_flying", kMaskFlightFrames);
  sprites[kSprite_arrow] = MaskSprite("spr_arrow", 2);
  sprites[kSprite_toggle] = MaskSprite("spr_toggle", 2);
  sprites[kSprite_bee_hit] = MaskSprite("spr_bee_hit", kMaskHitFrames);
  sprites[kSprite_mute] = MaskSprite("spr_mute", 2);
  datafile::WriteSprt(w, sprites);
}

std::vector<std::optional<datafile::Object>> Objects(const World& world) {
  std::vector<std::optional<datafile::Object>> objects;
  // One object per inventory object, in inventory order, so an object's position equals its
  // number. Objects whose rows are all absent from world.rows stay as bare names.
  for (const assets::ObjectAsset& asset : Inventory().objects) {
    datafile::Object o;
    o.name = asset.name;
    for (const assets::EventAsset& e : asset.events) {
      // Only events whose row the world binds are kept, filed under their event type.
      if (std::find(world.rows.begin(), world.rows.end(), e.row) == world.rows.end()) continue;
      o.events[size_t(e.type)].push_back({e.number, e.row});
      // The sprite is set only once at least one event survives, and only when object_sprites is
      // on.
      if (world.object_sprites) o.sprite = asset.sprite;
    }
    objects.push_back(o);
  }
  if (world.driver) {
    datafile::Object driver;
    driver.name = "obj_driver";
    driver.events[3].push_back({1, kDriverRow});  // Begin Step
    // Overwrites whatever the inventory put at kDriverObject with an object that has only the
    // driver's row.
    objects[kDriverObject] = driver;
  }
  return objects;
}

datafile::RoomRecord Room(const RoomPlan& plan) {
  datafile::RoomRecord room;
  room.name = plan.name;
  room.width = uint32_t(plan.width);
  room.height = uint32_t(plan.height);
  room.speed = 60;
  room.version = 2;
  if (plan.view) {
    room.views_enabled = true;
    datafile::RoomViewRecord view;
    view.visible = true;
    view.wview = plan.width;
    view.hview = plan.height;
    // The port is the view scaled by kScale, so the default 484 x 300 view shows at 968 x 600.
    view.wport = plan.width * kScale;
    view.hport = plan.height * kScale;
    room.views = {view};
  }
  datafile::RoomLayerRecord instances;
  instances.name = "Instances";
  instances.id = 1;
  instances.depth = 100;
  for (const Placed& p : plan.placed) {
    datafile::RoomInstanceEntry e;
    e.object = p.object;
    e.id = p.id;
    e.x = p.x;
    e.y = p.y;
    e.precreate_code = p.precreate;
    room.instances.push_back(e);
    // Each placed instance is listed both in the room and on the "Instances" layer; the top layer
    // added below stays empty.
    instances.instance_ids.push_back(p.id);
  }
  room.layers.push_back(instances);
  if (plan.top) {
    datafile::RoomLayerRecord top;
    top.name = "Instances_top";
    top.id = 2;
    top.depth = 0;
    room.layers.push_back(top);
  }
  return room;
}

std::vector<int32_t> BoardRows() {
  // The playing object's rows plus the settings object's Create row, which board tests replace
  // with Settings.
  std::vector<int32_t> rows = EventRows(kObject_game);
  rows.push_back(kRow_obj_init_Create_0);
  return rows;
}

}  // namespace

// --- Worlds ---

std::vector<int32_t> EventRows(int32_t object) {
  std::vector<int32_t> rows;
  // Kept in the inventory's event order; rows may appear in a world more than once if objects
  // share them.
  for (const assets::EventAsset& e : Inventory().objects[size_t(object)].events) rows.push_back(e.row);
  return rows;
}

World BoardWorld(bool with_sprites) {
  World world;
  world.rooms = {{"rm_game", {{kObject_init, 100001}, {kObject_game, 100002}}}};
  world.room_order = {kRoom_game};
  // Matches the highest id placed, 100002.
  world.last_instance_id = 100002;
  world.rows = BoardRows();
  world.pictures = with_sprites ? Pictures::kBoard : Pictures::kNone;
  return world;
}

World PlayedWorld() {
  World world;
  const int32_t width = 484, height = 300;
  // Each plan is name, instances, top layer, width, height and view. All three rooms use a view,
  // and the driver sits at kDriverObject, below the game object.
  world.rooms = {
      {"rm_game", {{kObject_init, 100001}, {kDriverObject, 100002}, {kObject_game, 100003}}, true,
       width, height, true},
      {"rm_menu", {}, true, width, height, true},
      {"rm_trans", {{kDriverObject, 100004}}, true, width, height, true},
  };
  world.room_order = {kRoom_game, kRoom_menu, kRoom_trans};
  world.last_instance_id = 100004;
  world.rows = BoardRows();
  world.pictures = Pictures::kBoard;
  world.driver = true;
  // The window matches the scaled view, 968 x 600.
  world.window_width = width * kScale;
  world.window_height = height * kScale;
  return world;
}

World ScreensWorld(int32_t first_room, bool with_sprites) {
  World world;
  world.rooms = {{"rm_game", {}, true, 640, 480}, {"rm_menu", {{kObject_menu, kScreensMenuId}}}};
  // Only the chosen room is in the room order; the other room is written but never listed.
  world.room_order = {first_room};
  world.last_instance_id = kScreensMenuId;
  for (int32_t object :
       {kObject_endgame, kObject_ingame_menu_button, kObject_ingame_menu_mgr, kObject_menu}) {
    for (int32_t row : EventRows(object)) world.rows.push_back(row);
  }
  world.pictures = with_sprites ? Pictures::kSquares : Pictures::kNone;
  world.settings = "norm";
  return world;
}

World StartWorld(int32_t first_room) {
  World world;
  world.rooms = {
      {"rm_game",
       {{kObject_game_config, kConfigId, 24, 18},
        {kObject_difficulty, kPlayArrowId, 300, 150},
        {kObject_mute, kPlayMuteId, 60, 18}}},
      {"rm_menu",
       {{kObject_difficulty, kUpArrowId, kUpArrowX, kArrowY, kRow_rm_menu_0_PreCreate},
        {kObject_difficulty, kDownArrowId, kDownArrowX, kArrowY, kRow_rm_menu_1_PreCreate},
        {kObject_mute, kMenuMuteId, 460, 24},
        {kObject_menu_bee, kBeeId, 400, 200}},
       false},
      {"rm_trans", {{kObject_trans, kPauseId}, {kObject_difficulty, kPauseArrowId, 300, 150}}, false},
      {"rm_init", {{kObject_init, kInitId}}, false},
  };
  // The chosen room comes first, then the rest in number order. For example, first_room 2 with
  // four rooms gives {2, 0, 1, 3}.
  world.room_order = {first_room};
  for (int32_t room = 0; room < kRoomCount; ++room) {
    if (room != first_room) world.room_order.push_back(room);
  }
  world.last_instance_id = kInitId;
  for (int32_t object : {kObject_trans, kObject_menu_bee, kObject_difficulty, kObject_game_config,
                         kObject_init, kObject_mute}) {
    for (int32_t row : EventRows(object)) world.rows.push_back(row);
  }
  world.object_sprites = true;
  world.pictures = Pictures::kMasks;
  world.path = true;
  return world;
}

void WriteBoardSprites(datafile::DataFileWriter& w, datafile::PackedPage* page,
                       std::vector<std::pair<int32_t, int32_t>>* page_frames) {
  std::vector<datafile::PackerImage> images;
  // Cleared first so repeated calls do not add to the pairs of an earlier page.
  page_frames->clear();
  for (const BoardSprite& s : kBoardSprites) {
    for (int32_t f = 0; f < s.frames; ++f) {
      // Every image is opaque white at the sprite's full size, 4 bytes per pixel.
      images.push_back({s.width, s.height, std::vector<uint8_t>(size_t(s.width) * s.height * 4, 0xFF)});
      page_frames->emplace_back(s.index, f);
    }
  }
  *page = datafile::PackTexturePage(images, 0, 256, false);
  const std::vector<datafile::Label> entries = w.Tpag(page->entries);
  w.Txtr({{0, 0, page->png}});
  // Sized to reach kSprite_cell; sprites the board does not draw stay empty.
  std::vector<std::optional<datafile::SpriteRecord>> records(kSprite_cell + 1);
  size_t at = 0;
  for (const BoardSprite& s : kBoardSprites) {
    datafile::SpriteRecord record;
    record.name = Inventory().sprites[size_t(s.index)].name;
    record.width = s.width;
    record.height = s.height;
    record.box_right = s.width - 1;
    record.box_bottom = s.height - 1;
    record.x_origin = s.x_origin;
    record.y_origin = s.y_origin;
    // at walks the page entries in the same sprite and frame order the images were added in.
    for (int32_t f = 0; f < s.frames; ++f) record.frames.push_back(entries[at++]);
    records[size_t(s.index)] = record;
  }
  datafile::WriteSprt(w, records);
}

std::vector<uint8_t> World_Image(const World& world, datafile::PackedPage* page,
                                 std::vector<std::pair<int32_t, int32_t>>* page_frames) {
  datafile::DataFileWriter w;
  datafile::Header header;
  header.room_order = world.room_order;
  header.last_instance_id = world.last_instance_id;
  // The window size is written only when the world gives a width; otherwise the header keeps its
  // own.
  if (world.window_width > 0) {
    header.window_width = world.window_width;
    header.window_height = world.window_height;
  }
  w.Gen8(header);
  w.Strg();
  // page and page_frames are written only for Pictures::kBoard; other pictures leave them as the
  // caller passed them.
  switch (world.pictures) {
    case Pictures::kNone: break;
    case Pictures::kBoard: WriteBoardSprites(w, page, page_frames); break;
    case Pictures::kSquares: WriteSquares(w); break;
    case Pictures::kMasks: WriteMasks(w); break;
  }
  if (world.path) {
    datafile::PathRecord path;
    path.name = "path_menu_bee";
    path.points = {{kPathStartX, kPathStartY, 100}, {kPathStartX + 100, kPathStartY, 100},
                   {kPathStartX + 100, kPathStartY + 100, 100}};
    w.Path({path});
  }
  std::vector<datafile::Script> scripts;
  // Only rows that are scripts become SCPT entries, with constructors marked by kConstructorMark.
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) {
    if (!GameCodeRow_IsScript(row)) continue;
    scripts.push_back({kGameCodeRowNames[row],
                       GameCodeRow_IsConstructor(row) ? (row | kConstructorMark) : row});
  }
  w.Scpt(scripts);
  w.Glob({kRow_GlobalScript_Functions, kRow_GlobalScript_Constructors,
          kRow_GlobalScript_Macros_and_Globals, kRow_GlobalScript_Debug_Functions});
  w.Objt(Objects(world));
  std::vector<std::optional<datafile::RoomRecord>> rooms;
  // Rooms are written in world.rooms order, so room_order refers to these positions.
  for (const RoomPlan& plan : world.rooms) rooms.push_back(Room(plan));
  w.Room(rooms);
  return w.Finish();
}

// --- Stand-ins ---

std::vector<Call> Calls(const char* name) {
  // Keeps the recorded order and matches names exactly.
  std::vector<Call> found;
  for (const Call& call : g_fakes.calls) {
    if (call.name == name) found.push_back(call);
  }
  return found;
}

void StandIns(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    size_t k = 0;
    while (k < std::size(kKnown) && std::string(kKnown[k].name) != name) ++k;
    // An unknown name prints its name and aborts the process, so a test cannot run with a builtin
    // silently left real.
    if (k == std::size(kKnown)) {
      std::fprintf(stderr, "no stand-in for %s\n", name);
      std::abort();
    }
    StandIn(kKnown[k].name, kKnownRoutines[k], kKnown[k].argument_count);
  }
}

void StandIn(const char* name, BuiltinRoutine routine, int32_t argument_count) {
  // Only the pointer to the name is stored, so the text must outlive StandIns_Register.
  g_builtins.push_back({name, routine, argument_count});
}

void StandInRows(std::initializer_list<int32_t> rows) {
  for (int32_t row : rows) {
    switch (row) {
      case kRow_obj_init_Create_0: StandInRow(row, Settings); break;
      case kRow_jsons_save_encrypted: StandInRow(row, SaveBests); break;
      case kRow_jsons_load_encrypted: StandInRow(row, LoadBests); break;
      default:
        std::fprintf(stderr, "no stand-in for row %d\n", row);
        std::abort();
    }
  }
}

void StandInRow(int32_t row, CompiledScriptFunction function) {
  g_rows_replaced.emplace_back(row, function);
}

// The runner's own row where it has one, else a new row.
void StandIns_Register() {
  // A name the runner already has keeps its row and gets the routine swapped in. Otherwise it is
  // registered anew with the queued argument count.
  for (const StandInBuiltin& s : g_builtins) {
    int32_t row = -1;
    if (Code_Function_Find(s.name, &row)) {
      Code_Function_Replace(s.name, s.routine);
    } else {
      Code_Function_Register(s.name, s.routine, s.argument_count, true);
    }
  }
}

void StandIns_Reset() {
  g_builtins.clear();
  g_rows_replaced.clear();
  g_world = World{};
  // bests is released through RValue_Free before g_fakes is overwritten.
  RValue_Free(&g_fakes.bests);
  g_fakes = Fakes{};
}

void World_Use(const World& world) { g_world = world; }

void World_Link(VSLLinkRecord* record) {
  LinkCompiledCode(record);
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) g_rows[row] = record->rows[row];
  for (const auto& [row, function] : g_rows_replaced) g_rows[row].function = function;
  if (g_world.driver) {
    g_rows[kDriverRow] = {"vsl_Object_obj_driver_Step_1", DriverBeginStep, nullptr};
    // The count grows by one only with a driver, which exposes kDriverRow to the runner.
    record->code_count = kGameCodeRowCount + 1;
  }
  record->rows = g_rows;
}

// --- The played game ---

namespace {

int64_t g_now = 0;
int64_t FakeNow() { return g_now; }
// Every sleep moves the clock by the request plus 1000, so time advances even on a zero sleep; a
// sleep of 16000 moves it by 17000.
void FakeSleep(int64_t micros) { g_now += micros + 1000; }

}  // namespace

void Played_Install() {
  StandIns_Reset();
  g_now = 0;
  World_Use(PlayedWorld());
  LinkRecord_SetLinkFunction(World_Link);
  // Start-up installs its own registrar of every group: the stand-ins join
  // as the rows a layer above adds to the sound group.
  BuiltinGroup_SetRegistrar("Sound..", StandIns_Register);
  MainLoop_SetClock(FakeNow, FakeSleep);
}

void Played_Uninstall() {
  // Everything Played_Install set is taken back, the clock first, then the registrar and link
  // function, before the reset.
  MainLoop_SetClock(nullptr, nullptr);
  BuiltinGroup_SetRegistrar("Sound..", nullptr);
  LinkRecord_SetLinkFunction(nullptr);
  StandIns_Reset();
}

int Play(const std::string& folder, std::string* log) {
  datafile::PackedPage page;
  std::vector<std::pair<int32_t, int32_t>> page_frames;
  const std::vector<uint8_t> image = World_Image(g_world, &page, &page_frames);
  const std::string game = folder + "/game.win";
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // WinMain reads it.
  std::ofstream(game, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  const std::string out = folder + "/out.log";
  const std::vector<std::string> args = {"hexbees", "-game", game, "-output", out, "-noaudio"};
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  // Services are installed before every entry, since WinMain runs in this process.
  App_InstallServices();
  const int code = WinMain(int(argv.size()), argv.data());
  // Read after WinMain returns; a missing log gives an empty string.
  std::ifstream in(out);
  log->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return code;
}

CInstance* Game() {
  // Without a current room the lookup is skipped and null is returned; otherwise the first
  // instance of the playing object is returned.
  return g_CurrentRoom != nullptr ? Instance_Find(nullptr, nullptr, kObject_game, 0) : nullptr;
}

}  // namespace game_test
