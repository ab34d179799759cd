/*
 * Tests how variables are read, written and deleted across several paths: on one object by id, on
 * numeric targets such as object indices, instance ids and special target constants, through value
 * references, on the global object and scope chain, and when globals and their marks are saved and
 * loaded. Put, PutArray and Read write and inspect slots directly, so each test exercises only the
 * path under check. The fixtures from variable_test_support register a five-row builtin table and
 * a fresh global object before each test. SavedGlobalsTest sets the global count to 3 before the
 * marks are initialised.
 */
#include "runner/core/foundation/code_variable.h"
#include "runner/core/script/variable_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/property.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"
#include "runner/world/instances/variable_targets.h"
#include "tests/support/test_buffer.h"
#include "variable_test_support.h"

namespace {

using namespace variable_test;

// Replaces member id with a real, setting flags as given (0 unless a test needs property flags).
void Put(KKObjectBase* object, int32_t id, double x, uint32_t flags = 0) {
  RValue* slot = object->GetOrCreateSlot(id);
  // Frees the old value first, so a member that held an array or string is released before it is
  // overwritten.
  RValue_Free(slot);
  RValue_SetReal(slot, x);
  slot->flags = flags;
}

// A member holding a new array of the given numbers.
void PutArray(KKObjectBase* object, int32_t id, std::vector<double> items) {
  // Builds the array so that items land at indices 0..n-1; its length is items.size(), as in the
  // "[3]" of the out-of-range message for {1, 2, 3}.
  RValue* slot = object->GetOrCreateSlot(id);
  RValue_Free(slot);
  slot->arr = Array_New();
  slot->kind = KIND_ARRAY;
  slot->flags = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    RValue item = Real(items[i]);
    Array_SetElement(slot, &item, nullptr, int32_t(i));
  }
}

// Returns -12345 when the read fails; no test stores that value, so it tells failure apart from
// any real result.
double Read(KKObjectBase* object, int32_t id) {
  RValue out;
  // Both trailing flags are false, so the read never creates a member or an array.
  if (!Variable_GetValueDirect(object, id, WHOLE_VALUE_INDEX, &out, false, false)) {
    return -12345;
  }
  double x = Number(out);
  // The read hands back a value that must be freed once it has been turned into a number.
  RValue_Free(&out);
  return x;
}

using VariableAccessTest = VariableTest;

// --- On an object ------------------------------------------------------------------

TEST_F(VariableAccessTest, InstanceRowsCallTheGetterOnInstancesOnly) {
  CInstance* a = NewInstance(100001, 0, 10, 20);
  Put(a, kRowX, 99);  // an own member keyed like the row does not hide the getter
  // The x row calls GetX, which reads the instance's own x of 10, so the member stored under the
  // same id (99) is ignored.
  EXPECT_EQ(Read(a, kRowX), 10);
  EXPECT_EQ(Read(a, kRowY), 20);

  // A struct has no instance getter, so instance rows on it resolve only through members.
  KKObjectBase* s = NewStruct();
  EXPECT_EQ(Read(s, kRowX), -12345) << "a struct without such a member fails";
  s->AddRealMember("x", 3, 0);
  EXPECT_EQ(Read(s, kRowX), 3) << "a struct reads its member named like the row";
}

TEST_F(VariableAccessTest, InstanceRowsOnStructsFollowOwnThenPrototypeByIdThenName) {
  const int32_t x_name = Id("x");
  struct Case {
    const char* what;
    bool own_id, own_name, proto_id, proto_name;
    double expected;
  };
  // Each case removes the source with the highest priority, so the expected value shows which
  // source won: own id 1, own name 2, prototype id 3, prototype name 4.
  const Case cases[] = {
      {"own id first", true, true, true, true, 1},
      {"own name next", false, true, true, true, 2},
      {"prototype id next", false, false, true, true, 3},
      {"prototype name last", false, false, false, true, 4},
  };
  for (const Case& c : cases) {
    // A fresh struct and prototype per case keep members from earlier cases out of the lookup.
    KKObjectBase* s = NewStruct();
    KKObjectBase* p = NewStruct();
    s->SetPrototype(p);
    if (c.own_id) Put(s, kRowX, 1);
    if (c.own_name) Put(s, x_name, 2);
    if (c.proto_id) Put(p, kRowX, 3);
    if (c.proto_name) Put(p, x_name, 4);
    EXPECT_EQ(Read(s, kRowX), c.expected) << c.what;
  }
}

// Covers the id spaces: rows before g_FirstGlobalBuiltinVariable belong to instances, later rows
// act on any object, 9999 has no row, and ids of 10000 and up or below 0 are member keys.
TEST_F(VariableAccessTest, TheNumberSpacesOfIds) {
  CInstance* a = NewInstance(100001, 0);
  KKObjectBase* s = NewStruct();
  // Game-level rows call their getter on any object.
  g_score = 42;
  EXPECT_EQ(Read(s, kRowScore), 42);
  EXPECT_EQ(Read(a, kRowScore), 42);
  // A builtin id without row fails on reads and is reported on writes.
  EXPECT_EQ(Read(s, 9999), -12345);
  RValue five = Real(5);
  EXPECT_EQ(RaisedMessage([&] { Variable_SetValueDirect(s, 9999, WHOLE_VALUE_INDEX, &five); }),
            "unable to set built in variable <unknown built-in variable>\n");
  // From 10000 up, and every negative id, are member keys.
  for (int32_t id : {10000, 100003, -1, -100}) {
    for (KKObjectBase* o : {static_cast<KKObjectBase*>(a), s}) {
      EXPECT_EQ(Read(o, id), -12345) << id;
      // Writing a member id creates its slot, as the FindSlot check below confirms.
      EXPECT_TRUE(Variable_SetValueDirect(o, id, WHOLE_VALUE_INDEX, &five)) << id;
      ASSERT_NE(o->FindSlot(id), nullptr) << id;
      EXPECT_EQ(Read(o, id), 5) << id;
    }
  }
  // Shows that member writes never go through the x row's setter on the instance.
  EXPECT_EQ(a->x, 0) << "no member write reached the instance's x";
}

TEST_F(VariableAccessTest, MembersComeFromTheObjectThenItsPrototype) {
  const int32_t v = Id("speedy");
  KKObjectBase* s = NewStruct();
  KKObjectBase* p = NewStruct();
  s->SetPrototype(p);
  Put(p, v, 8);
  EXPECT_EQ(Read(s, v), 8);
  // An own member then shadows the prototype's, which still holds 8.
  Put(s, v, 9);
  EXPECT_EQ(Read(s, v), 9);
}

TEST_F(VariableAccessTest, CreatingReadMakesAnArrayMemberAndGrowsIt) {
  const int32_t v = Id("list");
  KKObjectBase* s = NewStruct();
  RValue out;
  // A creating read at index 3 makes an array of length 4 (index + 1) and returns a KIND_PTR to
  // the element.
  ASSERT_TRUE(Variable_GetValueDirect(s, v, 3, &out, true, true));
  EXPECT_EQ(RValue_Kind(&out), uint32_t(KIND_PTR)) << "the item to write through";
  const RValue* member = s->FindSlot(v);
  ASSERT_NE(member, nullptr);
  ASSERT_EQ(RValue_Kind(member), uint32_t(KIND_ARRAY));
  EXPECT_EQ(member->arr->length, 4);
  // The read sets g_CurrentAccessObject temporarily and must reset it to null afterwards.
  EXPECT_EQ(g_CurrentAccessObject, nullptr) << "the access object is restored";
}

TEST_F(VariableAccessTest, WritesOfBuiltinRows) {
  CInstance* a = NewInstance(100001, 0);
  RValue value = Real(12);
  // On an instance the x row calls SetX; the game-level score row calls SetScore.
  EXPECT_TRUE(Variable_SetValueDirect(a, kRowX, WHOLE_VALUE_INDEX, &value));
  EXPECT_EQ(a->x, 12);
  EXPECT_TRUE(Variable_SetValueDirect(a, kRowScore, WHOLE_VALUE_INDEX, &value));
  EXPECT_EQ(g_score, 12);
  // fps was added without a setter, so a write raises a message naming the row.
  EXPECT_EQ(RaisedMessage([&] { Variable_SetValueDirect(a, kRowFps, WHOLE_VALUE_INDEX, &value); }),
            "unable to set built in variable fps\n");
  EXPECT_TRUE(ReportsError([&] {
    // The same write also returns false.
    EXPECT_FALSE(Variable_SetValueDirect(a, kRowFps, WHOLE_VALUE_INDEX, &value));
  }));

  // An instance row on a struct is a member: its own by id, by name, else new.
  KKObjectBase* s = NewStruct();
  // With no own member, the write makes a new slot keyed by the row id.
  EXPECT_TRUE(Variable_SetValueDirect(s, kRowX, WHOLE_VALUE_INDEX, &value));
  EXPECT_EQ(Number(*s->FindSlot(kRowX)), 12);
  KKObjectBase* named = NewStruct();
  named->AddRealMember("x", 1, 0);
  // A struct with a member named "x" takes the write there, and no slot keyed by the row id is
  // created.
  Variable_SetValueDirect(named, kRowX, WHOLE_VALUE_INDEX, &value);
  EXPECT_EQ(Number(*named->FindSlot(Id("x"))), 12);
  EXPECT_EQ(named->FindSlot(kRowX), nullptr);
}

TEST_F(VariableAccessTest, WritesNeverChangeAPrototypesDataMember) {
  KKObjectBase* p = NewStruct();
  p->AddRealMember("x", 1, 0);
  const int32_t v = Id("shared");
  Put(p, v, 1);
  KKObjectBase* s = NewStruct();
  s->SetPrototype(p);
  RValue value = Real(2);
  // Both writes make own members on s; the prototype's data members keep 1.
  Variable_SetValueDirect(s, kRowX, WHOLE_VALUE_INDEX, &value);
  Variable_SetValueDirect(s, v, WHOLE_VALUE_INDEX, &value);
  EXPECT_EQ(Number(*p->FindSlot(Id("x"))), 1);
  EXPECT_EQ(Number(*p->FindSlot(v)), 1);
  EXPECT_EQ(Read(s, kRowX), 2);
  EXPECT_EQ(Read(s, v), 2);
}

RValue g_property_written;
// Matches the setter shape that Property_Create takes; records the first argument and returns
// result unchanged.
RValue& RecordingSetter(CInstance*, CInstance*, RValue& result, int32_t argc, RValue** args) {
  if (argc > 0) g_property_written = *args[0];
  return result;
}

TEST_F(VariableAccessTest, APrototypesPropertyAccessorTakesTheWrite) {
  const int32_t v = Id("prop");
  KKObjectBase* p = NewStruct();
  RValue* slot = p->GetOrCreateSlot(v);
  // A property object whose setter is RecordingSetter, stored as a plain object-kind slot on the
  // prototype.
  slot->obj = Property_Create(nullptr, nullptr, RecordingSetter);
  slot->kind = KIND_OBJECT;
  KKObjectBase* s = NewStruct();
  s->SetPrototype(p);
  RValue_SetUndefined(&g_property_written);
  RValue value = Real(31);
  // The write finds the prototype's property and calls its setter instead of adding a member to s.
  EXPECT_TRUE(Variable_SetValueDirect(s, v, WHOLE_VALUE_INDEX, &value));
  EXPECT_EQ(Number(g_property_written), 31);
  EXPECT_EQ(s->FindSlot(v), nullptr);
}

// --- Numeric targets ---------------------------------------------------------------

class VariableTargetTest : public VariableTest {
 protected:
  // Object 4 is a child of 3; Object_LinkParents runs after all three are added so that the parent
  // link resolves.
  void SetUp() override {
    VariableTest::SetUp();
    AddObject(3, "obj_parent", -1);
    AddObject(4, "obj_child", 3);
    AddObject(5, "obj_five", -1);
    Object_LinkParents();
    v = Id("hp");
  }

  // Returns -1 on failure; the stored values are all positive.
  double FromTarget(int32_t target) {
    RValue out;
    if (!Variable_GetFromTarget(target, v, WHOLE_VALUE_INDEX, &out, false, false)) return -1;
    return Number(out);
  }

  int32_t v = 0;
};

TEST_F(VariableTargetTest, QuietReadsTakeTheFirstActiveInstance) {
  CInstance* dead = NewInstance(100001, 3);
  CInstance* parked = NewInstance(100002, 3);
  CInstance* live = NewInstance(100003, 3);
  dead->instance_flags |= INSTANCE_FLAG_DELETED;
  parked->instance_flags |= INSTANCE_FLAG_DEACTIVATED;
  Put(dead, v, 1);
  Put(parked, v, 2);
  Put(live, v, 3);

  // With no current room, TARGET_ALL fails and sets no_instance to 1; a later success clears it to
  // 0.
  EXPECT_EQ(FromTarget(TARGET_ALL), -1) << "no room";
  EXPECT_EQ(g_ArrayIndexError.no_instance, 1);
  MakeRoom({dead, parked, live});
  // TARGET_ALL skips the deleted and the deactivated instance and takes the live one.
  EXPECT_EQ(FromTarget(TARGET_ALL), 3);
  EXPECT_EQ(g_ArrayIndexError.no_instance, 0);
  EXPECT_EQ(FromTarget(3), 3);
  EXPECT_EQ(FromTarget(100003), 3);
  EXPECT_EQ(FromTarget(100002), -1) << "deactivated";
  // A direct id still reaches an instance flagged deleted, yet not one that is deactivated.
  EXPECT_EQ(FromTarget(100001), 1) << "an id reaches an instance marked for destruction";
  // Self and other have no current instance, object 5 has no instances and 123456 is no id; each
  // fails and sets no_instance.
  for (int32_t t : {TARGET_SELF, TARGET_OTHER, TARGET_NOONE, TARGET_GLOBAL, 5, 123456}) {
    EXPECT_EQ(FromTarget(t), -1) << t;
    EXPECT_EQ(g_ArrayIndexError.no_instance, 1) << t;
  }
}

TEST_F(VariableTargetTest, QuietReadsFallBackOnPendingInstancesOfDescendants) {
  CInstance* child = NewInstance(100001, 4);
  Put(child, v, 7);
  // The child belongs to object 4, so object 3's own list does not hold it.
  EXPECT_EQ(FromTarget(3), -1) << "the parent's own list is empty";
  DeferredInstanceList_Append(&g_DeferredInstanceLists.activation_changes, child);
  // Once the child is on the activation_changes list, a parent target reaches it.
  EXPECT_EQ(FromTarget(3), 7);
}

TEST_F(VariableTargetTest, CheckedReadsReportWhatFailed) {
  CInstance* a = NewInstance(100001, 3);
  PutArray(a, v, {1, 2, 3});
  RValue out;
  auto read = [&](int32_t target, int32_t index) {
    return RaisedMessage([&] {
      Variable_GetFromTargetChecked(target, v, index, &out, false, false);
      // Frees out after each read so that repeated reads don't leak.
      RValue_Free(&out);
    });
  };
  EXPECT_EQ(read(5, WHOLE_VALUE_INDEX),
            "Unable to find any instance for object index '5' name 'obj_five'");
  // An unknown object index prints '<undefined>' as its name.
  EXPECT_EQ(read(77, WHOLE_VALUE_INDEX),
            "Unable to find any instance for object index '77' name '<undefined>'");
  // Index 10 on a length-3 array: the message carries the instance id, the variable id twice and
  // the index.
  EXPECT_EQ(read(100001, 10), "Variable Index [10] out of range [3] - 100001." +
                                  std::to_string(v) + "(" + std::to_string(v) + ",10)");
  const int32_t missing = Id("missing");
  EXPECT_EQ(RaisedMessage([&] {
              Variable_GetFromTargetChecked(100001, missing, 0, &out, false, false);
            }),
            "Variable Get 100001 (" + std::to_string(missing) + ", 0)");
  EXPECT_EQ(RaisedMessage([&] {
              // With no current self, the message shows -1 as the target.
              Variable_GetFromTargetChecked(TARGET_SELF, v, 0, &out, false, false);
            }),
            "Variable Get -1 (" + std::to_string(v) + ", 0)");

  // A valid index raises nothing, so the message is empty.
  EXPECT_EQ(read(100001, 1), "");
  EXPECT_TRUE(Variable_GetFromTargetChecked(3, v, 2, &out, false, false));
  EXPECT_EQ(Number(out), 3);
  // TARGET_NOONE succeeds and gives undefined instead of failing.
  EXPECT_TRUE(Variable_GetFromTargetChecked(TARGET_NOONE, v, 0, &out, false, false));
  EXPECT_EQ(RValue_Kind(&out), uint32_t(KIND_UNDEFINED));
}

TEST_F(VariableTargetTest, CheckedReadOfAllTakesTheLastInstanceThatHasIt) {
  CInstance* a = NewInstance(100001, 3);
  CInstance* b = NewInstance(100002, 5);
  CInstance* c = NewInstance(100003, 5);
  Put(a, v, 1);
  Put(b, v, 2);
  MakeRoom({a, b, c});
  RValue out;
  ASSERT_TRUE(Variable_GetFromTargetChecked(TARGET_ALL, v, WHOLE_VALUE_INDEX, &out, false,
                                            false));
  // The checked read of all takes the last instance holding the member (b, since c lacks it),
  // whereas the quiet read takes the first active instance.
  EXPECT_EQ(Number(out), 2);
  // A builtin row is only a member here.
  EXPECT_TRUE(ReportsError([&] {
    // Here the x row is looked up as a member, and no instance has one.
    Variable_GetFromTargetChecked(TARGET_ALL, kRowX, WHOLE_VALUE_INDEX, &out, false, false);
  }));
}

TEST_F(VariableTargetTest, CheckedCreatingReadMakesTheMember) {
  CInstance* a = NewInstance(100001, 3);
  RValue out;
  // A creating read at index 1 gives the instance an array of length 2.
  ASSERT_TRUE(Variable_GetFromTargetChecked(100001, v, 1, &out, true, true));
  ASSERT_NE(a->FindSlot(v), nullptr);
  EXPECT_EQ(a->FindSlot(v)->arr->length, 2);
}

TEST_F(VariableTargetTest, WritesReachEveryInstanceTheTargetNames) {
  CInstance* a = NewInstance(100001, 3);
  CInstance* child = NewInstance(100002, 4);
  CInstance* parked = NewInstance(100003, 3);
  parked->instance_flags |= INSTANCE_FLAG_DEACTIVATED;
  MakeRoom({a, child, parked});
  RValue value = Real(9);

  // Object 3 writes only its own list: a gets the value, the child and the deactivated instance
  // don't.
  EXPECT_TRUE(Variable_SetOnTarget(3, v, WHOLE_VALUE_INDEX, &value));
  EXPECT_EQ(Read(a, v), 9);
  EXPECT_EQ(child->FindSlot(v), nullptr) << "only the object's own list";
  EXPECT_EQ(parked->FindSlot(v), nullptr);

  // Putting the child on the pending list lets the next write reach it.
  DeferredInstanceList_AppendObjectChange(child);
  value = Real(10);
  Variable_SetOnTarget(3, v, WHOLE_VALUE_INDEX, &value);
  EXPECT_EQ(Read(child, v), 10) << "pending instances of descendants too";

  value = Real(11);
  // TARGET_ALL with the x row calls SetX on the active room instances; the deactivated one keeps x
  // 0.
  EXPECT_TRUE(Variable_SetOnTarget(TARGET_ALL, kRowX, WHOLE_VALUE_INDEX, &value));
  EXPECT_EQ(a->x, 11);
  EXPECT_EQ(child->x, 11);
  EXPECT_EQ(parked->x, 0);
  // Writing by the id of a deactivated instance returns true but stores nothing.
  EXPECT_TRUE(Variable_SetOnTarget(100003, v, WHOLE_VALUE_INDEX, &value));
  EXPECT_EQ(parked->FindSlot(v), nullptr) << "a deactivated instance is skipped";

  // With no current self, the write returns false.
  EXPECT_FALSE(Variable_SetOnTarget(TARGET_SELF, v, WHOLE_VALUE_INDEX, &value));
}

TEST_F(VariableTargetTest, WritesReportATargetWithoutInstances) {
  RValue value = Real(1);
  auto write = [&](int32_t target) {
    return RaisedMessage([&] { Variable_SetOnTarget(target, v, WHOLE_VALUE_INDEX, &value); });
  };
  // TARGET_ALL is printed as its number, -3, without a name part.
  EXPECT_EQ(write(TARGET_ALL), "Unable to find any instance for object index '-3'");
  EXPECT_EQ(write(123456), "Unable to find any instance for object index '123456'");
  EXPECT_EQ(write(5), "Unable to find any instance for object index '5' name 'obj_five'");
  // An unknown index prints '(null)' here, unlike the '<undefined>' of the checked read.
  EXPECT_EQ(write(77), "Unable to find any instance for object index '77' name '(null)'");
  // A deactivated instance still counts as found.
  NewInstance(100001, 5)->instance_flags |= INSTANCE_FLAG_DEACTIVATED;
  // A deactivated instance of object 5 is enough to stop the report.
  EXPECT_EQ(write(5), "");
}

TEST_F(VariableTargetTest, QuietWritesStoreMembersAndNeverReport) {
  CInstance* a = NewInstance(100001, 3);
  CInstance* child = NewInstance(100002, 4);
  MakeRoom({a, child});
  RValue value = Real(4);
  // Quiet writes store the x row as a member on each instance, so SetX never runs.
  EXPECT_TRUE(Variable_SetOnTargetQuiet(TARGET_ALL, kRowX, WHOLE_VALUE_INDEX, &value));
  EXPECT_EQ(a->x, 0) << "builtin rows are plain members here";
  EXPECT_EQ(Number(*a->FindSlot(kRowX)), 4);
  EXPECT_EQ(Number(*child->FindSlot(kRowX)), 4);

  DeferredInstanceList_AppendObjectChange(child);
  // Unlike Variable_SetOnTarget, the quiet path takes from the pending list only instances of
  // exactly the object named, so a parent target misses the child.
  EXPECT_TRUE(Variable_SetOnTargetQuiet(3, v, WHOLE_VALUE_INDEX, &value));
  EXPECT_EQ(child->FindSlot(v), nullptr) << "the pending list matches the exact object";
  EXPECT_TRUE(Variable_SetOnTargetQuiet(4, v, WHOLE_VALUE_INDEX, &value));
  EXPECT_EQ(Read(child, v), 4);

  // Special targets return false; an unknown id and an object without instances return true with
  // no report.
  for (int32_t t : {TARGET_SELF, TARGET_OTHER, TARGET_NOONE, TARGET_GLOBAL}) {
    EXPECT_FALSE(Variable_SetOnTargetQuiet(t, v, WHOLE_VALUE_INDEX, &value)) << t;
  }
  EXPECT_TRUE(Variable_SetOnTargetQuiet(999999, v, WHOLE_VALUE_INDEX, &value));
  EXPECT_TRUE(Variable_SetOnTargetQuiet(5, v, WHOLE_VALUE_INDEX, &value));
}

TEST_F(VariableTargetTest, ValueTargets) {
  CInstance* a = NewInstance(100001, 3);
  KKObjectBase* s = NewStruct();
  RValue value = Real(6);
  RValue struct_ref = ObjectValue(s);
  RValue id_ref = Real(100001);
  // A struct reference writes to that struct; a number is taken as an instance id.
  EXPECT_TRUE(Variable_SetValueOfRef(&struct_ref, v, WHOLE_VALUE_INDEX, &value));
  EXPECT_TRUE(Variable_SetValueOfRef(&id_ref, v, WHOLE_VALUE_INDEX, &value));
  EXPECT_EQ(Read(s, v), 6);
  EXPECT_EQ(Read(a, v), 6);

  RValue out;
  EXPECT_TRUE(Variable_GetValueOfRef(&id_ref, v, WHOLE_VALUE_INDEX, &out, false, false));
  EXPECT_EQ(Number(out), 6);
  const int32_t missing = Id("missing");
  std::string message = RaisedMessage(
      [&] { Variable_GetValueOfRef(&struct_ref, missing, WHOLE_VALUE_INDEX, &out, false, false); });
  // Only the prefix is checked; the object's description follows it.
  EXPECT_EQ(message.rfind("Unable to get variable missing from object ", 0), 0u) << message;
  RValue five = Real(5);
  // A plain number 5 is taken as object index 5, which has no instances.
  EXPECT_EQ(RaisedMessage([&] {
              Variable_GetValueOfRef(&five, v, WHOLE_VALUE_INDEX, &out, false, false);
            }),
            "Unable to find any instance for object index '5' name 'obj_five'");
  PutArray(s, v, {1});
  RValue instance_ref = ObjectValue(a);
  PutArray(a, v, {1});
  // A struct reference prints -1 where an instance reference prints its id, 100001.
  EXPECT_EQ(RaisedMessage([&] { Variable_GetValueOfRef(&struct_ref, v, 4, &out, false, false); }),
            "Variable Index [4] out of range [1] - -1." + std::to_string(v) + "(" +
                std::to_string(v) + ",4)");
  EXPECT_EQ(RaisedMessage([&] { Variable_GetValueOfRef(&instance_ref, v, 4, &out, false, false); }),
            "Variable Index [4] out of range [1] - 100001." + std::to_string(v) + "(" +
                std::to_string(v) + ",4)");
}

TEST_F(VariableTargetTest, TargetNames) {
  NewInstance(100001, 3);
  NewInstance(100002, 88);  // no class has that index
  KKObjectBase* script = NewStruct();
  KKObjectBase* literal = NewStruct();
  KKObjectBase* plain = NewStruct();
  // "vsl_Script_Point" gives "Point", the literal-style name gives "struct" and "Object" stays as
  // it is.
  script->class_name = "vsl_Script_Point";
  literal->class_name = "vsl_Script____struct___1_make";
  plain->class_name = "Object";
  RValue method = Undefined();
  // Makes method a new script reference, which is named "function".
  RValue_SetNewScriptRef(&method);
  struct Case {
    CInstance* self;
    int32_t target;
    const char* name;
  };
  const Case cases[] = {
      {nullptr, 100001, "obj_parent"},
      {nullptr, 3, "obj_parent"},
      {JS_AsSelf(script), TARGET_SELF, "Point"},
      {JS_AsSelf(literal), TARGET_SELF, "struct"},
      {JS_AsSelf(plain), TARGET_SELF, "Object"},
      {JS_AsSelf(method.obj), TARGET_SELF, "function"},
      {JS_AsSelf(JS_NewFunctionAccessor(nullptr, nullptr)), TARGET_SELF, "accessor"},
  };
  for (const Case& c : cases) {
    // no_instance is cleared before each call so that each check sees only its own case.
    g_ArrayIndexError.no_instance = 0;
    EXPECT_STREQ(Variable_GetTargetName(c.self, nullptr, c.target), c.name) << c.name;
    EXPECT_EQ(g_ArrayIndexError.no_instance, 0) << c.name;
  }
  // An instance of unknown class 88, object 5 without instances, noone and global all give
  // "<unknown_object>" and set no_instance.
  for (int32_t t : {100002, 5, TARGET_NOONE, TARGET_GLOBAL}) {
    g_ArrayIndexError.no_instance = 0;
    EXPECT_STREQ(Variable_GetTargetName(nullptr, nullptr, t), "<unknown_object>") << t;
    EXPECT_EQ(g_ArrayIndexError.no_instance, 1) << t;
  }
}

// --- Global object and scope chain --------------------------------------------------

void F_Noop(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

TEST_F(VariableAccessTest, GlobalWritesGiveNewMembersOrdinaryFlags) {
  const int32_t v = Id("lives_left");
  RValue value = Real(3);
  Variable_SetGlobal(v, WHOLE_VALUE_INDEX, &value);
  // A new global gets JS_PROPERTY_DEFAULT; overwriting an existing global keeps the flags it
  // already has.
  EXPECT_EQ(global->FindSlot(v)->flags, uint32_t(JS_PROPERTY_DEFAULT));
  global->FindSlot(v)->flags = JS_PROPERTY_ENUMERABLE;
  value = Real(4);
  Variable_SetGlobal(v, WHOLE_VALUE_INDEX, &value);
  EXPECT_EQ(global->FindSlot(v)->flags, uint32_t(JS_PROPERTY_ENUMERABLE));
  RValue out;
  ASSERT_TRUE(Variable_GetGlobal(v, WHOLE_VALUE_INDEX, &out, false, false));
  EXPECT_EQ(Number(out), 4);
  // A creating read replaces a non-array with an array.
  ASSERT_TRUE(Variable_GetGlobal(v, 2, &out, true, true));
  EXPECT_EQ(global->FindSlot(v)->arr->length, 3);
}

TEST_F(VariableAccessTest, AnUnsetGlobalNamedLikeABuiltinReadsAsItsMethod) {
  // Registers F_Noop under the name "make_noise", so an unset global of that name reads as a
  // script reference to it.
  Code_Function_Register("make_noise", F_Noop, 0, true);
  RValue out;
  ASSERT_TRUE(Variable_GetGlobal(Id("make_noise"), WHOLE_VALUE_INDEX, &out, false, false));
  ASSERT_EQ(RValue_Kind(&out), uint32_t(KIND_OBJECT));
  ASSERT_EQ(out.obj->object_kind, OBJECT_KIND_SCRIPTREF);
  EXPECT_EQ(static_cast<CScriptRef*>(out.obj)->builtin_function, reinterpret_cast<void*>(F_Noop));
  // An unknown name fails and leaves out unset.
  EXPECT_FALSE(Variable_GetGlobal(Id("not_a_builtin"), WHOLE_VALUE_INDEX, &out, false, false));
  EXPECT_EQ(RValue_Kind(&out), uint32_t(KIND_UNSET));
  // The scope-chain lookup falls back to the same builtin reference.
  ASSERT_TRUE(Variable_GetInScopes(Id("make_noise"), WHOLE_VALUE_INDEX, &out));
  EXPECT_EQ(out.obj->object_kind, OBJECT_KIND_SCRIPTREF);
}

void F_GetterSeven(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, 7);
}
RValue g_accessor_written;
void F_Setter(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc > 0) g_accessor_written = args[0];
}

TEST_F(VariableAccessTest, TheScopeChainFindsTheFirstSetMember) {
  KKObjectBase* outer = NewStruct(2);
  KKObjectBase* slotless = NewStruct();
  // The chain runs global, then slotless (no slots), then outer (2 slots).
  global->scope_link = slotless;
  slotless->scope_link = outer;
  const int32_t v = Id("depth_name");
  Put(outer, v, 5, JS_PROPERTY_DEFAULT);
  RValue out;
  ASSERT_TRUE(Variable_GetInScopes(v, WHOLE_VALUE_INDEX, &out));
  EXPECT_EQ(Number(out), 5);
  EXPECT_EQ(slotless->member_map, nullptr) << "objects without slots take no part";
  // The search leaves an unset member on the global object.
  ASSERT_NE(global->FindSlot(v), nullptr) << "the search leaves unset members behind";
  EXPECT_EQ(RValue_Kind(global->FindSlot(v)), uint32_t(KIND_UNSET));

  RValue value = Real(6);
  // The write reaches the member that was found on outer and keeps its flags.
  Variable_SetInScopes(v, WHOLE_VALUE_INDEX, &value);
  EXPECT_EQ(Number(*outer->FindSlot(v)), 6);
  EXPECT_EQ(outer->FindSlot(v)->flags, uint32_t(JS_PROPERTY_DEFAULT));
  const int32_t fresh = Id("fresh_name");
  // When no scope has the name, the write goes to the head of the chain, the global object, with
  // default flags.
  Variable_SetInScopes(fresh, WHOLE_VALUE_INDEX, &value);
  EXPECT_EQ(Number(*global->FindSlot(fresh)), 6) << "nothing found: the chain head";
  EXPECT_EQ(global->FindSlot(fresh)->flags, uint32_t(JS_PROPERTY_DEFAULT));

  outer->FindSlot(v)->flags = JS_PROPERTY_ENUMERABLE;
  // A member that is only enumerable can't be deleted; a configurable one becomes unset and then
  // reads as missing.
  EXPECT_FALSE(Variable_DeleteInScopes(v, WHOLE_VALUE_INDEX)) << "not configurable";
  outer->FindSlot(v)->flags = JS_PROPERTY_CONFIGURABLE;
  EXPECT_TRUE(Variable_DeleteInScopes(v, WHOLE_VALUE_INDEX));
  EXPECT_EQ(RValue_Kind(outer->FindSlot(v)), uint32_t(KIND_UNSET));
  EXPECT_FALSE(Variable_GetInScopes(v, WHOLE_VALUE_INDEX, &out));
  // Deleting a name that no scope has returns true.
  EXPECT_TRUE(Variable_DeleteInScopes(Id("nowhere"), WHOLE_VALUE_INDEX));
}

TEST_F(VariableAccessTest, TheScopeChainGoesThroughAccessorPairs) {
  const int32_t v = Id("computed");
  RValue* slot = global->GetOrCreateSlot(v);
  // An accessor pair on the global object: reads call F_GetterSeven and writes call F_Setter.
  slot->obj = JS_NewFunctionAccessor(F_GetterSeven, F_Setter);
  slot->kind = KIND_OBJECT;
  RValue out;
  ASSERT_TRUE(Variable_GetInScopes(v, WHOLE_VALUE_INDEX, &out));
  EXPECT_EQ(Number(out), 7);
  RValue value = Real(8);
  RValue_SetUndefined(&g_accessor_written);
  Variable_SetInScopes(v, WHOLE_VALUE_INDEX, &value);
  EXPECT_EQ(Number(g_accessor_written), 8);
  // The write goes through the setter and leaves the accessor in the slot.
  EXPECT_TRUE(JS_IsAccessor(global->FindSlot(v))) << "the pair stays";
}

// --- Saved globals -----------------------------------------------------------------

class SavedGlobalsTest : public VariableTest {
 protected:
  void SetUp() override {
    VariableTest::SetUp();
    // The count is set before Variable_InitGlobalMarks runs.
    g_GlobalVariableCount = 3;
    Variable_InitGlobalMarks();
  }
  // A buffer holding the count, n numbers and then the given marks.
  static void WriteHeader(TestBuffer* b, int32_t count, int32_t n) {
    // Each number is written as a kind tag and then the double i, so global 100000 + i reads back
    // as i.
    b->Put(count);
    for (int32_t i = 0; i < n; ++i) {
      b->Put(int32_t(KIND_NUMBER));
      b->Put(double(i));
    }
  }
};

TEST_F(SavedGlobalsTest, RoundTrip) {
  Put(global, 100000, 1.5);
  RValue* text = global->GetOrCreateSlot(100002);
  RValue_InitString(text, "saved");
  // Mark indices 0 and 9999 correspond to the global ids 100000 and 109999 in
  // Variable_IsGlobalMarked.
  g_GlobalVariableMarks[0] = 1;
  g_GlobalVariableMarks[9999] = 1;
  TestBuffer buffer;
  Variable_WriteGlobals(&buffer);
  buffer.Rewind();
  EXPECT_EQ(global->FindSlot(100001), nullptr) << "writing creates nothing";

  // Values and marks are changed before the read, so only the read can bring back the saved state.
  Put(global, 100000, 0);
  RValue_Free(text);
  Put(global, 100001, 8);
  std::memset(g_GlobalVariableMarks, 0, GLOBAL_VARIABLE_MARK_COUNT);
  g_GlobalVariableMarks[5] = 1;
  Variable_ReadGlobals(&buffer);
  EXPECT_EQ(buffer.position, buffer.size);
  EXPECT_EQ(Number(*global->FindSlot(100000)), 1.5);
  // 100001 was absent when written, so reading it back overwrites the 8 with undefined.
  EXPECT_EQ(RValue_Kind(global->FindSlot(100001)), uint32_t(KIND_UNDEFINED));
  EXPECT_EQ(TextOf(*global->FindSlot(100002)), "saved");
  EXPECT_EQ(Variable_IsGlobalMarked(100000), 1);
  // The read clears mark 5, which was set only after the write.
  EXPECT_EQ(Variable_IsGlobalMarked(100005), 0);
  EXPECT_EQ(Variable_IsGlobalMarked(109999), 1);
}

TEST_F(SavedGlobalsTest, AnotherCountIsReportedAndTheCurrentCountRead) {
  TestBuffer buffer;
  WriteHeader(&buffer, 2, 3);
  buffer.Put(int32_t(0));
  buffer.Rewind();
  // A stored count of 2 against the current 3 raises a message, but three numbers are still read:
  // 100002 becomes 2 and the whole buffer is consumed.
  EXPECT_EQ(RaisedMessage([&] { Variable_ReadGlobals(&buffer); }), "Save game format has changed");
  buffer.position = 0;
  EXPECT_TRUE(ReportsError([&] { Variable_ReadGlobals(&buffer); }));
  EXPECT_EQ(Number(*global->FindSlot(100002)), 2);
  EXPECT_EQ(buffer.position, buffer.size);
}

TEST_F(SavedGlobalsTest, MarksBeyondTheArrayAreReadAndDropped) {
  TestBuffer buffer;
  WriteHeader(&buffer, 3, 3);
  // 500 more marks than the array holds; the surplus is read and thrown away.
  const int32_t stored = GLOBAL_VARIABLE_MARK_COUNT + 500;
  buffer.Put(stored);
  for (int32_t i = 0; i < stored; ++i) buffer.Put(int32_t(i % 2));
  buffer.Put(int32_t(0x5A5A));  // what follows in the stream
  buffer.Rewind();
  Variable_ReadGlobals(&buffer);
  EXPECT_EQ(g_GlobalVariableMarkCount, GLOBAL_VARIABLE_MARK_COUNT);
  EXPECT_EQ(Variable_IsGlobalMarked(100001), 1);
  EXPECT_EQ(Variable_IsGlobalMarked(100000 + GLOBAL_VARIABLE_MARK_COUNT - 1), 1);
  // Exactly the trailing int32 is left unread.
  EXPECT_EQ(buffer.size - buffer.position, int32_t(sizeof(int32_t)));
}

TEST_F(SavedGlobalsTest, ShortMarkListsLeaveTheRestClear) {
  // Zero or negative counts read no marks; 50 and 0x7FFFFFFF read the three that are present (1,
  // 0, 5, with 5 read as marked), and every mark beyond them is cleared even though all were
  // preset to 1.
  for (int32_t claimed : {0, 50, -7, 0x7FFFFFFF}) {
    TestBuffer buffer;
    WriteHeader(&buffer, 3, 3);
    buffer.Put(claimed);
    for (int32_t mark : {1, 0, 5}) buffer.Put(mark);
    buffer.Rewind();
    std::memset(g_GlobalVariableMarks, 1, GLOBAL_VARIABLE_MARK_COUNT);
    Variable_ReadGlobals(&buffer);
    ASSERT_NE(g_GlobalVariableMarks, nullptr) << claimed;
    bool read = claimed > 0;
    EXPECT_EQ(Variable_IsGlobalMarked(100000), read ? 1 : 0) << claimed;
    EXPECT_EQ(Variable_IsGlobalMarked(100002), read ? 1 : 0) << claimed;
    EXPECT_EQ(Variable_IsGlobalMarked(100003), 0) << claimed;
    EXPECT_EQ(Variable_IsGlobalMarked(109999), 0) << claimed;
  }
}

TEST_F(SavedGlobalsTest, ATruncatedBufferEndsTheRead) {
  TestBuffer buffer;
  // Claims three globals but stores only one number; the read stops at the buffer's end, and
  // 100000 holds the stored 0.
  WriteHeader(&buffer, 3, 1);
  buffer.Rewind();
  Variable_ReadGlobals(&buffer);
  EXPECT_EQ(Number(*global->FindSlot(100000)), 0);
  EXPECT_EQ(buffer.position, buffer.size);
}

}  // namespace
