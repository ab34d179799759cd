// Posted asynchronous events reach the instances whose objects handle
// them, through the delivery pass and the asynchronous stage, with their
// map as async_load while the handler runs.
#include <gtest/gtest.h>

#include <string>

#include "object_file_fixture.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/async_event.h"
#include "runner/io/request_pump.h"

namespace {

using namespace object_file;

std::string g_seen;

class AsyncDeliveryTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    datafile::DataFileWriter w;
    w.Gen8(datafile::Header{});
    w.Strg();
    // R handles the asynchronous event 72 and the other event 59.
    auto objects = Objects();
    for (int32_t number : {59, 72}) On(&*objects[kR], EVENT_OTHER, number, kRUser0);
    w.Objt(objects);
    image = w.Finish();
    ASSERT_TRUE(BothPasses()) << output.text;
    ASSERT_TRUE(PrepareGame()) << output.text;
    ObjectLists_Rebuild();
    g_CurrentRoom = &room;
    Room_SetLastInstanceId(100000);
    g_seen.clear();
    g_hooks[kRUser0] = [](CInstance*, CInstance*) {
      RValue key;
      RValue_InitString(&key, "text");
      CDS_Map* map = DsMap_Get(g_AsyncLoad);
      CDS_MapPair* pair = map != nullptr ? map->Find(&key) : nullptr;
      g_seen += pair != nullptr ? test_support::TextOf(pair->value) + ";" : "no map;";
      RValue_Free(&key);
    };
  }

  CRoom room;
};

TEST_F(AsyncDeliveryTest, HandlersReadTheirEventsMapAsAsyncLoad) {
  room.AddInstanceAtDepth(0, 0, 0, kR);
  Async_CreateEventWithMap(DsMap_CreateWithPairs(1, "text", 0.0, "saved"), 72);
  Async_CreateEventWithMap(DsMap_CreateWithPairs(1, "text", 0.0, "not an event"), 59);
  HttpRequests_Process();
  EXPECT_EQ(g_seen, "saved;");
  EXPECT_EQ(g_AsyncLoad, -1);
  EXPECT_EQ(DsTable_LiveCount(DsTable_Of(DS_KIND_MAP)), 0);
}

}  // namespace
