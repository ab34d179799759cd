// The game's tests' fixture.
#include "tests/game/game_fixture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "runner/app/builtin_registration.h"
#include "runner/base/frame_timer.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/code_object.h"
#include "runner/core/structs/js_object.h"
#include "runner/data/data_file.h"
#include "runner/data/game_header.h"
#include "runner/data/link_record.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/room_ids.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/frame_step.h"
#include "runner/world/rooms/instance_create.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/variables_game.h"
#include "tests/support/instance_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace game_test {

namespace {

// Passed to FrameTimer_SetFPS in Start; TearDown sets it back to 0.
constexpr double kGameSpeed = 60;

// Builtin variable getters for mouse_x and mouse_y that read the position from g_fakes, so a test
// moves the mouse by writing there.
bool MouseX(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, g_fakes.mouse_x);
  return true;
}
bool MouseY(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, g_fakes.mouse_y);
  return true;
}

void RegisterBuiltins() {
  InitVSLFunctions();
  StandIns_Register();
}

// A file that cannot be opened gives an empty vector, which Start treats as failure.
std::vector<uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void GameTest::SetUp() {
  LoaderTest::SetUp();
  StandIns_Reset();
  // The mouse getters have to be provided before Variable_BuiltIn_Init. The registrar and link
  // function are then in place for the first LinkRecord_Load.
  Variable_BuiltIn_Provide("mouse_x", MouseX, nullptr);
  Variable_BuiltIn_Provide("mouse_y", MouseY, nullptr);
  Variable_BuiltIn_Init();
  g_BuiltinRegistrar = RegisterBuiltins;
  LinkRecord_SetLinkFunction(World_Link);
  LinkRecord_Load();
}

// The instances, the room, the code, the seams and the frame rate go
// before the loader fixture's tear-down.
void GameTest::TearDown() {
  test_support::FreeInstancesAndRoom();
  RoomLifecycle_Reset();
  FrameStages_Reset();
  Code_Free();
  LinkRecord_SetLinkFunction(nullptr);
  g_BuiltinRegistrar = nullptr;
  // Undoes Start's 60 steps a second.
  FrameTimer_SetFPS(&g_FrameTimer, 0);
  Variable_BuiltIn_Clear();
  StandIns_Reset();
  LoaderTest::TearDown();
}

bool GameTest::Start(const World& world) {
  // Linked again: with the rows stood in since the set-up, and the world's.
  World_Use(world);
  LinkRecord_Load();
  // With no data file, the image is built from the world, and the board page and its frames are
  // filled in page and page_frames.
  image = world.data_file != nullptr ? ReadFile(world.data_file)
                                     : World_Image(world, &page, &page_frames);
  if (image.empty()) return false;
  // Worlds with a data file or with board or square pictures load through a block the game owns,
  // so that the textures made over it know it as the game's. Other worlds use BothPasses.
  const bool pages = world.data_file != nullptr || world.pictures == Pictures::kBoard ||
                     world.pictures == Pictures::kSquares;
  if (pages) {
    if (!LoadOwned()) return false;
    Sprite_InitTextures();
  } else if (!BothPasses()) {
    return false;
  }
  if (!PrepareGame()) return false;
  // Instance ids continue from the header's last instance id.
  Room_SetLastInstanceId(g_GameHeader.last_instance_id);
  FrameTimer_SetFPS(&g_FrameTimer, kGameSpeed);
  const std::string raised = test_support::RaisedMessage([] { StartGame(); });
  if (!raised.empty()) ADD_FAILURE() << "starting the game raised: " << raised;
  // The settings are applied even when the start raised, but Start still returns false in that
  // case.
  if (world.settings != nullptr) SetDifficulty(world.settings);
  return raised.empty() && g_CurrentRoom != nullptr;
}

// The image is copied into an MM_Alloc block with one zero byte after it. The size recorded
// excludes that byte. The chunks are processed only when the header reads.
bool GameTest::LoadOwned() {
  const auto size = int32_t(image.size());
  auto* block = static_cast<uint8_t*>(MM_Alloc(uint64_t(size) + 1));
  std::memcpy(block, image.data(), size_t(size));
  block[size] = 0;
  g_LoadedGameData.image = block;
  g_LoadedGameData.size = size;
  return ReadGameHeader(block, size) && ProcessGameChunks(block, size);
}

double GameTest::Own(int32_t id) {
  ValueGuard v;
  vsl::Read(vsl::Obj(Game()), id, &v.value);
  // -999 marks an undefined member, so a test can tell it from 0.
  return vsl::IsUndefined(v.value) ? -999 : RValue_ToReal(&v.value);
}

double GameTest::Member(const RValue& of, const char* name) {
  ValueGuard v;
  vsl::StructGet(Game(), Game(), of, name, &v.value);
  return vsl::IsUndefined(v.value) ? -999 : RValue_ToReal(&v.value);
}

void GameTest::SetMember(const RValue& of, const char* name, double value) {
  vsl::StructSet(Game(), Game(), of, name, vsl::Real(value));
}

// The board is an array of columns, each an array of cells, so i picks the column and j the row.
// The cell is copy-constructed, so it outlives the guard that releases map; the caller releases
// it.
RValue GameTest::Cell(int32_t i, int32_t j) {
  ValueGuard map;
  vsl::Read(vsl::Obj(Game()), kVar_map, &map.value);
  RValue* column = RValue_ArrayElement(&map.value, i);
  RValue* cell = RValue_ArrayElement(column, j);
  RValue out;
  RValue_CopyConstruct(&out, cell);
  return out;
}

void GameTest::Run(CompiledScriptFunction row, CInstance* self) {
  if (self == nullptr) self = Game();
  const std::string raised = test_support::RaisedMessage([&] {
    ValueGuard result;
    // The playing instance or the given one serves as both self and other, with no arguments; the
    // result is dropped with the guard.
    row(self, self, result.value, 0, nullptr);
  });
  EXPECT_EQ(raised, "");
}

CInstance* GameTest::Create(int32_t object) {
  CInstance* made = nullptr;
  // The instance is created at 0, 0 on "Instances_top". The result is null if creation raised or
  // found nothing.
  const std::string raised = test_support::RaisedMessage(
      [&] { made = Instance_CreateLayerByName(object, 0, 0, "Instances_top"); });
  EXPECT_EQ(raised, "");
  return made;
}

std::vector<CInstance*> GameTest::Live(int32_t object) {
  std::vector<CInstance*> found;
  // Instance_Find is asked for the nth instance until it returns null. Sorting by id gives the
  // oldest first, as ids are handed out in order.
  for (int32_t n = 0;; ++n) {
    CInstance* instance = Instance_Find(nullptr, nullptr, object, n);
    if (instance == nullptr) break;
    found.push_back(instance);
  }
  std::sort(found.begin(), found.end(), [](CInstance* a, CInstance* b) { return a->id < b->id; });
  return found;
}

CInstance* GameTest::Instance(int32_t id) { return Instance_FindByID(id); }

int32_t GameTest::Step() {
  const std::string raised = test_support::RaisedMessage([] { Run_Frame(); });
  if (!raised.empty()) ADD_FAILURE() << "the step raised: " << raised;
  // A negative pending value means no room change was asked for; otherwise the room switches
  // before the value is returned.
  const int32_t pending = PendingRoom;
  if (pending >= 0) SwitchRoom(pending);
  return pending;
}

void GameTest::Perform(int32_t id, int32_t type, int32_t number) {
  CInstance* instance = Instance(id);
  // ASSERT_NE returns from Perform at once when the id names no live instance.
  ASSERT_NE(instance, nullptr) << id;
  const std::string raised =
      test_support::RaisedMessage([&] { Event_Perform(instance, instance, type, number); });
  if (!raised.empty()) ADD_FAILURE() << "the event raised: " << raised;
}

int32_t GameTest::Room() { return g_CurrentRoomIndex; }

std::string GameTest::Difficulty() {
  ValueGuard settings, value;
  vsl::Read(vsl::Global(), kVar_map, &settings.value);
  // global.map must be an object. Otherwise, or when its difficulty is not a string, the result is
  // a marker text rather than a difficulty.
  if (RValue_Kind(&settings.value) != KIND_OBJECT) return "<no settings>";
  vsl::Read(settings.value.obj, kVar_difficulty, &value.value);
  return Text(value.value);
}

void GameTest::SetDifficulty(const char* difficulty) {
  CInstance* global = JS_AsSelf(vsl::Global());
  ValueGuard settings;
  // A new object replaces whatever global.map held, with size always "Med".
  JS_NewPlainObject(&settings.value);
  vsl::Text size("Med"), chosen(difficulty);
  vsl::StructSet(global, global, settings.value, "size", size.value);
  vsl::StructSet(global, global, settings.value, "difficulty", chosen.value);
  vsl::Write(vsl::Global(), kVar_map, settings.value);
}

void GameTest::SetText(CInstance* self, int32_t id, const char* text) {
  vsl::Text value(text);
  vsl::Write(vsl::Obj(self), id, value.value);
}

std::string GameTest::Text(const RValue& value) {
  return RValue_Kind(&value) == KIND_STRING ? std::string(value.str->text) : "<not text>";
}

std::vector<Call> GameTest::Take(const char* name) {
  std::vector<Call> taken = Calls(name);
  g_fakes.calls.clear();
  return taken;
}

std::vector<int32_t> GameTest::Sounds() {
  std::vector<int32_t> sounds;
  // The sound is the first argument of each audio_play_sound call.
  for (const Call& call : Calls("audio_play_sound")) sounds.push_back(int32_t(call.args[0]));
  return sounds;
}

std::vector<std::string> GameTest::DebugLines(const char* prefix) {
  std::vector<std::string> lines;
  std::istringstream in(output.text);
  for (std::string line; std::getline(in, line);) {
    // rfind at position 0 tests for a prefix, so an empty prefix keeps every line.
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

}  // namespace game_test
