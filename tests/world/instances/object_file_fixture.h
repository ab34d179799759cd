// The object fixture of the instance world's tests: a data file whose OBJT
// chunk holds A, B (parent A), B1 and B2 (parent B), B3 (parent B2), a hole,
// C (parent A) and R, with event handlers that are rows of a test link
// record. Each row logs its call (with the current-event values) and may
// run a hook the test sets.
#pragma once

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "runner/core/foundation/error_report.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_event.h"
#include "tests/data/data_test_support.h"
#include "tests/support/instance_test_support.h"

namespace object_file {

// Object indices.
constexpr int32_t kA = 0, kB = 1, kB1 = 2, kB2 = 3, kB3 = 4, kHole = 5, kC = 6, kR = 7;
constexpr int32_t kSlots = 8;

// Code rows, each the handler of one event.
enum Row : int32_t {
  kACreate,
  kAStep,
  kACollidesB,
  kBStep,
  kBPreCreate,
  kACollidesB2,
  kADraw77,
  kAAlarm11,
  kBEndStep,
  kB2BeginStepFirst,
  kB2BeginStepLater,
  kB2CollidesA,
  kAAlarm13,
  kADraw78,
  kARoomStart,
  kACleanUp,
  kRUser0,
  kRowCount
};

struct Call {
  int32_t row;
  CInstance* self;
  CInstance* other;
  int32_t event_object;
  int32_t event_type;
  int32_t event_number;

  bool operator==(const Call&) const = default;
};

inline std::vector<Call> g_calls;
inline void (*g_hooks[kRowCount])(CInstance* self, CInstance* other) = {};

template <int32_t N>
RValue& RowFunction(CInstance* self, CInstance* other, RValue& result, int32_t, RValue**) {
  const CurrentEventContext& c = g_CurrentEventContext;
  g_calls.push_back({N, self, other, c.object_index, c.event_type, c.event_number});
  if (g_hooks[N] != nullptr) g_hooks[N](self, other);
  return result;
}

template <int32_t... N>
constexpr std::array<CompiledCodeRow, sizeof...(N)> MakeRows(std::integer_sequence<int32_t, N...>) {
  return {CompiledCodeRow{"vsl_Object_event", RowFunction<N>, nullptr}...};
}

inline const std::array<CompiledCodeRow, kRowCount> kRows =
    MakeRows(std::make_integer_sequence<int32_t, kRowCount>());

inline VSLVariableRecord* g_no_variables[] = {nullptr};
inline VSLFunctionRecord* g_no_functions[] = {nullptr};

inline void Link(VSLLinkRecord* record) {
  record->code_count = kRowCount;
  record->variables = g_no_variables;
  record->functions = g_no_functions;
  record->rows = kRows.data();
}

inline datafile::Object Named(const char* name, int32_t parent = -1) {
  datafile::Object o;
  o.name = name;
  o.parent = parent;
  return o;
}

inline void On(datafile::Object* o, int32_t type, int32_t number, Row row) {
  o->events[type].push_back({number, row});
}

inline std::vector<std::optional<datafile::Object>> Objects() {
  datafile::Object a = Named("obj_A");
  a.sprite = int32_t(0x80000004u);  // bit 31 alone is not part of the index
  a.solid = true;
  a.depth = -5;
  a.mask = 7;
  a.physics = true;
  a.sensor = true;
  a.shape = 2;
  a.density = 0.75f;
  a.restitution = 0.25f;
  a.group = 3;
  a.linear_damping = 0.5f;
  a.angular_damping = 0.625f;
  a.friction = 0.875f;
  a.awake = false;
  a.kinematic = true;
  a.points = {{1, 2}, {3, 4}};
  On(&a, 0, 0, kACreate);
  On(&a, 3, 0, kAStep);
  On(&a, 4, kB, kACollidesB);
  On(&a, 4, kB2, kACollidesB2);
  On(&a, 8, 77, kADraw77);
  On(&a, 8, 78, kADraw78);
  On(&a, 2, 11, kAAlarm11);
  On(&a, 2, 13, kAAlarm13);
  On(&a, 7, 4, kARoomStart);
  On(&a, 12, 0, kACleanUp);
  datafile::Object b = Named("obj_B", kA);
  b.persistent = true;
  b.visible = false;
  On(&b, 3, 0, kBStep);
  On(&b, 14, 0, kBPreCreate);
  On(&b, 3, 2, kBEndStep);
  datafile::Object b2 = Named("obj_B2", kB);
  On(&b2, 3, 1, kB2BeginStepFirst);
  On(&b2, 3, 1, kB2BeginStepLater);
  On(&b2, 4, kA, kB2CollidesA);
  datafile::Object r = Named("obj_R");
  On(&r, 7, 10, kRUser0);
  return {a, b, Named("obj_B1", kB), b2, Named("obj_B3", kB2), std::nullopt, Named("obj_C", kA), r};
}

inline std::vector<uint8_t> Image(uint8_t version,
                                  const std::vector<std::optional<datafile::Object>>& objects,
                                  uint64_t feature_mask = ~uint64_t(0)) {
  datafile::DataFileWriter w;
  datafile::Header header;
  header.format_version = version;
  header.feature_mask = feature_mask;
  w.Gen8(header);
  w.Strg();
  w.Objt(objects);
  // Four zero bytes end the image: a place that holds a record's first word
  // and nothing after it.
  w.Chunk("DAFL").U32(0);
  return w.Finish();
}

// Loads the fixture (both passes) in compiled mode with the rows above.
class ObjectFileTest : public data_test::LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    g_calls.clear();
    for (auto& hook : g_hooks) hook = nullptr;
    LinkRecord_SetLinkFunction(Link);
    LinkRecord_Load();
  }
  void TearDown() override {
    test_support::FreeInstancesAndRoom();
    g_InstancePrototype = nullptr;
    LinkRecord_SetLinkFunction(nullptr);
    LoaderTest::TearDown();
  }

  // Frees what a load made; the next load finds compiled mode again.
  void Unload() {
    test_support::FreeInstancesAndRoom();
    FreeGameData();
    LinkRecord_Load();
  }

  bool Load(uint8_t version = 17) {
    image = Image(version, Objects());
    return BothPasses();
  }

  static CObjectClass* Object(int32_t index) { return Object_FindByIndex(index); }
  // The code row a handler runs, or -1.
  static int32_t RowOf(const ObjectEvent* handler) {
    if (handler == nullptr || handler->code == nullptr) return -1;
    return handler->code->index;
  }
  static int32_t RowOf(int32_t object, int32_t type, int32_t number) {
    return RowOf(Object(object)->FindEvent(type, number));
  }
};

}  // namespace object_file
