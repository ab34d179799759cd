// Asynchronous buffer saves and loads through their builtins' rows and the
// request pump: the folders they use, one event per request, the group and
// mixing rules, and the pending count that keeps a loading buffer alive.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_function.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/buffer.h"
#include "runner/io/request_context.h"
#include "runner/io/request_pump.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// One delivered event: its number, plus the id, status and error read from the async map at
// delivery time.
struct Event {
  int32_t number;
  double id, status, error;
};
// Cleared in each SetUp, so every test sees only its own events.
std::vector<Event> g_events;

// The key string is freed right after the lookup. A missing key gives -99, which no status, error
// or id in these tests uses.
double MapNumber(CDS_Map* map, const char* key) {
  RValue name;
  RValue_InitString(&name, key);
  CDS_MapPair* pair = map->Find(&name);
  RValue_Free(&name);
  return pair != nullptr ? RValue_ToReal(&pair->value) : -99;
}

// Installed as the event hook, so it runs once per delivered request. If the async map is missing,
// it fails the test and records nothing.
void Record(int32_t number) {
  CDS_Map* map = DsMap_Get(g_AsyncLoad);
  ASSERT_NE(map, nullptr);
  g_events.push_back(
      {number, MapNumber(map, "id"), MapNumber(map, "status"), MapNumber(map, "error")});
}

class BufferAsyncTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    // The builtin rows are freed before the buffer and compression builtins are registered, so
    // CallRow finds only the rows made here.
    Code_Function_Free();
    Buffer_Manager_Register();
    Buffer_RegisterCompressionFunctions();
    g_events.clear();
    g_AsyncEventServices.perform_event = Record;
  }
  void TearDown() override {
    HttpRequests_FreeAll();
    // After teardown the hook is a no-op, so any later event has nowhere to reach g_events.
    g_AsyncEventServices.perform_event = [](int32_t) {};
    Buffer_FreeAll();
    Code_Function_Free();
    CollectedTest::TearDown();
  }

  static double Call(const char* name, std::initializer_list<RValue> args) {
    RValue result = CallRow(name, args);
    // A result of undefined is reported as -2, which no builtin result in these tests uses.
    const double x = RValue_Kind(&result) == KIND_UNDEFINED ? -2 : RValue_ToReal(&result);
    RValue_Free(&result);
    return x;
  }
  static std::string Raised(const char* name, std::initializer_list<RValue> args) {
    // Returns the raised message, or "" when the call raised nothing.
    return RaisedMessage([&] { Call(name, args); });
  }
  // A buffer of the type holding the bytes.
  static double Filled(const std::string& bytes, int32_t type = BUFFER_FIXED) {
    // The size equals the byte count with alignment 1, so Bytes returns exactly the filled bytes.
    const double b = Call("buffer_create", {Real(double(bytes.size())), Real(type), Real(1)});
    IBuffer* buffer = Buffer_Get(int32_t(b));
    for (size_t i = 0; i < bytes.size(); ++i) buffer->data[i] = uint8_t(bytes[i]);
    return b;
  }
  static std::string Bytes(double b) {
    const IBuffer* buffer = Buffer_Get(int32_t(b));
    return std::string(reinterpret_cast<const char*>(buffer->data), size_t(buffer->size));
  }

  SaveAreaFixture files;
};

TEST_F(BufferAsyncTest, ASaveOutsideAGroupLandsInDefaultAndLoadsBack) {
  const double b = Filled("abcdef");
  const double id = Call("buffer_save_async", {Real(b), String("a.bin"), Real(0), Real(6)});
  // Nothing is written until the pump runs.
  EXPECT_GE(id, 0);
  EXPECT_FALSE(files.ReadSave("default/a.bin").has_value());
  HttpRequests_Process();
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].number, 72);
  EXPECT_EQ(g_events[0].id, id);
  EXPECT_EQ(g_events[0].status, 1);
  EXPECT_EQ(g_events[0].error, 0);
  EXPECT_EQ(files.ReadSave("default/a.bin"), "abcdef");

  // Loaded at an offset into a grow buffer, which grows although the load
  // holds it.
  const double grow = Filled("xy", BUFFER_GROW);
  const double load = Call("buffer_load_async", {Real(grow), String("a.bin"), Real(1), Real(-1)});
  HttpRequests_Process();
  // The file is loaded from offset 1: "x" is kept and "abcdef" follows, giving 7 bytes.
  EXPECT_EQ(Bytes(grow), "xabcdef");
  // The load held the buffer while queued, and the count is back to 0 after the event.
  EXPECT_EQ(Buffer_Get(int32_t(grow))->pending_count, 0);
  EXPECT_EQ(g_events.back().id, load);
  EXPECT_EQ(g_events.back().status, 1);

  // Without the file in default/, the name alone in the save area; a fixed
  // buffer clips; nothing at all gives status 0.
  fs::remove(files.SavePath("default/a.bin"));
  files.WriteSave("a.bin", "0123456789");
  const double fixed = Filled("....");
  const double found = Call("buffer_load_async", {Real(fixed), String("a.bin"), Real(0), Real(-1)});
  Call("buffer_load_async", {Real(fixed), String("none.bin"), Real(0), Real(-1)});
  HttpRequests_Process();
  // The fixed buffer of 4 takes only the first 4 of the file's 10 bytes.
  EXPECT_EQ(Bytes(fixed), "0123");
  // Requests go to the front of the list: the later one is delivered first.
  ASSERT_EQ(g_events.size(), 4u);
  EXPECT_EQ(g_events[3].id, found);
  EXPECT_EQ(g_events[3].status, 1);
  // The missing file still raises an event, with status 0.
  EXPECT_EQ(g_events[2].status, 0);
}

TEST_F(BufferAsyncTest, AGroupIsOneRequestInItsOwnFolder) {
  const double b = Filled("0123456789");
  Call("buffer_async_group_begin", {String("slot1")});
  // Inside a group a save returns -1; only the group's end gives the request id.
  EXPECT_EQ(Call("buffer_save_async", {Real(b), String("x"), Real(0), Real(3)}), -1);
  // Clipped to the buffer: from 8, at most the 2 bytes there are.
  EXPECT_EQ(Call("buffer_save_async", {Real(b), String("y"), Real(8), Real(100)}), -1);
  // Taken when queued: later changes do not reach the file.
  Buffer_Get(int32_t(b))->data[0] = 'Z';
  const double id = Call("buffer_async_group_end", {});
  EXPECT_GE(id, 0);
  HttpRequests_Process();
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].id, id);
  EXPECT_EQ(g_events[0].status, 1);
  // Both saves of the group land under its name as one request with one event.
  EXPECT_EQ(files.ReadSave("slot1/x"), "012");
  EXPECT_EQ(files.ReadSave("slot1/y"), "89");

  // An absolute name ignores the group's folder.
  const std::string absolute = files.SavePath("abs.bin").string();
  Call("buffer_async_group_begin", {String("slot2")});
  Call("buffer_save_async", {Real(b), String(absolute.c_str()), Real(0), Real(2)});
  Call("buffer_async_group_end", {});
  HttpRequests_Process();
  EXPECT_EQ(files.ReadSave("abs.bin"), "Z1");
  EXPECT_FALSE(fs::exists(files.SavePath("slot2")));
}

// A folder that cannot be made, and names that lead out of the save area,
// fail quietly: status 0, error 0.
TEST_F(BufferAsyncTest, FilesThatCannotBeWrittenGiveStatusZero) {
  // A plain file named like the group's folder blocks the folder from being made.
  files.WriteSave("blocked", "a file where the folder would go");
  const double b = Filled("ab");
  Call("buffer_async_group_begin", {String("blocked")});
  Call("buffer_save_async", {Real(b), String("x"), Real(0), Real(2)});
  Call("buffer_async_group_end", {});
  Call("buffer_save_async", {Real(b), String("../../escape"), Real(0), Real(2)});
  Call("buffer_save_async", {Real(b), String("/etc/escape"), Real(0), Real(2)});
  HttpRequests_Process();
  ASSERT_EQ(g_events.size(), 3u);
  for (const Event& event : g_events) {
    EXPECT_EQ(event.status, 0);
    EXPECT_EQ(event.error, 0);
  }
  EXPECT_FALSE(fs::exists(files.SavePath("../escape")));
}

TEST_F(BufferAsyncTest, TheGroupRules) {
  const double b = Filled("ab");
  EXPECT_EQ(Raised("buffer_async_group_end", {}), "no matching buffer_group_begin");
  Call("buffer_async_group_begin", {String("")});
  // The group named "" is still open, so a second begin is refused.
  EXPECT_EQ(Raised("buffer_async_group_begin", {String("g")}), "only one buffer group at a time");
  EXPECT_EQ(Raised("buffer_async_group_end", {}), "no content in group to save");
  // These names are checked while a group is open and still get the name message, so the name is
  // checked before the one-group rule.
  for (const char* name : {"a b", "a\tb", "a\nb", "a\rb", "a/b", "a\\b"}) {
    EXPECT_EQ(Raised("buffer_async_group_begin", {String(name)}),
              "Group name should not contain whitespace or slash characters.")
        << name;
  }
  Call("buffer_async_group_begin", {String("g")});
  Call("buffer_save_async", {Real(b), String("x"), Real(0), Real(2)});
  EXPECT_EQ(Raised("buffer_load_async", {Real(b), String("x"), Real(0), Real(2)}),
            "mixing async save and loads in the same group");
  // The refused load takes no hold on the buffer.
  EXPECT_EQ(Buffer_Get(int32_t(b))->pending_count, 0);
  EXPECT_EQ(Raised("buffer_save_async", {Real(99), String("x"), Real(0), Real(2)}),
            "Illegal Buffer Index 99");
  Call("buffer_async_group_end", {});
  HttpRequests_Process();
  EXPECT_EQ(g_events.size(), 1u);

  struct Option {
    const char* name;
    double result;
  };
  for (const Option& o : {Option{"subtitle", 1}, {"slottitle", 1}, {"showdialog", 1},
                          {"savepadindex", 0}, {"saveslotsize", 0}, {"accountindex", 0},
                          {"vita_outofspace_msg", 0}, {"other", 0}}) {
    // Only subtitle, slottitle and showdialog return 1; every other option tried returns 0.
    EXPECT_EQ(Call("buffer_async_group_option", {String(o.name), Real(1)}), o.result) << o.name;
  }
}

// A queued load keeps its buffer from buffer_delete until the event.
TEST_F(BufferAsyncTest, AQueuedLoadHoldsItsBuffer) {
  files.WriteSave("default/f", "data");
  const double b = Filled("....");
  Call("buffer_async_group_begin", {String("default")});
  Call("buffer_load_async", {Real(b), String("f"), Real(0), Real(-1)});
  EXPECT_EQ(Raised("buffer_save_async", {Real(b), String("x"), Real(0), Real(2)}),
            "mixing async save and loads in the same group");
  // The hold starts when the load is queued, not when the group ends.
  EXPECT_EQ(Raised("buffer_delete", {Real(b)}), "Cannot delete buffer, it's in use by 1 others");
  Call("buffer_async_group_end", {});
  EXPECT_EQ(Raised("buffer_delete", {Real(b)}), "Cannot delete buffer, it's in use by 1 others");
  HttpRequests_Process();
  EXPECT_EQ(Bytes(b), "data");
  // After the event the hold is gone, and the delete raises nothing and removes the index.
  EXPECT_EQ(Raised("buffer_delete", {Real(b)}), "");
  EXPECT_EQ(Buffer_Get(int32_t(b)), nullptr);
}

// Loads of one group come all from the bundle or all from the save area.
TEST_F(BufferAsyncTest, BundleAndSaveLoadsDoNotMix) {
  files.WriteBundle("one", "1");
  files.WriteBundle("two", "2");
  files.WriteSave("g/three", "3");
  const double b = Filled("..", BUFFER_GROW);
  Call("buffer_async_group_begin", {String("g")});
  Call("buffer_load_async", {Real(b), String("one"), Real(0), Real(-1)});
  Call("buffer_load_async", {Real(b), String("three"), Real(1), Real(-1)});
  EXPECT_EQ(Raised("buffer_async_group_end", {}),
            "Do not mix buffer loads from bundle and savedata in one group.");
  // The refused group leaves no hold, and the pump finds no request, so no event is delivered.
  EXPECT_EQ(Buffer_Get(int32_t(b))->pending_count, 0);
  HttpRequests_Process();
  EXPECT_TRUE(g_events.empty());

  Call("buffer_async_group_begin", {String("g")});
  Call("buffer_load_async", {Real(b), String("one"), Real(0), Real(-1)});
  Call("buffer_load_async", {Real(b), String("two"), Real(1), Real(-1)});
  EXPECT_GE(Call("buffer_async_group_end", {}), 0);
  HttpRequests_Process();
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].status, 1);
  // The last queued goes first.
  EXPECT_EQ(Bytes(b), "12");
}

}  // namespace
