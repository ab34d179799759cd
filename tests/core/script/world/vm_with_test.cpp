/*
 * Tests with blocks two ways: by driving VM_WithBegin, VM_WithNext and VM_WithEnd directly as
 * compiled code would, and by running bytecode through VM_ExecuteCode, where registered native
 * functions record self and other. The fixture has objects 1 (parent), 2 (its child) and 3, with
 * self_ and other_ as instances of object 3, so they never match an object 1 or 2 target. Begin
 * picks the first self, Next advances until it returns false, and End must follow every Begin to
 * restore self and other. The with list's add, drain and clear rules are checked on their own.
 */
#include "runner/core/script/vm_with.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/with_list.h"
#include "runner/core/structs/js_function.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_iterator.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/rooms/room.h"
#include "tests/support/bytecode_builder.h"
#include "tests/support/collected_test.h"
#include "tests/support/instance_test_support.h"

namespace {

using namespace test_support;

using Instances = std::vector<CInstance*>;

// Object 1 with child object 2; object 3 apart. Instances are made by the
// tests; the room holds those a test puts in it.
class WithTest : public CollectedTest {
 protected:
  // Object_LinkParents runs after every AddObject so that object 2 is known as a child of object 1
  // when object 1 targets gather descendants.
  void SetUp() override {
    CollectedTest::SetUp();
    AddObject(1, "obj_parent", -1);
    AddObject(2, "obj_child", 1);
    AddObject(3, "obj_apart", -1);
    Object_LinkParents();
    self_ = NewInstance(100001, 3);
    other_ = NewInstance(100002, 3);
  }
  // Resets the global prototype and error flags so that an error raised or reported in one test
  // does not carry into the next.
  void TearDown() override {
    FreeInstancesAndRoom();
    g_InstancePrototype = nullptr;
    g_ErrorSuppressed = false;
    g_ErrorPending = false;
    CollectedTest::TearDown();
  }

  // Inserting into the instance table is enough for object and id targets to find an instance;
  // only MakeRoom puts instances where TARGET_ALL looks.
  static CInstance* NewInstance(int32_t id, int32_t object_index) {
    auto* instance = new CInstance(0, 0, id, object_index, true);
    InstanceTable_Insert(instance);
    return instance;
  }

  // Adds the instances to the room's active depth list, then makes this room current for
  // TARGET_ALL.
  void MakeRoom(std::initializer_list<CInstance*> instances) {
    for (CInstance* i : instances) InstanceDepthList_Insert(&room_.active, i);
    g_CurrentRoom = &room_;
  }

  // Runs a with block of compiled code over the target; gives the selves
  // the body ran for, having checked other inside and both afterwards.
  Instances RunCompiled(const RValue& target, int32_t* count = nullptr) {
    WithIterator it;
    CInstance* self = self_;
    CInstance* other = other_;
    Instances ran;
    // n is -1 for targets that run nothing by design (noone, global, local), 0 when nothing
    // matched, else the number of selves.
    int32_t n = VM_WithBegin(&it, &self, &other, &target);
    if (count != nullptr) *count = n;
    if (n > 0) {
      // A do-while, because Begin has already set self to the first instance before any Next.
      do {
        ran.push_back(self);
        EXPECT_EQ(other, self_);
      } while (VM_WithNext(&it, &self));
      // Once the list is exhausted, Next must keep returning false.
      EXPECT_FALSE(VM_WithNext(&it, &self));
    }
    // End is called even when n <= 0, since every case expects self and other restored.
    VM_WithEnd(&it, &self, &other);
    EXPECT_EQ(self, self_);
    EXPECT_EQ(other, other_);
    return ran;
  }

  CInstance* self_ = nullptr;
  CInstance* other_ = nullptr;
  // Owned by the fixture and freed with the instances in TearDown.
  CRoom room_;
};

// Insertion order p, q, r comes back reversed; the deactivated instance is skipped and counted
// nowhere.
TEST_F(WithTest, ObjectRunsItsLiveInstancesAndDescendantsFromTheEnd) {
  CInstance* p = NewInstance(100010, 1);
  CInstance* q = NewInstance(100011, 2);
  CInstance* dead = NewInstance(100012, 1);
  CInstance* r = NewInstance(100013, 1);
  dead->instance_flags |= INSTANCE_FLAG_DEACTIVATED;
  int32_t count = 0;
  EXPECT_EQ(RunCompiled(Int32(1), &count), (Instances{r, q, p}));
  EXPECT_EQ(count, 3);
  // A child object's own instances only.
  EXPECT_EQ(RunCompiled(Real(2)), (Instances{q}));
  // The blocks must leave nothing in the shared with list once they end.
  EXPECT_EQ(WithList_Count(), 0);
}

// Compiled code runs every list from its end; only the interpreter's pair
// frame runs two instances in their order.
TEST_F(WithTest, CompiledCodeRunsTwoInstancesFromTheEnd) {
  CInstance* p = NewInstance(100010, 1);
  CInstance* q = NewInstance(100011, 1);
  EXPECT_EQ(RunCompiled(Int32(1)), (Instances{q, p}));
}

TEST_F(WithTest, DeferredInstancesRunOnceAndLast) {
  CInstance* p = NewInstance(100010, 1);
  CInstance* q = NewInstance(100011, 1);
  CInstance* r = NewInstance(100012, 1);
  CInstance* late = NewInstance(100013, 3);
  // Set after the table insert made it an object 3 instance, so object 1 can only reach it through
  // the deferred list.
  late->object_index = 1;  // changed to object 1 during the step
  CInstance* child = NewInstance(100014, 2);
  DeferredInstanceList_AppendObjectChange(p);
  DeferredInstanceList_AppendObjectChange(child);
  DeferredInstanceList_Append(&g_DeferredInstanceLists.activation_changes, late);
  DeferredInstanceList_Append(&g_DeferredInstanceLists.activation_changes, p);
  // Gathered q, r, child, late, p (p met again moves to the end; the child
  // is in the deferred list with another index and not met again).
  EXPECT_EQ(RunCompiled(Int32(1)), (Instances{p, late, child, r, q}));
}

TEST_F(WithTest, AllRunsTheLiveRoomInstancesFromTheEnd) {
  CInstance* a = NewInstance(100010, 1);
  CInstance* b = NewInstance(100011, 3);
  CInstance* gone = NewInstance(100012, 3);
  CInstance* c = NewInstance(100013, 2);
  gone->instance_flags |= INSTANCE_FLAG_DELETED;
  // With no room made current yet, the all target runs nothing; the deleted instance is skipped
  // once the room exists.
  EXPECT_EQ(RunCompiled(Int32(TARGET_ALL)), Instances{});
  MakeRoom({a, b, gone, c});
  EXPECT_EQ(RunCompiled(Int32(TARGET_ALL)), (Instances{c, b, a}));
}

TEST_F(WithTest, SingleTargets) {
  CInstance* live = NewInstance(100010, 1);
  CInstance* off = NewInstance(100011, 1);
  off->instance_flags |= INSTANCE_FLAG_DEACTIVATED;
  // A struct target runs once with JS_AsSelf of the struct as self.
  KKObjectBase* point = NewStruct();
  // Each case gives the value Begin reports and the selves the body should run for; a deactivated
  // id gives 0, while noone, global and local give -1.
  struct Case {
    RValue target;
    int32_t count;
    Instances ran;
  } cases[] = {
      {Int32(TARGET_SELF), 1, {self_}},
      {Int32(WITH_TARGET_SELF_ALIAS), 1, {self_}},
      {Int64(100010), 1, {live}},
      {Bool(true), 1, {live}},  // object 1
      {Int32(100011), 0, {}},
      {Int32(100099), 0, {}},
      {Int32(4), 0, {}},
      {Int32(TARGET_NOONE), -1, {}},
      {Int32(TARGET_GLOBAL), -1, {}},
      {Int32(WITH_TARGET_LOCAL), -1, {}},
      {Int32(-8), 0, {}},
      {ObjectValue(point), 1, {JS_AsSelf(point)}},
      {ObjectValue(nullptr), 0, {}},
  };
  for (const Case& c : cases) {
    // Seeded with a value no case expects, so a count left unwritten would fail.
    int32_t count = 99;
    // The kind is printed so a failing case can be told apart.
    EXPECT_EQ(RunCompiled(c.target, &count), c.ran) << RValue_Kind(&c.target);
    EXPECT_EQ(count, c.count) << RValue_Kind(&c.target) << " " << c.target.i32;
  }
}

// One iteration only: self and other trade places, and End trades them back.
TEST_F(WithTest, OtherSwapsSelfAndOther) {
  WithIterator it;
  CInstance* self = self_;
  CInstance* other = other_;
  RValue target = Int32(TARGET_OTHER);
  ASSERT_EQ(VM_WithBegin(&it, &self, &other, &target), 1);
  EXPECT_EQ(self, other_);
  EXPECT_EQ(other, self_);
  EXPECT_FALSE(VM_WithNext(&it, &self));
  VM_WithEnd(&it, &self, &other);
  EXPECT_EQ(self, self_);
  EXPECT_EQ(other, other_);
}

// Checked twice: first for the raised message, then that Begin still gives 0 when the error is
// reported; End is still called.
TEST_F(WithTest, OtherKindsAreNoWithReference) {
  WithIterator it;
  CInstance* self = self_;
  CInstance* other = other_;
  RValue target = Undefined();
  EXPECT_EQ(RaisedMessage([&] { VM_WithBegin(&it, &self, &other, &target); }),
            "invalid with reference");
  EXPECT_TRUE(ReportsError([&] { EXPECT_EQ(VM_WithBegin(&it, &self, &other, &target), 0); }));
  VM_WithEnd(&it, &self, &other);
}

// Add returns false for a new instance and true for one already listed, which moves it to the end:
// a, b, c then a gives b, c, a.
TEST_F(WithTest, WithListKeepsEachInstanceOnceInTheOrderLastMet) {
  CInstance* a = NewInstance(100010, 1);
  CInstance* b = NewInstance(100011, 1);
  CInstance* c = NewInstance(100012, 1);
  EXPECT_FALSE(WithList_Add(a));
  EXPECT_FALSE(WithList_Add(b));
  EXPECT_FALSE(WithList_Add(c));
  EXPECT_TRUE(WithList_Add(a));
  WithList_Link(b);
  ASSERT_EQ(WithList_Count(), 3);
  // Prefilled with a, so each slot checked below proves Drain wrote it.
  CInstance* array[3] = {a, a, a};
  CInstance* self = nullptr;
  // Drain hands the first listed instance (b) out through self, writes a null and then c and a,
  // returns the end of what it wrote and empties the list.
  EXPECT_EQ(WithList_Drain(array, &self), array + 3);
  EXPECT_EQ(array[0], nullptr);
  EXPECT_EQ(array[1], c);
  EXPECT_EQ(array[2], a);
  EXPECT_EQ(self, b);
  EXPECT_EQ(WithList_Count(), 0);
  // After a drain or a clear, a is new again.
  EXPECT_FALSE(WithList_Add(a));
  WithList_Clear();
  EXPECT_FALSE(WithList_Add(a));
  WithList_Clear();
}

}  // namespace

namespace {

// --- The same blocks in bytecode -------------------------------------------

constexpr uint32_t kPush = 0xC0;
constexpr uint32_t kPushImmediate = 0x84;
constexpr uint32_t kCall = 0xD9;
constexpr uint32_t kPopZ = 0x9E;
constexpr uint32_t kBranch = 0xB6;
constexpr uint32_t kPushEnv = 0xBA;
constexpr uint32_t kPopEnv = 0xBB;
// ORed into the pushenv word's low bits to select the struct form.
constexpr uint32_t kStructForm = 0x800000;

using Pairs = std::vector<std::pair<CInstance*, CInstance*>>;
// Globals, because the native functions are plain function pointers with no context argument.
Pairs g_body;   // (self, other) each time the body ran
Pairs g_after;  // (self, other) after the block
KKObjectBase* g_struct = nullptr;

void InBody(RValue&, CInstance* self, CInstance* other, int32_t, RValue*) {
  g_body.emplace_back(self, other);
}
void AfterBlock(RValue&, CInstance* self, CInstance* other, int32_t, RValue*) {
  g_after.emplace_back(self, other);
}
// Returns the fixture's struct as the call's result, leaving it on the stack for pushenv.
void TheStruct(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetObject(&result, g_struct);
}

class WithBytecodeTest : public WithTest {
 protected:
  void SetUp() override {
    WithTest::SetUp();
    g_body.clear();
    g_after.clear();
    g_struct = NewStruct();
    // Registered by name; Call finds each one's row to encode the call.
    Code_Function_Register("in_body", InBody, 0, true);
    Code_Function_Register("after_block", AfterBlock, 0, true);
    Code_Function_Register("the_struct", TheStruct, 0, true);
  }
  void TearDown() override {
    g_struct = nullptr;
    // Unregisters the natives before the base teardown frees instances.
    Code_Function_Free();
    WithTest::TearDown();
  }

  static void Call(test_support::BytecodeBuilder& b, const char* name) {
    int32_t row = -1;
    ASSERT_TRUE(Code_Function_Find(name, &row)) << name;
    // The call's returned value is popped at once, so the body leaves the stack as it found it.
    b.Word(kCall, VM_TYPE_INT, 0, 0).Int32(row).Word(kPopZ, VM_TYPE_VARIABLE);
  }
  static void PushTarget(test_support::BytecodeBuilder& b, int32_t target) {
    // Targets that fit 16 bits go in the immediate word (1 and -8 do); others, such as 100020,
    // need the full push followed by an int32.
    if (target == int16_t(target)) {
      b.Word(kPushImmediate, VM_TYPE_INT, 0, uint32_t(target));
    } else {
      b.Word(kPush, VM_TYPE_INT).Int32(target);
    }
  }
  // pushenv (its word given, to patch), the body, popenv; gives the offset
  // after the popenv. `body` writes the body.
  template <typename Body>
  static void Block(test_support::BytecodeBuilder& b, uint32_t pushenv_word, Body&& body) {
    const int32_t pushenv = b.Offset();
    // Written first as a placeholder; its branch is patched once the popenv's offset is known.
    b.Int32(int32_t(pushenv_word));
    const int32_t first = b.Offset();
    body();
    const int32_t popenv = b.Offset();
    // Offsets are in bytes and branches in 4-byte words: with pushenv at 8 and a 12-byte call
    // body, first is 12 and popenv 24, so popenv jumps back -3 words to the body and pushenv is
    // patched forward by 4.
    b.Branch(kPopEnv, (first - popenv) / 4);
    b.PatchBranch(pushenv, (popenv - pushenv) / 4);
  }
  // Opcode in the top byte, form in the low bits.
  static uint32_t PushEnv(uint32_t form = 0) { return kPushEnv << 24 | form; }

  // with (target) { in_body() } after_block()
  static test_support::BytecodeBuilder WithProgram(int32_t target) {
    test_support::BytecodeBuilder b;
    PushTarget(b, target);
    Block(b, PushEnv(), [&] { Call(b, "in_body"); });
    Call(b, "after_block");
    return b;
  }

  void Run(const test_support::BytecodeBuilder& program) {
    std::vector<uint8_t> bytes = program.Bytes();
    CCode code(0);
    code.name = "with_test";
    code.bytecode = new VMBuffer(int32_t(bytes.size()), 0, 0, bytes.data());
    RValue result = Unset();
    // Runs with self_ as self and other_ as other, the same pair RunCompiled starts from.
    VM_ExecuteCode(&code, self_, other_, &result, nullptr, 0, nullptr, nullptr);
    RValue_Free(&result);
  }

  // The selves the body ran for, having checked other inside and both after.
  Instances Selves() {
    Instances selves;
    for (auto [self, other] : g_body) {
      selves.push_back(self);
      EXPECT_EQ(other, self_);
    }
    // Exactly one pair: the code after the block ran once, with self and other restored.
    EXPECT_EQ(g_after, (Pairs{{self_, other_}}));
    return selves;
  }
};

TEST_F(WithBytecodeTest, RunsEachTargetsInstancesAndRestoresSelfAndOther) {
  CInstance* p = NewInstance(100010, 1);
  CInstance* q = NewInstance(100011, 2);
  CInstance* r = NewInstance(100012, 1);
  CInstance* lone = NewInstance(100020, 3);
  CInstance* off = NewInstance(100021, 3);
  off->instance_flags |= INSTANCE_FLAG_DEACTIVATED;
  MakeRoom({p, q});
  const struct {
    int32_t target;
    Instances ran;
  } cases[] = {
      {1, {r, q, p}},          // three: from the end
      {2, {q}},                // one
      {TARGET_ALL, {p, q}},    // two: in order
      {TARGET_SELF, {self_}},  // self stays
      {WITH_TARGET_SELF_ALIAS, {self_}},
      {100020, {lone}},
      {100021, {}},  // deactivated
      {100099, {}},  // no such instance
      {4, {}},       // no such object
      {TARGET_NOONE, {}},
      {-8, {}},
  };
  for (const auto& c : cases) {
    // Cleared each pass, because Selves checks that after_block ran exactly once.
    g_body.clear();
    g_after.clear();
    Run(WithProgram(c.target));
    EXPECT_EQ(Selves(), c.ran) << c.target;
  }
  EXPECT_EQ(WithList_Count(), 0);
}

TEST_F(WithBytecodeTest, OtherSwapsSelfAndOtherInsideTheBlock) {
  Run(WithProgram(TARGET_OTHER));
  EXPECT_EQ(g_body, (Pairs{{other_, self_}}));
  EXPECT_EQ(g_after, (Pairs{{self_, other_}}));
}

TEST_F(WithBytecodeTest, StructsRunAsSelfInBothForms) {
  int32_t row = -1;
  ASSERT_TRUE(Code_Function_Find("the_struct", &row));
  for (bool struct_form : {false, true}) {
    g_body.clear();
    g_after.clear();
    // The struct value, then (unless in the struct form) the target below
    // which it lies.
    test_support::BytecodeBuilder program;
    // No pop follows, so the struct stays on the stack for pushenv.
    program.Word(kCall, VM_TYPE_INT, 0, 0).Int32(row);
    // In the plain form the struct lies below this target on the stack; the struct form needs no
    // target.
    if (!struct_form) PushTarget(program, WITH_TARGET_STRUCT);
    Block(program, PushEnv(struct_form ? kStructForm : 0), [&] { Call(program, "in_body"); });
    Call(program, "after_block");
    Run(program);
    EXPECT_EQ(g_body, (Pairs{{JS_AsSelf(g_struct), self_}})) << struct_form;
    EXPECT_EQ(g_after, (Pairs{{self_, other_}}));
  }
}

TEST_F(WithBytecodeTest, NestedBlocksSeeTheEnclosingSelfAsOther) {
  CInstance* p = NewInstance(100010, 1);
  CInstance* q = NewInstance(100011, 1);
  // with (object 1) { with (other) { in_body() } } after_block()
  test_support::BytecodeBuilder b;
  PushTarget(b, 1);
  Block(b, PushEnv(), [&] {
    PushTarget(b, TARGET_OTHER);
    Block(b, PushEnv(), [&] { Call(b, "in_body"); });
  });
  Call(b, "after_block");
  Run(b);
  // Outer self p or q becomes inner other, and the outer other (self_) becomes inner self; the two
  // object 1 instances run in order.
  EXPECT_EQ(g_body, (Pairs{{self_, p}, {self_, q}}));
  EXPECT_EQ(g_after, (Pairs{{self_, other_}}));
}

TEST_F(WithBytecodeTest, BreakingOutRestoresSelfAndOtherForEveryFrameShape) {
  // Object 1: p, q (and its child's instances); object 2: r, s, t.
  CInstance* p = NewInstance(100010, 1);
  NewInstance(100011, 1);
  CInstance* r = NewInstance(100012, 2);
  NewInstance(100013, 2);
  CInstance* t = NewInstance(100014, 2);
  const struct {
    int32_t target;
    CInstance* first;
  } cases[] = {{100012, r}, {TARGET_ALL, p}, {2, t}};
  MakeRoom({p, r});
  for (const auto& c : cases) {
    g_body.clear();
    g_after.clear();
    // with (target) { in_body(); break; } after_block()
    test_support::BytecodeBuilder b;
    PushTarget(b, c.target);
    int32_t leave = 0;
    Block(b, PushEnv(), [&] {
      Call(b, "in_body");
      b.Word(kPopEnv, 0, 0xF);  // the drop form
      // Remembered so the branch can be patched once the block's end is known.
      leave = b.Offset();
      b.Branch(kBranch, 0);
    });
    // Jumps past the whole block to after_block, so the body runs for the first self only.
    b.PatchBranch(leave, (b.Offset() - leave) / 4);
    Call(b, "after_block");
    Run(b);
    EXPECT_EQ(g_body, (Pairs{{c.first, self_}})) << c.target;
    EXPECT_EQ(g_after, (Pairs{{self_, other_}}));
  }
}

// The error stops the program: neither the body nor the code after the block runs.
TEST_F(WithBytecodeTest, GlobalAndLocalAreRefused) {
  for (int32_t target : {TARGET_GLOBAL, WITH_TARGET_LOCAL}) {
    g_body.clear();
    g_after.clear();
    EXPECT_TRUE(ReportsError([&] { Run(WithProgram(target)); }));
    EXPECT_TRUE(g_body.empty());
    EXPECT_TRUE(g_after.empty());
  }
}

}  // namespace
