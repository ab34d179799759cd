/*
 * Tests the pump that drains the global request list g_HttpRequests: each posted event is handed
 * to g_AsyncEventServices.perform_event with g_AsyncLoad naming its map, then its map, any buffer
 * it was given and the context itself are freed. The fixture routes events to Record, which copies
 * each event's number, map index and "text" entry into g_delivered and can raise a script error on
 * demand. The tests cover delivery order, kinds that deliver nothing, clean-up after a throwing
 * handler, running transfers kept in the list, progress maps, buffer ownership, the id counter,
 * shutdown and posting from several threads at once.
 */
#include "runner/io/request_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runner/base/mutex.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/async_event.h"
#include "runner/io/buffer.h"
#include "runner/io/request_context.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;

// One entry per handler call; map is the index g_AsyncLoad held during that call, not a copy of
// its contents.
struct Delivered {
  int32_t number;
  int32_t map;
  std::string text;  // the map's "text" entry, if any
};
// Cleared in SetUp; setting g_throw makes Record raise after it has recorded, so a failing event
// still shows up here.
std::vector<Delivered> g_delivered;
bool g_throw = false;

// The "text" key is looked up in the map g_AsyncLoad names while the event runs; the temporary key
// RValue is freed whether or not the key was found.
void Record(int32_t number) {
  Delivered d{number, g_AsyncLoad, ""};
  if (CDS_Map* map = DsMap_Get(g_AsyncLoad)) {
    RValue key;
    RValue_InitString(&key, "text");
    if (CDS_MapPair* pair = map->Find(&key)) d.text = TextOf(pair->value);
    RValue_Free(&key);
  }
  g_delivered.push_back(d);
  if (g_throw) VM_ReportError("handler failed");
}

// Counts every live map, not only event maps: two posted events leave four live maps until the
// pump or shutdown frees them.
int32_t LiveMaps() { return DsTable_LiveCount(DsTable_Of(DS_KIND_MAP)); }

class RequestPumpTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    g_delivered.clear();
    g_throw = false;
    // Events now reach Record instead of the runner's own handler.
    g_AsyncEventServices.perform_event = Record;
  }
  void TearDown() override {
    HttpRequests_FreeAll();
    g_AsyncEventServices = {};
    // Leaves perform_event as a no-op rather than empty once the services are reset.
    g_AsyncEventServices.perform_event = [](int32_t) {};
    CollectedTest::TearDown();
  }

  // Returns the map index so a test can match it against Delivered::map.
  static int32_t Post(const char* text, int32_t kind) {
    int32_t map = DsMap_CreateWithPairs(1, "text", 0.0, text);
    Async_CreateEventWithMap(map, kind);
    return map;
  }
};

// Kind 75 is posted before 72, so delivery follows the list, not the kind number; afterwards
// g_AsyncLoad is back to -1 and the list is empty.
TEST_F(RequestPumpTest, EventsRunInPostingOrderEachWithItsOwnMap) {
  int32_t first = Post("first", 75);
  int32_t second = Post("second", 72);
  HttpRequests_Process();
  ASSERT_EQ(g_delivered.size(), 2u);
  EXPECT_EQ(g_delivered[0].number, 75);
  EXPECT_EQ(g_delivered[0].map, first);
  EXPECT_EQ(g_delivered[0].text, "first");
  EXPECT_EQ(g_delivered[1].number, 72);
  EXPECT_EQ(g_delivered[1].map, second);
  EXPECT_EQ(g_delivered[1].text, "second");
  EXPECT_EQ(LiveMaps(), 0);  // event maps and the contexts' own maps
  EXPECT_EQ(g_AsyncLoad, -1);
  EXPECT_EQ(g_HttpRequests, nullptr);
}

// Kind 59 is below the threshold of 60: the handler is never called, yet the event's map is still
// freed.
TEST_F(RequestPumpTest, KindsBelowSixtyRunNoEventButLoseTheirMap) {
  Post("quiet", 59);
  HttpRequests_Process();
  EXPECT_TRUE(g_delivered.empty());
  EXPECT_EQ(LiveMaps(), 0);
  EXPECT_EQ(g_HttpRequests, nullptr);
}

// The first handler call raises, and the error comes out of HttpRequests_Process; g_AsyncLoad must
// still be reset to -1.
TEST_F(RequestPumpTest, AThrowingHandlerLeavesNoLockHeldAndNothingBehind) {
  Post("boom", 75);
  Post("after", 75);
  g_throw = true;
  EXPECT_EQ(RaisedMessage([] { HttpRequests_Process(); }), "handler failed");
  EXPECT_EQ(g_AsyncLoad, -1);
  // Another thread gets both locks at once.
  std::atomic<bool> locked{false};
  // If the pump had left HttpMutex or the data-structure lock held, this thread would block and
  // join would never return.
  std::thread other([&] {
    MutexGuard http(HttpMutex_Get());
    DsLock ds;
    locked = true;
  });
  other.join();
  EXPECT_TRUE(locked);
  g_throw = false;
  // The failed "boom" event was already recorded at index 0 and is not delivered again, so "after"
  // lands at index 1.
  HttpRequests_Process();
  ASSERT_EQ(g_delivered.size(), 2u);
  EXPECT_EQ(g_delivered[1].text, "after");
  EXPECT_EQ(LiveMaps(), 0);
}

// A running transfer ahead of two finished contexts: its per-frame work and
// progress event run once per pass, and the finished ones in list order.
TEST_F(RequestPumpTest, ContextsAheadOfFinishedOnesAreVisitedOncePerPass) {
  Post("a", 72);
  Post("b", 72);
  // Static so the per_frame lambda can reach it without a capture.
  static int32_t per_frame_calls;
  per_frame_calls = 0;
  // Contexts made with new go to the head of the list, ahead of the two events already posted; its
  // completion reports 62.
  auto* running = new HTTP_REQ_CONTEXT(
      "http://x/", 16, [](HTTP_REQ_CONTEXT*, void*, int32_t*) { return 62; }, nullptr, nullptr,
      false);
  running->per_frame = [](HTTP_REQ_CONTEXT*) { ++per_frame_calls; };
  // 40 of 100 bytes received keeps it in the receiving state, so it survives the pass while both
  // finished events are removed.
  running->state = REQUEST_RECEIVING;
  running->content_length = 100;
  running->received = 40;
  ASSERT_EQ(g_HttpRequests, running);
  HttpRequests_Process();
  EXPECT_EQ(per_frame_calls, 1);
  ASSERT_EQ(g_delivered.size(), 3u);
  EXPECT_EQ(g_delivered[0].number, 62);
  EXPECT_EQ(g_delivered[1].text, "a");
  EXPECT_EQ(g_delivered[2].text, "b");
  EXPECT_EQ(g_HttpRequests, running);
  // Only the running context's map remains; both event maps and their contexts are gone.
  EXPECT_EQ(LiveMaps(), 1);  // the running context's own map
  HttpRequests_Process();
  EXPECT_EQ(per_frame_calls, 2);
}

TEST_F(RequestPumpTest, ProgressMapsCarryTheTransfer) {
  static std::vector<std::string> keys;
  keys.clear();
  // Each key/value pair becomes "key=value", with numbers truncated through int.
  g_AsyncEventServices.perform_event = [](int32_t) {
    CDS_Map* map = DsMap_Get(g_AsyncLoad);
    for (const RValue* k = map->FindFirst(); k != nullptr; k = map->FindNext(k)) {
      const RValue& v = map->Find(k)->value;
      keys.push_back(TextOf(*k) + "=" +
                     (RValue_Kind(&v) == KIND_STRING ? TextOf(v) : std::to_string(int(v.real))));
    }
  };
  auto* running = new HTTP_REQ_CONTEXT(
      "http://x/", 0, [](HTTP_REQ_CONTEXT*, void*, int32_t*) { return 62; }, nullptr, nullptr,
      false);
  running->state = REQUEST_RECEIVING;
  running->content_length = 100;
  running->received = 40;
  HttpRequests_Process();
  // Sorted because the map's iteration order is not what is being checked.
  std::sort(keys.begin(), keys.end());
  const std::string id = "id=" + std::to_string(running->id);
  // A transfer still receiving reports status 1 alongside its 40 of 100 bytes.
  EXPECT_EQ(keys, (std::vector<std::string>{"contentLength=100", id, "sizeDownloaded=40",
                                            "status=1", "url=http://x/"}));
}

// The buffer a map names is the handler's during the event and gone after
// it; an event left undelivered at shutdown frees its buffer too.
TEST_F(RequestPumpTest, AnEventWithABufferFreesItAfterTheEvent) {
  // Static so the captureless handler can test whether the handed buffer is still alive while it
  // runs.
  static int32_t g_buffer;
  static bool g_held;
  g_buffer = Buffer_Create(16, 1, 1);
  g_held = false;
  const int32_t buffer = g_buffer;
  // No event names this buffer, so it shows the clean-up frees only the event's own buffer.
  const int32_t kept = Buffer_Create(16, 1, 1);
  Async_CreateEventWithMapAndBuffer(DsMap_CreateWithPairs(1, "text", 0.0, "recorded"), buffer,
                                    73);
  g_AsyncEventServices.perform_event = [](int32_t number) {
    Record(number);
    g_held = Buffer_Get(g_buffer) != nullptr;
  };
  EXPECT_NE(Buffer_Get(buffer), nullptr) << "kept until the event ran";
  HttpRequests_Process();
  ASSERT_EQ(g_delivered.size(), 1u);
  EXPECT_EQ(g_delivered[0].number, 73);
  EXPECT_EQ(g_delivered[0].text, "recorded");
  EXPECT_TRUE(g_held);
  EXPECT_EQ(Buffer_Get(buffer), nullptr);
  EXPECT_NE(Buffer_Get(kept), nullptr);

  // An event left undelivered is freed by shutdown with its buffer, leaving only kept in use.
  const int32_t waiting = Buffer_Create(16, 1, 1);
  Async_CreateEventWithMapAndBuffer(DsMap_Create(), waiting, 73);
  HttpRequests_FreeAll();
  EXPECT_EQ(Buffer_Get(waiting), nullptr);
  EXPECT_EQ(Buffer_CountInUse(), 1);
}

// The handler deletes the event's buffer, as buffer_delete does, and makes
// a new one, which takes the same slot: the clean-up after the event frees
// only the buffer it was handed, and a holder of the new one keeps it.
TEST_F(RequestPumpTest, AnEventFreesOnlyTheBufferItWasHanded) {
  // The handler frees the handed buffer and creates one of size 24; the new one takes the same
  // slot, so the pump's clean-up must not free whatever now sits at that index.
  static int32_t g_handed, g_made;
  static IBuffer* g_made_buffer;
  g_handed = Buffer_Create(16, 1, 1);
  g_made = -1;
  g_made_buffer = nullptr;
  Async_CreateEventWithMapAndBuffer(DsMap_Create(), g_handed, 73);
  g_AsyncEventServices.perform_event = [](int32_t number) {
    Record(number);
    Buffer_Free(g_handed);
    g_made = Buffer_Create(24, 1, 1);
    g_made_buffer = Buffer_Get(g_made);
  };
  HttpRequests_Process();
  ASSERT_EQ(g_delivered.size(), 1u);
  ASSERT_EQ(g_made, g_handed) << "the slot was taken again";
  ASSERT_NE(g_made_buffer, nullptr);
  // Size 24 tells the new buffer apart from the 16-byte one it replaced.
  EXPECT_EQ(g_made_buffer->size, 24);
  EXPECT_EQ(Buffer_Get(g_made), g_made_buffer);
  // Freed here so the second part starts with no buffer in use.
  Buffer_Free(g_made);

  // A buffer deleted during its event and not replaced leaves the slot empty.
  g_handed = Buffer_Create(16, 1, 1);
  Async_CreateEventWithMapAndBuffer(DsMap_Create(), g_handed, 73);
  // The handler only frees: the slot ends up empty and the in-use count reaches 0 without the pump
  // freeing anything further.
  g_AsyncEventServices.perform_event = [](int32_t) { Buffer_Free(g_handed); };
  HttpRequests_Process();
  EXPECT_EQ(Buffer_Get(g_handed), nullptr);
  EXPECT_EQ(Buffer_CountInUse(), 0);
}

// Requests and events share one counter: a, b and the event get consecutive ids; the list reads b,
// a, event because requests go to the head and events to the tail.
TEST_F(RequestPumpTest, IdsComeFromOneCounter) {
  auto* a = new HTTP_REQ_CONTEXT("http://a/", 0, nullptr, nullptr, nullptr, false);
  auto* b = new HTTP_REQ_CONTEXT("http://b/", 0, nullptr, nullptr, nullptr, false);
  HTTP_REQ_CONTEXT* event = Async_CreateEventWithMap(DsMap_Create(), 72);
  EXPECT_EQ(b->id, a->id + 1);
  EXPECT_EQ(event->id, b->id + 1);
  EXPECT_EQ(b->next, a);  // requests go to the head, events to the end
  EXPECT_EQ(a->next, event);
  LoadSave_DeleteHttpRequest(a);
  EXPECT_EQ(b->next, event);
  LoadSave_DeleteHttpRequest(b);
  EXPECT_EQ(g_HttpRequests, event);
  LoadSave_DeleteHttpRequest(a);  // no longer listed: nothing happens
  EXPECT_EQ(g_HttpRequests, event);
}

// Shutdown frees both waiting events and their four maps without ever calling the handler.
TEST_F(RequestPumpTest, ShutdownFreesWaitingContextsWithTheirMaps) {
  Post("never", 75);
  Post("delivered", 75);
  EXPECT_EQ(LiveMaps(), 4);
  HttpRequests_FreeAll();
  EXPECT_EQ(g_HttpRequests, nullptr);
  EXPECT_EQ(LiveMaps(), 0);
  EXPECT_TRUE(g_delivered.empty());
}

// Four threads post 50 kind-70 events each while this thread keeps pumping; the last pass after
// joining must add nothing, so exactly 200 deliveries prove none was lost or repeated.
TEST_F(RequestPumpTest, ThreadsPostWhileThePassRuns) {
  constexpr int32_t kThreads = 4;
  constexpr int32_t kEach = 50;
  std::atomic<int32_t> started{0};
  std::vector<std::thread> posters;
  for (int32_t t = 0; t < kThreads; ++t) {
    posters.emplace_back([t, &started] {
      ++started;
      for (int32_t i = 0; i < kEach; ++i) {
        std::string text = std::to_string(t) + ":" + std::to_string(i);
        Async_CreateEventWithMap(DsMap_CreateWithPairs(1, "text", 0.0, text.c_str()), 70);
      }
    });
  }
  while (g_delivered.size() < size_t(kThreads * kEach)) HttpRequests_Process();
  for (std::thread& poster : posters) poster.join();
  HttpRequests_Process();
  ASSERT_EQ(g_delivered.size(), size_t(kThreads * kEach));
  // Each thread's events arrive in the order it posted them.
  std::vector<int32_t> next(kThreads, 0);
  for (const Delivered& d : g_delivered) {
    // Each text is "thread:index"; next[t] expects 0, 1, 2… within each thread even though threads
    // interleave.
    int32_t t = std::stoi(d.text.substr(0, d.text.find(':')));
    int32_t i = std::stoi(d.text.substr(d.text.find(':') + 1));
    EXPECT_EQ(i, next[t]++) << d.text;
  }
  EXPECT_EQ(LiveMaps(), 0);
}

}  // namespace
