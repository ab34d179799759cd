// The default text of a native-class object reads the class's native
// properties (kept on the shared prototype) on the object itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/foundation/gc.h"
#include "runner/foundation/gc_container.h"
#include "runner/structs/native_class.h"
#include "runner/foundation/code_variable.h"
#include "runner/foundation/variable_builtin.h"
#include "runner/structs/js_function.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;

// A native class whose getter reads a field of its own C++ object, as the
// sequence and curve classes do.
class Gauge : public KKObjectBase {
 public:
  explicit Gauge(double level) : KKObjectBase(0, KIND_UNSET), level(level) {
    EnterObjectList();
    object_kind = OBJECT_KIND_NINESLICE;
  }
  double level;
};

std::vector<KKObjectBase*> g_readers;

// Casts whatever self names to Gauge, so it may only be reached through a Gauge; each call records
// that object, then returns its level as a real.
RValue& GetLevel(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  KKObjectBase* object = JS_SelfObject(self);
  g_readers.push_back(object);
  RValue_SetReal(&result, static_cast<Gauge*>(object)->level);
  return result;
}

// One getter row with no setter; the count 1 given to InitNativeClass is this array's length.
const NativeClassProperty kGaugeProperties[] = {{"level", GetLevel, nullptr}};

class ReviewNativeClassTextTest : public CurrentFormatTest<CollectedTest> {
 protected:
  void SetUp() override {
    CurrentFormatTest::SetUp();
    Code_Variable_Init(0, 0);
    // Each test gets a fresh object container; SetUp also empties g_readers so reads are counted
    // from zero.
    g_pObjectContainer = new GCObjectContainer();
    g_readers.clear();
  }
  // Builtin variables and the collector are shut down before the base teardown resets the runtime
  // and collects.
  void TearDown() override {
    Variable_BuiltIn_Clear();
    GC_Shutdown();
    ClearRememberedSets();
    CurrentFormatTest::TearDown();
  }
};

// Copies the built text out before releasing the RValue that holds it.
std::string TextOfObject(KKObjectBase* object) {
  RValue text = Undefined();
  NativeClass_ToString(&text, object);
  std::string result = TextOf(text);
  RValue_Free(&text);
  return result;
}

TEST_F(ReviewNativeClassTextTest, NativePropertiesAreReadOnTheObjectWhoseTextIsBuilt) {
  // Both objects are set up through this one prototype slot.
  KKObjectBase* prototype = nullptr;
  auto* a = new Gauge(2.5);
  auto* b = new Gauge(7);
  a->InitNativeClass(&prototype, "Gauge", "GaugePrototype", kGaugeProperties, 1);
  b->InitNativeClass(&prototype, "Gauge", "GaugePrototype", kGaugeProperties, 1);

  std::string text_a = TextOfObject(a);
  // Level 2.5 appears as "2.50"; one build calls the getter once, with the object itself as self
  // rather than the prototype.
  EXPECT_NE(text_a.find("level : 2.50"), std::string::npos) << text_a;
  ASSERT_EQ(g_readers.size(), 1u);
  EXPECT_EQ(g_readers[0], a);

  std::string text_b = TextOfObject(b);
  EXPECT_NE(text_b.find("level : 7"), std::string::npos) << text_b;
  ASSERT_EQ(g_readers.size(), 2u);
  EXPECT_EQ(g_readers[1], b);
}

}  // namespace
