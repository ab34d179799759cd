// Push and pop instructions: constants and strings, variable reads and
// writes in every scope (through the interpreter and handler by handler),
// array elements, the delete form, "popz", "dup" and the rearranging pop.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runner/base/data_image.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/vm_variable_ref.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "tests/core/script/vm_pushpop_test_support.h"
#include "tests/world/instances/variable_test_support.h"

namespace {

using namespace vm_pushpop_test;
using namespace variable_test;
using test_support::BytecodeBuilder;

// Four locals: the count installed in g_LocalVariableCount for every test and the slot count of
// each locals object made here, so local ids VARIABLE_ID_INSTANCE_BASE + 1 to + 3 name slots 1 to
// 3.
constexpr int32_t kLocalCount = 4;

// Fixture for the handler and interpreter tests. It registers a builtin variable "argument0",
// installs the local count and takes the id of "hp". It saves the string table, which tests
// replace. TearDown puts back each global the tests change.
class PushPopTest : public VariableTest {
 protected:
  void SetUp() override {
    VariableTest::SetUp();
    // Read before the add, so it is the row "argument0" takes. The argument scope names argument n
    // as row argument0_row + n, as the "argument" rows below use.
    argument0_row = g_BuiltinVariableCount;
    Variable_BuiltIn_Add("argument0", nullptr, nullptr, false);
    // Saved so TearDown can restore it after the fixture sets it to kLocalCount.
    saved_local_count = g_LocalVariableCount;
    g_LocalVariableCount = kLocalCount;
    saved_strings = g_StringTable;
    // The member id most tests read and write.
    hp = Id("hp");
    // Arrays written here are nobody's: copy-on-write leaves them in place.
    CurrentArrayOwner = nullptr;
  }
  // Undoes what tests set: their string tables, debugger strings, ignored bad references and
  // pending error or unwinding flags. It must run before the base teardown, so that no later test
  // starts with a pending error.
  void TearDown() override {
    g_StringTable = saved_strings;
    g_DebuggerState = DebuggerState{};
    g_LocalVariableCount = saved_local_count;
    g_VMBadRefsIgnore = false;
    CurrentArrayOwner = nullptr;
    g_ErrorPending = false;
    g_ExceptionUnwinding = false;
    VariableTest::TearDown();
  }

  // Stores the value, which is consumed.
  static void Set(KKObjectBase* object, int32_t id, RValue value) {
    // The copy gives the slot its own reference and the free drops the caller's, so the slot ends
    // up as the value's only holder.
    RValue_Copy(object->GetOrCreateSlot(id), &value);
    RValue_Free(&value);
  }
  // A missing slot gives NaN, which equals no number, so EXPECT_EQ against it always fails.
  static double NumberIn(const RValue* slot) {
    return slot != nullptr ? Number(*slot) : __builtin_nan("");
  }

  int32_t argument0_row = 0;
  int32_t saved_local_count = 0;
  StringTable saved_strings{};
  int32_t hp = 0;
};

// --- Constants and strings -------------------------------------------------------

TEST_F(PushPopTest, ConstantsPushTheirOperandOrImmediate) {
  // One push case: the word, the operand bytes handed to the handler, how many bytes land on the
  // stack, and what they hold.
  struct Row {
    uint32_t word;
    uint64_t operand;
    int32_t size;  // bytes pushed: 4 for float, int and bool
    uint64_t expected;
  };
  // The bit pattern of 2.5, since the double row compares raw bytes.
  double d = 2.5;
  uint64_t d_bits;
  std::memcpy(&d_bits, &d, 8);
  // The float and int operands carry 0xAAAAAAAA in their upper half, so only their low 4 bytes may
  // reach the stack. Immediates sign-extend the low 16 bits: 0xFFFD becomes -3, or 0xFFFFFFFD, and
  // 0x8000 becomes 0xFFFF8000. A NONE push adds nothing.
  const Row rows[] = {
      {Word(kPush, VM_TYPE_DOUBLE), d_bits, 8, d_bits},
      {Word(kPush, VM_TYPE_INT64), 0x123456789ull, 8, 0x123456789ull},
      {Word(kPush, VM_TYPE_FLOAT), 0xAAAAAAAA40200000u, 4, 0x40200000u},
      {Word(kPush, VM_TYPE_INT), 0xAAAAAAAAFFFFFFFEu, 4, 0xFFFFFFFEu},
      {Word(kPush, VM_TYPE_BOOL), 1, 4, 1},
      {Word(kPush, VM_TYPE_IMMEDIATE, 0, 0xFFFD), 0, 4, 0xFFFFFFFDu},  // -3
      {Word(kPushImmediate, 0, 0, 0x8000), 0, 4, 0xFFFF8000u},         // sign-extended
      {Word(kPush, VM_TYPE_NONE), 0, 0, 0},
  };
  for (const Row& row : rows) {
    TestStack stack;
    // The handler is picked by the word's handler index, with index 4 going to DoPushImmediate and
    // any other to DoPush.
    stack.Run(VM_HandlerIndex(row.word) == 4 ? DoPushImmediate : DoPush, row.word, &row.operand);
    ASSERT_EQ(stack.Used(), row.size) << std::hex << row.word;
    uint64_t pushed = 0;
    // The stack grows down, so the pushed bytes begin at sp.
    std::memcpy(&pushed, stack.sp, size_t(row.size));
    EXPECT_EQ(pushed, row.expected) << std::hex << row.word;
  }
}

// A pushed string is a new record that copies the table text. The record has its own text pointer
// and a count of 1. A null table entry pushes a null record, and debug strings come from the
// debugger's table.
TEST_F(PushPopTest, StringsAreNewRecordsOfTheTableEntries) {
  // Entry 1 is null, for the null-record row.
  const char* texts[] = {"hello", nullptr};
  g_StringTable = StringTable{2, texts};
  const char* debugger_texts[] = {"dbg"};
  // A separate table read only by VM_TYPE_DEBUG_STRING pushes.
  g_DebuggerState.strings = debugger_texts;
  g_DebuggerState.string_count = 1;

  struct Row {
    uint32_t type;
    int32_t index;
    const char* expected;  // null: a null record
  };
  for (const Row& row : {Row{VM_TYPE_STRING, 0, "hello"}, Row{VM_TYPE_STRING, 1, nullptr},
                         Row{VM_TYPE_DEBUG_STRING, 0, "dbg"}}) {
    TestStack stack;
    stack.Run(DoPush, Word(kPush, row.type), &row.index);
    // A string item is one 8-byte record pointer.
    ASSERT_EQ(stack.Used(), 8);
    auto* record = stack.At<RefCountedString*>();
    if (row.expected == nullptr) {
      EXPECT_EQ(record, nullptr);
      continue;
    }
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->text, row.expected);
    // The text was copied, not borrowed from the table.
    EXPECT_NE(record->text, row.type == VM_TYPE_STRING ? texts[0] : debugger_texts[0]);
    EXPECT_EQ(record->ref_count, 1);
    // Drops the record's single reference.
    RefCountedString_Release(record);
  }
}

// Index 1 is past a one-entry table, -1 is negative, and debug index 0 has no entry in the
// debugger's table here. Each case must record an error, push nothing and end the code.
TEST_F(PushPopTest, StringIndexOutsideEitherTableIsFatalAndPushesNothing) {
  const char* texts[] = {"a"};
  g_StringTable = StringTable{1, texts};
  for (auto [type, index] : {std::pair{VM_TYPE_STRING, 1}, std::pair{VM_TYPE_STRING, -1},
                             std::pair{VM_TYPE_DEBUG_STRING, 0}}) {
    // Errors raised in this scope are held as pending, which Pending() reports, instead of
    // stopping the run.
    ErrorSuppressScope suppress;
    TestStack stack;
    stack.Run(DoPush, Word(kPush, type), &index);
    EXPECT_TRUE(suppress.Pending());
    EXPECT_EQ(stack.Used(), 0);
    // pc set to the code size means the interpreter runs no further instruction.
    EXPECT_EQ(stack.context.pc, stack.context.code_size);  // the code ends
  }
}

// The operand's size comes from the first type. A constant whose word has
// no operand pushes nothing; a word with bit 30 set and a first type of 8
// or more has no operand to read the variable reference from.
TEST_F(PushPopTest, OperandsTheWordDoesNotHaveAreNotRead) {
  // 0x80 is kPush (0xC0) without 0x40, the bit 30 of the word, so the word carries no operand. No
  // operand bytes are handed over, so a handler that still read one would read none.
  constexpr uint32_t kPushV = 0x80;
  for (uint32_t type : {VM_TYPE_DOUBLE, VM_TYPE_INT, VM_TYPE_STRING, VM_TYPE_DEBUG_STRING}) {
    ErrorSuppressScope suppress;
    TestStack stack;
    stack.Run(DoPush, Word(kPushV, type), nullptr);
    EXPECT_TRUE(suppress.Pending()) << type;
    EXPECT_EQ(stack.Used(), 0) << type;
  }
  for (VMHandler handler : {DoPushBuiltin, DoPushLocal, DoPushGlobal}) {
    ErrorSuppressScope suppress;
    TestStack stack;
    // First type 13, 8 or more, with bit 30 set: the handler pushes a 16-byte value but has no
    // operand to name a variable with.
    stack.Run(handler, Word(kPushBuiltin, 13) | 0x40000000u, nullptr);
    EXPECT_TRUE(suppress.Pending());
    EXPECT_EQ(stack.Used(), 16) << "the value pushed, no variable named";
    RValue pushed = stack.Value();
    // Frees the pushed value so no reference outlives the row.
    RValue_Free(&pushed);
  }
}

// --- Variables through the interpreter ------------------------------------------

// push.d 5; pop.v.d <scope> ref; push.v <scope> ref
BytecodeBuilder WriteThenRead(int32_t scope, const Ref& ref, double value = 5) {
  // Writes `value` through the scope and reference, then reads it back. The value read is what
  // TestCode::Run returns, so a row passes only if the write and the read reach the same place.
  BytecodeBuilder b;
  b.Word(kPush, VM_TYPE_DOUBLE).Double(value);
  b.Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_DOUBLE, uint32_t(scope)).Int32(int32_t(ref.Bits()));
  b.Word(kPush, VM_TYPE_VARIABLE, 0, uint32_t(scope)).Int32(int32_t(ref.Bits()));
  return b;
}

// For each scope, the value read back must equal the value written, and must sit in the slot the
// row names, such as a local slot, an argument, a member of self, other, global, the closure or
// the static object.
TEST_F(PushPopTest, EveryScopeWritesWhereItReads) {
  // Object 3, with a name and parent -1, so that scope 3 has an instance to reach.
  AddObject(3, "obj_three", -1);
  CInstance* self = NewInstance(100001, 0);
  CInstance* other = NewInstance(100002, 0);
  CInstance* of_three = NewInstance(100003, 3);
  KKObjectBase* locals = VM_CreateLocals(kLocalCount);
  // The closure already holds hp and is linked from the locals, so the closure scope finds hp
  // there.
  KKObjectBase* closure = NewStruct();
  Set(closure, hp, Real(1));
  locals->scope_link = closure;
  // Only "marked" is flagged in the global marks: the builtin scope stores it in global, while the
  // unmarked hp goes to self.
  Variable_InitGlobalMarks();
  const int32_t marked = Id("marked");
  g_GlobalVariableMarks[marked - VARIABLE_ID_INSTANCE_BASE] = 1;
  // Local id base + 2 is slot 2 of the locals.
  const int32_t local = VARIABLE_ID_INSTANCE_BASE + 2;
  // Two arguments, so argument 1 exists for the argument rows.
  RValue args[2] = {Real(0), Real(0)};

  struct Row {
    const char* what;
    int32_t scope;
    Ref ref;
    // Finds the slot the write should have reached, after the run, since TestCode owns the static
    // object.
    std::function<const RValue*(TestCode&)> stored;
  };
  const Row rows[] = {
      {"self", VM_SCOPE_SELF, Ref{hp}, [&](TestCode&) { return self->FindSlot(hp); }},
      {"other", VM_SCOPE_OTHER, Ref{hp}, [&](TestCode&) { return other->FindSlot(hp); }},
      {"global", VM_SCOPE_GLOBAL, Ref{hp}, [&](TestCode&) { return global->FindSlot(hp); }},
      {"builtin, unmarked", VM_SCOPE_BUILTIN, Ref{hp},
       [&](TestCode&) { return self->FindSlot(hp); }},
      {"builtin, marked", VM_SCOPE_BUILTIN, Ref{marked},
       [&](TestCode&) { return global->FindSlot(marked); }},
      {"local", VM_SCOPE_LOCAL, Ref{local}, [&](TestCode&) { return &locals->slots[2]; }},
      {"local or self", VM_SCOPE_LOCAL_OR_SELF, Ref{hp},
       [&](TestCode&) { return self->FindSlot(hp); }},
      {"instance id", 3, Ref{hp, false, false, false, true},
       [&](TestCode&) { return of_three->FindSlot(hp); }},
      {"object index", 3, Ref{hp}, [&](TestCode&) { return of_three->FindSlot(hp); }},
      {"scope chain", VM_SCOPE_CHAIN, Ref{hp}, [&](TestCode&) { return global->FindSlot(hp); }},
      {"closure", VM_SCOPE_CLOSURE, Ref{hp}, [&](TestCode&) { return closure->FindSlot(hp); }},
      {"argument by depth", VM_SCOPE_ARGUMENT_DEPTH, Ref{1}, [&](TestCode&) { return &args[1]; }},
      {"argument", VM_SCOPE_ARGUMENT, Ref{argument0_row + 1}, [&](TestCode&) { return &args[1]; }},
      {"static", VM_SCOPE_STATIC, Ref{hp},
       [&](TestCode& code) { return code.Code()->GetStaticObject()->FindSlot(hp); }},
  };
  // Each row writes a new value (11, 12, and so on), so a row cannot pass on what an earlier row
  // left.
  double value = 10;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ++value;
    // A fresh code per row, and so a fresh static object.
    TestCode code(WriteThenRead(row.scope, row.ref, value));
    RValue result = code.Run(self, other, locals, 2, args);
    EXPECT_EQ(Number(result), value);
    EXPECT_EQ(NumberIn(row.stored(code)), value);
    EXPECT_FALSE(g_ErrorPending);
  }
}

TEST_F(PushPopTest, ArrayElementsByIndexAndTheWholeValue) {
  CInstance* self = NewInstance(100001, 0);
  // The element index is popped from the stack, not taken from the reference.
  const Ref element{hp, /*index_on_stack=*/true};
  BytecodeBuilder b;
  // hp[2] = 7, then read hp[2] and hp as a whole.
  b.Word(kPush, VM_TYPE_DOUBLE).Double(7);
  // The index goes above the value, so the pop takes the index first and the value under it.
  b.Word(kPushImmediate, 0, 0, 2);
  b.Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_DOUBLE, uint16_t(VM_SCOPE_SELF))
      .Int32(int32_t(element.Bits()));
  b.Word(kPushImmediate, 0, 0, 2);
  b.Word(kPush, VM_TYPE_VARIABLE, 0, uint16_t(VM_SCOPE_SELF)).Int32(int32_t(element.Bits()));
  TestCode code(b);
  EXPECT_EQ(Number(code.Run(self)), 7);

  // A second variable, written and read whole, still works beside the array.
  RValue whole = TestCode(WriteThenRead(VM_SCOPE_SELF, Ref{Id("other_var")})).Run(self);
  EXPECT_EQ(Number(whole), 5);
  BytecodeBuilder read_whole;
  read_whole.Word(kPush, VM_TYPE_VARIABLE, 0, uint16_t(VM_SCOPE_SELF))
      .Int32(int32_t(Ref{hp}.Bits()));
  // Writing index 2 turned hp into an array of 3 elements, 0 to 2, which a whole read returns.
  RValue array = TestCode(read_whole).Run(self);
  ASSERT_EQ(RValue_Kind(&array), uint32_t(KIND_ARRAY));
  EXPECT_EQ(array.arr->length, 3);
  // The read returned a counted copy of the array.
  RValue_Free(&array);
}

TEST_F(PushPopTest, ReadFailuresEndTheCode) {
  CInstance* self = NewInstance(100001, 0);
  Set(self, hp, Real(1));
  const int32_t unknown = Id("never_set");
  struct Row {
    const char* what;
    int32_t scope;
    Ref ref;
    bool push_index;
  };
  // Each row must leave an error pending and stop before the 99 is pushed. Scope 7 names an object
  // with no instances, index 3 is past the arguments Run passes, and -17 lies below the lowest
  // scope these rows call valid.
  const Row rows[] = {
      {"unset member, object runtime off", VM_SCOPE_SELF, Ref{unknown}, false},
      {"index beyond a non-array", VM_SCOPE_SELF, Ref{hp, true}, true},
      {"noone", VM_SCOPE_NOONE, Ref{hp}, false},
      {"object without instances", 7, Ref{hp}, false},
      {"argument beyond the count", VM_SCOPE_ARGUMENT, Ref{argument0_row + 3}, false},
      {"below -16", -17, Ref{hp}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    BytecodeBuilder b;
    // Only the indexed row pushes an index, 0, which cannot be applied because hp holds the number
    // 1.
    if (row.push_index) b.Word(kPushImmediate, 0, 0, 0);
    b.Word(kPush, VM_TYPE_VARIABLE, 0, uint16_t(row.scope)).Int32(int32_t(row.ref.Bits()));
    b.Word(kPush, VM_TYPE_DOUBLE).Double(99);  // not reached
    ErrorSuppressScope suppress;
    RValue result = TestCode(b).Run(self);
    EXPECT_TRUE(suppress.Pending());
    // The result differs from 99 only if the code ended at the failing read.
    EXPECT_NE(Number(result), 99);
    RValue_Free(&result);
  }
}

// A deactivated and b active, both in the room. Reading through "all" skips a and returns b's 2,
// even with a as self. Writes through all, noone and none are refused and leave b's hp at 2.
TEST_F(PushPopTest, ReadingAllTakesTheFirstActiveInstanceButWritingAllIsRefused) {
  CInstance* a = NewInstance(100001, 0);
  CInstance* b = NewInstance(100002, 0);
  a->instance_flags |= INSTANCE_FLAG_DEACTIVATED;
  Set(a, hp, Real(1));
  Set(b, hp, Real(2));
  MakeRoom({a, b});
  BytecodeBuilder read;
  read.Word(kPush, VM_TYPE_VARIABLE, 0, uint16_t(VM_SCOPE_ALL)).Int32(int32_t(Ref{hp}.Bits()));
  EXPECT_EQ(Number(TestCode(read).Run(a)), 2);

  for (int32_t scope : {VM_SCOPE_ALL, VM_SCOPE_NOONE, VM_SCOPE_NONE}) {
    ErrorSuppressScope suppress;
    TestCode(WriteThenRead(scope, Ref{hp})).Run(a);
    EXPECT_TRUE(suppress.Pending()) << scope;
    EXPECT_EQ(Number(*b->FindSlot(hp)), 2);
  }
}

// --- Locals, globals and builtins by id --------------------------------------------

TEST_F(PushPopTest, PushLocalAndGlobalCopyTheVariable) {
  // As the loader makes it: with a slot array, its variables in its members.
  global = KKObjectBase_AllocPooled(4, KIND_UNSET, OBJECT_KIND_STRUCT, true);
  // The pooled object with a slot array becomes both the global object and the global scope that
  // DoPushGlobal reads.
  g_JSGlobalObject = global;
  g_JSGlobalScope = global;
  KKObjectBase* locals = VM_CreateLocals(kLocalCount);
  // One string held three ways: by `text`, by local slot 1 and by global hp.
  RValue text = String("shared");
  RValue_Copy(&locals->slots[1], &text);
  RValue_Copy(global->GetOrCreateSlot(hp), &text);
  for (auto [handler, opcode, id] :
       {std::tuple{&DoPushLocal, kPushLocal, VARIABLE_ID_INSTANCE_BASE + 1},
        std::tuple{&DoPushGlobal, kPushGlobal, hp}}) {
    TestStack stack;
    stack.context.locals = locals;
    // Each push raises the count by one: the item is a counted copy, and the variable keeps its
    // value.
    int32_t before = text.str->ref_count;
    stack.Run(handler, Word(opcode, VM_TYPE_VARIABLE), Ref{id});
    RValue pushed = stack.Value();
    EXPECT_EQ(TextOf(pushed), "shared");
    EXPECT_EQ(text.str->ref_count, before + 1);
    RValue_Free(&pushed);
  }
  RValue_Free(&text);

  for (auto [handler, opcode] :
       {std::pair{&DoPushLocal, kPushLocal}, std::pair{&DoPushGlobal, kPushGlobal}}) {
    ErrorSuppressScope suppress;
    TestStack stack;
    stack.context.locals = locals;
    // Slot 3 was never set: an error is left pending, yet a 16-byte value is still pushed.
    stack.Run(handler, Word(opcode, VM_TYPE_VARIABLE), Ref{VARIABLE_ID_INSTANCE_BASE + 3});
    EXPECT_TRUE(suppress.Pending());
    EXPECT_EQ(stack.Used(), 16);
  }
}

TEST_F(PushPopTest, PushBuiltinCallsTheRowGetterOrStopsOutsideTheTable) {
  // The value the getter of row kRowScore reports.
  g_score = 42;
  TestStack stack;
  stack.Run(DoPushBuiltin, Word(kPushBuiltin, VM_TYPE_VARIABLE), Ref{kRowScore});
  EXPECT_EQ(Number(stack.Value()), 42);

  ErrorSuppressScope suppress;
  TestStack outside;
  // The row equal to the count is the first one past the table. It leaves an error pending and
  // pushes the number 0.
  outside.Run(DoPushBuiltin, Word(kPushBuiltin, VM_TYPE_VARIABLE), Ref{g_BuiltinVariableCount});
  EXPECT_TRUE(suppress.Pending());
  EXPECT_EQ(Number(outside.Value()), 0);
}

// --- Scope values on the stack --------------------------------------------------

TEST_F(PushPopTest, StackValueScopeResolvesStructsAndInstanceNumbers) {
  // The stack-value scope pops its scope from the stack. A struct resolves to itself, and a real
  // or int32 100001 resolves to the instance with that id.
  CInstance* instance = NewInstance(100001, 0);
  KKObjectBase* object = NewStruct();
  Set(instance, hp, Real(3));
  Set(object, hp, Real(4));
  const uint32_t read = Word(kPush, VM_TYPE_VARIABLE, 0, uint16_t(VM_SCOPE_STACK_VALUE));
  for (auto [scope_value, expected] :
       {std::pair{ObjectValue(object), 4.0}, std::pair{Real(100001), 3.0},
        std::pair{Int32(100001), 3.0}}) {
    TestStack stack;
    stack.PushValue(scope_value);
    stack.Run(DoPush, read, Ref{hp});
    // The scope value was consumed and the read value pushed: one 16-byte item remains.
    EXPECT_EQ(stack.Used(), 16);
    EXPECT_EQ(Number(stack.Value()), expected);
  }
  // Written through the same scope.
  TestStack stack;
  // The value lies under the scope, and the pop consumes both.
  stack.PushDouble(9);
  stack.PushValue(ObjectValue(object));
  stack.Run(DoPop, Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_DOUBLE, uint16_t(VM_SCOPE_STACK_VALUE)),
            Ref{hp});
  EXPECT_EQ(stack.Used(), 0);
  EXPECT_EQ(Number(*object->FindSlot(hp)), 9);
}

// "<name>: <message>" of the error object an operation throws; "" when
// it throws none.
template <typename F>
std::string Thrown(F&& operation) {
  // Catches the script exception, reads "name" and "message" from its error object and frees the
  // thrown value, which the catch now holds.
  try {
    operation();
  } catch (KKVSLException& e) {
    std::string text = "<no error object>";
    if (RValue_Kind(&e.value) == KIND_OBJECT && e.value.obj != nullptr) {
      text = TextOf(*e.value.obj->FindMemberByName("name")) + ": " +
             TextOf(*e.value.obj->FindMemberByName("message"));
    }
    RValue_Free(&e.value);
    return text;
  }
  return "";
}

TEST_F(PushPopTest, StackValueScopeOfUndefinedRaisesUnlessBadReferencesAreIgnored) {
  // With the object runtime on, an undefined scope throws a TypeError and an unset one a
  // ReferenceError. Both errors name <unknown_object>, hp's id and -2147483648 as the index.
  g_GameHeaderFlags.object_runtime = true;
  const uint32_t read = Word(kPush, VM_TYPE_VARIABLE, 0, uint16_t(VM_SCOPE_STACK_VALUE));
  const std::string message =
      "Variable <unknown_object>.hp(" + std::to_string(hp) + ", -2147483648) cannot be resolved.";
  for (auto [scope_value, error] :
       {std::pair{Undefined(), "TypeError"}, std::pair{Unset(), "ReferenceError"}}) {
    const RValue value = scope_value;
    EXPECT_EQ(Thrown([&] {
                TestStack stack;
                stack.PushValue(value);
                stack.Run(DoPush, read, Ref{hp});
              }),
              error + (": " + message));
  }

  // Ignoring bad references turns the read into undefined and skips the write. The write still
  // consumes its value and its scope, so the stack is empty afterwards.
  g_VMBadRefsIgnore = true;
  TestStack stack;
  stack.PushValue(Undefined());
  stack.Run(DoPush, read, Ref{hp});
  RValue read_value = stack.Value();
  EXPECT_EQ(RValue_Kind(&read_value), uint32_t(KIND_UNDEFINED));
  // A write through it is skipped.
  TestStack write;
  write.PushDouble(1);
  write.PushValue(Undefined());
  write.Run(DoPop, Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_DOUBLE, uint16_t(VM_SCOPE_STACK_VALUE)),
            Ref{hp});
  EXPECT_EQ(write.Used(), 0);
}

// The number the setter last received, or -1 when it was called with no argument.
double g_setter_value = 0;

void RecordSetter(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int32_t argc,
                  RValue* args) {
  g_setter_value = argc > 0 ? Number(args[0]) : -1;
}

TEST_F(PushPopTest, StackKeyScopeReadsAndWritesArraysAndStructProperties) {
  // Target and key lie above the index-less reference: key pushed first.
  auto run = [this](TestStack& stack, VMHandler handler, uint32_t word, RValue target, RValue key) {
    stack.PushValue(key);
    stack.PushValue(target);
    stack.Run(handler, word, Ref{hp});
  };
  const uint32_t read = Word(kPush, VM_TYPE_VARIABLE, 0, uint16_t(VM_SCOPE_STACK_KEY));
  const uint32_t write = Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_DOUBLE, uint16_t(VM_SCOPE_STACK_KEY));

  RValue array = OfKind(KIND_ARRAY);
  // Each run is handed its own reference by IncRef and releases it, so the count returns to 1
  // afterwards.
  array.arr = Array_New();
  {
    TestStack stack;
    stack.PushDouble(6);
    array.arr->IncRef();
    // Writing index 1 of the empty array stores 6 there.
    run(stack, DoPop, write, array, Real(1));
    EXPECT_EQ(stack.Used(), 0);
  }
  {
    TestStack stack;
    array.arr->IncRef();
    // The key 1.9 reads index 1, so the fraction is dropped and 6 comes back.
    run(stack, DoPush, read, array, Real(1.9));
    EXPECT_EQ(Number(stack.Value()), 6);
  }
  EXPECT_EQ(array.arr->refcount, 1);
  RValue_Free(&array);

  KKObjectBase* object = NewPlain();
  // A plain object with a real member p = 8, read through the string key "p".
  object->AddRealMember("p", 8, JS_PROPERTY_DEFAULT);
  {
    TestStack stack;
    RValue key = String("p");
    run(stack, DoPush, read, ObjectValue(object), key);
    EXPECT_EQ(Number(stack.Value()), 8);
  }
  // A member holding an accessor is written through its setter.
  object->AddObjectMember("q", JS_NewFunctionAccessor(nullptr, RecordSetter), JS_PROPERTY_DEFAULT);
  g_setter_value = 0;
  TestStack stack;
  stack.PushDouble(12);
  run(stack, DoPop, write, ObjectValue(object), String("q"));
  // The setter received 12, and the member is still the accessor, not overwritten by the value.
  EXPECT_EQ(g_setter_value, 12);
  EXPECT_TRUE(JS_IsAccessor(object->FindMemberByName("q")));
}

// --- Delete and undefined forms ---------------------------------------------------

TEST_F(PushPopTest, DeleteFormPushesABoolResult) {
  // The delete form (second type NONE) pushes a bool. Local slot 1 is undefined, so deleting it
  // gives true. Slot 2 is left as created and gives false. Global hp, made configurable, gives
  // true through the scope chain. Argument depth 0 gives false.
  KKObjectBase* locals = VM_CreateLocals(kLocalCount);
  RValue_SetUndefined(&locals->slots[1]);
  Set(global, hp, Real(1));
  global->FindSlot(hp)->flags = RVALUE_FLAG_CONFIGURABLE;
  struct Row {
    int32_t scope;
    int32_t id;
    bool expected;
  };
  for (const Row& row : {Row{VM_SCOPE_LOCAL, VARIABLE_ID_INSTANCE_BASE + 1, true},
                         Row{VM_SCOPE_LOCAL, VARIABLE_ID_INSTANCE_BASE + 2, false},
                         Row{VM_SCOPE_CHAIN, hp, true}, Row{VM_SCOPE_ARGUMENT_DEPTH, 0, false}}) {
    TestStack stack;
    stack.context.locals = locals;
    stack.Run(DoPop, Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_NONE, uint16_t(row.scope)), Ref{row.id});
    ASSERT_EQ(stack.Used(), 16);
    RValue result = stack.Value();
    EXPECT_EQ(RValue_Kind(&result), uint32_t(KIND_BOOL));
    EXPECT_EQ(result.real != 0, row.expected) << row.scope;
  }
  // The scope-chain delete removed global hp.
  EXPECT_EQ(RValue_Kind(global->FindSlot(hp)), uint32_t(KIND_UNSET));

  // Deleting through an unset stack-value scope raises "Cannot find variable to delete".
  std::string message = RaisedMessage([&] {
    TestStack stack;
    stack.PushValue(Unset());
    stack.Run(DoPop, Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_NONE, uint16_t(VM_SCOPE_STACK_VALUE)),
              Ref{hp});
  });
  EXPECT_EQ(message, "Cannot find variable to delete");
}

TEST_F(PushPopTest, UndefinedFormClearsAClosureLocalOrWritesUnset) {
  // The undefined form (second type UNDEFINED), through the closure scope on a local id, sets slot
  // 1 from 3 to undefined and leaves nothing on the stack.
  KKObjectBase* locals = VM_CreateLocals(kLocalCount);
  RValue_SetReal(&locals->slots[1], 3);
  TestStack stack;
  stack.context.locals = locals;
  stack.Run(DoPop, Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_UNDEFINED, uint16_t(VM_SCOPE_CLOSURE)),
            Ref{VARIABLE_ID_INSTANCE_BASE + 1});
  EXPECT_EQ(stack.Used(), 0);
  EXPECT_EQ(RValue_Kind(&locals->slots[1]), uint32_t(KIND_UNDEFINED));

  // With the object runtime on, the undefined form written to self's hp raises instead.
  g_GameHeaderFlags.object_runtime = true;
  std::string message = RaisedMessage([&] {
    TestStack self_write;
    self_write.context.self = JS_AsSelf(NewStruct());
    self_write.Run(DoPop, Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_UNDEFINED, uint16_t(VM_SCOPE_SELF)),
                   Ref{hp});
  });
  EXPECT_EQ(message, "Attempting to set variable hp to an invalid value");
}

// --- Argument scopes -----------------------------------------------------------------

TEST_F(PushPopTest, ArgumentByDepthReadsTheArgumentsObjectOfAnOuterCall) {
  // depth 1: locals -> outer scope, whose slot 0 is the arguments object,
  // whose slot 1 is the element store.
  KKObjectBase* store = KKObjectBase_AllocPooled(3, KIND_UNSET, OBJECT_KIND_STRUCT, true);
  RValue_SetReal(&store->slots[2], 21);
  KKObjectBase* arguments = NewStruct();
  RValue store_value = ObjectValue(store);
  JS_SetInternalSlot(arguments, JS_INTERNAL_SLOT_1, &store_value, 0);
  KKObjectBase* outer = NewStruct();
  RValue arguments_value = ObjectValue(arguments);
  JS_SetInternalSlot(outer, JS_INTERNAL_SLOT_0, &arguments_value, 0);
  KKObjectBase* locals = VM_CreateLocals(kLocalCount);
  locals->scope_link = outer;

  const uint32_t read = Word(kPush, VM_TYPE_VARIABLE, 0, uint16_t(VM_SCOPE_ARGUMENT_DEPTH));
  TestStack stack;
  stack.context.locals = locals;
  stack.Run(DoPush, read, Ref{0x100 | 2});
  EXPECT_EQ(Number(stack.Value()), 21);

  // Argument 3 is beyond the store; depth 2 is beyond the chain.
  for (int32_t id : {0x100 | 3, 0x200 | 0}) {
    ErrorSuppressScope suppress;
    TestStack failing;
    failing.context.locals = locals;
    failing.Run(DoPush, read, Ref{id});
    EXPECT_TRUE(suppress.Pending()) << id;
  }
}

// --- popz, dup and the rearranging pop ---------------------------------------------

TEST_F(PushPopTest, PopZDiscardsItemsByTypeReleasingStringsOnce) {
  // Popz of type T drops T's size from an 8-byte double item. Double and int64 leave 0 bytes, the
  // 4-byte types leave 4, and NONE leaves 8.
  for (auto [type, size] :
       {std::pair{VM_TYPE_DOUBLE, 8}, std::pair{VM_TYPE_INT64, 8}, std::pair{VM_TYPE_FLOAT, 4},
        std::pair{VM_TYPE_INT, 4}, std::pair{VM_TYPE_BOOL, 4}, std::pair{VM_TYPE_NONE, 0}}) {
    TestStack stack;
    stack.PushDouble(0);
    stack.Run(DoPopZ, Word(kPopZ, type));
    EXPECT_EQ(stack.Used(), 8 - size) << type;
  }
  TestStack stack;
  // The extra reference keeps the record alive. Popz of the string releases exactly one, so the
  // count returns to 1.
  RefCountedString* record = stack.PushString("text");
  RefCountedString_AddRef(record);
  // A value holding its own string, freed by popz of a variable.
  stack.PushValue(String("value"));
  stack.Run(DoPopZ, Word(kPopZ, VM_TYPE_VARIABLE));
  stack.Run(DoPopZ, Word(kPopZ, VM_TYPE_STRING));
  EXPECT_EQ(stack.Used(), 0);
  EXPECT_EQ(record->ref_count, 1);
  RefCountedString_Release(record);

  // Popz of an unset value raises the message below.
  std::string message = RaisedMessage([&] {
    TestStack unset;
    unset.PushValue(Unset());
    unset.Run(DoPopZ, Word(kPopZ, VM_TYPE_VARIABLE));
  });
  EXPECT_EQ(message, "DoPopNull : Could not find variable");
}

TEST_F(PushPopTest, DupCopiesCountItemsOfTheType) {
  // Ints 1, 2, 3 with 3 on top; the low field 2 asks for three items (count + 1). The stack then
  // reads 3, 2, 1, 3, 2, 1 from the top, which is 3 - i % 3.
  TestStack ints;
  for (int32_t i = 1; i <= 3; ++i) ints.PushInt(i);
  ints.Run(DoDup, Word(kDup, VM_TYPE_INT, 0, 2));  // three items
  ASSERT_EQ(ints.Used(), 6 * 4);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(ints.At<int32_t>(4 * size_t(i)), 3 - i % 3);

  TestStack values;
  RValue text = String("v");
  values.PushValue(text);
  // A duplicated value adds another 16 bytes and a reference. The count of 2 covers the pushed
  // value and its copy, and the two releases drop both.
  values.Run(DoDup, Word(kDup, VM_TYPE_VARIABLE));
  EXPECT_EQ(values.Used(), 32);
  EXPECT_EQ(text.str->ref_count, 2);  // a counted copy
  RefCountedString_Release(text.str);
  RefCountedString_Release(text.str);

  TestStack strings;
  RefCountedString* record = strings.PushString("s");
  // A duplicated string item is a new record, not a shared pointer, so the original's count stays
  // 1.
  strings.Run(DoDup, Word(kDup, VM_TYPE_STRING));
  auto* copy = strings.At<RefCountedString*>();
  ASSERT_NE(copy, record);
  EXPECT_STREQ(copy->text, "s");
  EXPECT_EQ(record->ref_count, 1);
  RefCountedString_Release(copy);
  RefCountedString_Release(record);

  TestStack above_six;
  // First type 7, above six, makes dup copy nothing.
  above_six.Run(DoDup, Word(kDup, 0, 0, 0) | (7u << 16));
  EXPECT_EQ(above_six.Used(), 0);
}

TEST_F(PushPopTest, DupSwapMovesTheTopItemsBelowTheNextOnes) {
  TestStack stack;
  for (double x : {3.0, 2.0, 1.0}) stack.PushValue(Real(x));  // 1 on top
  // One item over two: n = 1, m = 2.
  stack.Run(DoDup, Word(kDup, VM_TYPE_VARIABLE, 0, 0x8000 | (2 << 11) | 1));
  EXPECT_EQ(stack.Used(), 48);
  EXPECT_EQ(Number(stack.Value(0)), 2);
  EXPECT_EQ(Number(stack.Value(16)), 3);
  EXPECT_EQ(Number(stack.Value(32)), 1);

  // The swap form on double items reports an error.
  EXPECT_TRUE(ReportsError([] {
    TestStack doubles;
    doubles.PushDouble(1);
    doubles.Run(DoDup, Word(kDup, VM_TYPE_DOUBLE, 0, 0x8000 | (1 << 11) | 1));
  }));
}

TEST_F(PushPopTest, DupAndRearrangeStopWhereTheStackEnds) {
  struct Row {
    const char* what;
    uint32_t word;
    VMHandler handler;
  };
  // Four ints, 16 bytes, sit below each row. Dup low 4 asks for five ints, and dup low 2 asks for
  // three doubles, or 24 bytes. The swap form has m = 15. The rearranging pop counts k in the low
  // byte and m in the next byte, in 4-byte units: 0x0004 moves the int below 16 more bytes, and
  // 0x0500 drops 20 bytes.
  const Row rows[] = {
      {"dup past the top", Word(kDup, VM_TYPE_INT, 0, 4), DoDup},
      {"dup of items of another type", Word(kDup, VM_TYPE_DOUBLE, 0, 2), DoDup},
      {"swap past the top", Word(kDup, VM_TYPE_INT, 0, 0x8000 | (15 << 11) | 1), DoDup},
      {"negative move", Word(kPop, VM_TYPE_IMMEDIATE, VM_TYPE_INT, 0x00FF), DoPop},
      {"move past the top", Word(kPop, VM_TYPE_IMMEDIATE, VM_TYPE_INT, 0x0004), DoPop},
      {"pointer past the top", Word(kPop, VM_TYPE_IMMEDIATE, VM_TYPE_INT, 0x0500), DoPop},
  };
  for (const Row& row : rows) {
    ErrorSuppressScope suppress;
    TestStack stack;
    stack.PushInt(1);
    stack.PushInt(2);
    stack.PushInt(3);
    stack.PushInt(4);  // 16 bytes
    uint8_t* before = stack.sp;
    stack.Run(row.handler, row.word);
    EXPECT_TRUE(suppress.Pending()) << row.what;
    // The stack pointer is unchanged: a refused instruction consumes nothing.
    EXPECT_EQ(stack.sp, before) << row.what;
  }
}

// The copies need room below the stack pointer: the block grows for them.
TEST_F(PushPopTest, DupNearTheBaseOfTheBlockGrowsIt) {
  TestStack stack;
  // The stack grows toward the block's base. sp starts 8 bytes above the low-water mark, and the
  // two ints bring it down to the mark.
  uint8_t* base = stack.context.stack_block;
  stack.sp = base + VM_STACK_LOW_WATER + 8;
  stack.PushInt(9);
  stack.PushInt(7);
  // The two copies need 8 more bytes below the mark. The block grows by VM_STACK_GROWTH and sp
  // keeps its distance from the top: growth + low water + 8 - 8 - 8 from the new base. The items
  // then read 7, 9, 7, 9 from the top.
  stack.Run(DoDup, Word(kDup, VM_TYPE_INT, 0, 1));  // two items
  EXPECT_FALSE(stack.Ended());
  EXPECT_NE(stack.context.stack_block, base);
  EXPECT_EQ(stack.context.stack_size, VM_STACK_BLOCK_SIZE + VM_STACK_GROWTH);
  EXPECT_EQ(stack.sp - stack.context.stack_block, VM_STACK_GROWTH + VM_STACK_LOW_WATER - 8);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(stack.At<int32_t>(4 * i), i % 2 == 0 ? 7 : 9);
}

// The byte counts k and m are those of the stored layout, where float, int
// and bool items take 4 bytes.
TEST_F(PushPopTest, RearrangingPopMovesTheTopItemBelowKBytes) {
  TestStack stack;
  for (int32_t i : {4, 3, 2, 1}) stack.PushInt(i);  // 1 on top
  // s = 4 (an int), k = 8 bytes (two ints), then the pointer moves by
  // m = 4 bytes (one int).
  stack.Run(DoPop, Word(kPop, VM_TYPE_IMMEDIATE, VM_TYPE_INT, (1 << 8) | 2));
  EXPECT_EQ(stack.Used(), 12);
  EXPECT_EQ(stack.At<int32_t>(0), 3);
  EXPECT_EQ(stack.At<int32_t>(4), 1);
  EXPECT_EQ(stack.At<int32_t>(8), 4);

  // A value moved below an int and a double, 12 bytes: off the 8-byte
  // boundary the value had.
  TestStack mixed;
  mixed.PushDouble(2);
  mixed.PushInt(1);
  mixed.PushValue(Real(3));
  // The value goes below the int (4 bytes) and the double (8): k = 12, and m = 0. The stack is
  // then int 1, double 2 and value 3 at offsets 0, 4 and 12, or 28 bytes.
  mixed.Run(DoPop, Word(kPop, VM_TYPE_IMMEDIATE, VM_TYPE_VARIABLE, 3));
  EXPECT_EQ(mixed.Used(), 28);
  EXPECT_EQ(mixed.At<int32_t>(0), 1);
  EXPECT_EQ(mixed.At<double>(4), 2);
  EXPECT_EQ(Number(mixed.Value(12)), 3);
  // The moved value is still a value: popping the int and the double leaves
  // it on top.
  mixed.Run(DoPop, Word(kPop, VM_TYPE_IMMEDIATE, VM_TYPE_NONE, 3 << 8));
  mixed.Run(DoPopZ, Word(kPopZ, VM_TYPE_VARIABLE));
  EXPECT_EQ(mixed.Used(), 0);
  EXPECT_FALSE(mixed.Ended());

  // m drops items: the string it drops is released.
  TestStack dropping;
  RefCountedString* record = dropping.PushString("dropped");
  RefCountedString_AddRef(record);
  dropping.PushInt(5);
  // m = 12 drops the int and the 8-byte string pointer, releasing the pointer's reference.
  dropping.Run(DoPop, Word(kPop, VM_TYPE_IMMEDIATE, VM_TYPE_NONE, 3 << 8));
  EXPECT_EQ(dropping.Used(), 0);
  EXPECT_EQ(record->ref_count, 1);
  RefCountedString_Release(record);
}

// The top item must be one of the second type, and the k bytes must end
// where an item begins: no string or value is cut in two (it could then be
// neither read nor released).
TEST_F(PushPopTest, RearrangingPopCutsNoItemInTwo) {
  struct Row {
    const char* what;
    uint32_t word;
  };
  // The string pointer takes 8 bytes. An INT top takes only 4 of them, and in the second row k = 4
  // would place the value in the middle of the pointer.
  const Row rows[] = {
      {"half a string taken for an int", Word(kPop, VM_TYPE_IMMEDIATE, VM_TYPE_INT, 1)},
      {"k ending inside the string", Word(kPop, VM_TYPE_IMMEDIATE, VM_TYPE_VARIABLE, 1)},
  };
  for (const Row& row : rows) {
    ErrorSuppressScope suppress;
    TestStack stack;
    RefCountedString* record = stack.PushString("kept");
    // Only the second row pushes a value above the string.
    if (row.word == rows[1].word) stack.PushValue(Real(1));
    uint8_t* before = stack.sp;
    stack.Run(DoPop, row.word);
    EXPECT_TRUE(suppress.Pending()) << row.what;
    EXPECT_EQ(stack.sp, before) << row.what;
    // The string record is still whole and in place, at the bottom of the stack.
    EXPECT_EQ(stack.At<RefCountedString*>(stack.Used() - 8), record) << row.what;
    RefCountedString_Release(record);
  }
}

TEST_F(PushPopTest, MalformedPopsAreFatal) {
  // A double pop into a double, a variable pop typed float, and an int pop with no second type
  // each leave an error pending.
  for (uint32_t word :
       {Word(kPop, VM_TYPE_DOUBLE, VM_TYPE_DOUBLE), Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_FLOAT),
        Word(kPop, VM_TYPE_INT, VM_TYPE_NONE)}) {
    ErrorSuppressScope suppress;
    TestStack stack;
    stack.PushInt(0);
    stack.Run(DoPop, word, Ref{hp});
    EXPECT_TRUE(suppress.Pending()) << std::hex << word;
  }
}

// --- Items off the 8-byte boundary ---------------------------------------------------

// An int item takes 4 bytes: the 16-byte values pushed after it lie off the
// 8-byte boundary and are worked on all the same (the sanitizers stop a
// misaligned access to a value).
TEST_F(PushPopTest, ValuesAfterAnIntItemLieOffTheBoundaryAndWork) {
  KKObjectBase* self = NewStruct();
  Set(self, hp, String("text"));
  KKObjectBase* locals = VM_CreateLocals(kLocalCount);
  RValue_SetReal(&locals->slots[1], 2);
  RValue args[2] = {Undefined(), Real(2)};

  TestStack stack;
  stack.context.self = JS_AsSelf(self);
  stack.context.locals = locals;
  stack.context.args = args;
  stack.context.argc = 2;
  // The 4-byte int puts every 16-byte value after it at sp % 8 == 4.
  stack.PushInt(0);
  const uint32_t self_scope = uint16_t(VM_SCOPE_SELF);
  stack.Run(DoPush, Word(kPush, VM_TYPE_VARIABLE, 0, self_scope), Ref{hp});
  EXPECT_EQ(reinterpret_cast<uintptr_t>(stack.sp) % 8, 4u);
  // Dup, convert the copy to a string, drop it, then store the original into argument 0 through
  // depth 0, which sets args[0] to "text".
  stack.Run(DoDup, Word(kDup, VM_TYPE_VARIABLE));
  stack.Run(DoConv, Word(kConv, VM_TYPE_VARIABLE, VM_TYPE_STRING));
  stack.Run(DoPopZ, Word(kPopZ, VM_TYPE_STRING));
  stack.Run(DoPop,
            Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE, uint16_t(VM_SCOPE_ARGUMENT_DEPTH)),
            Ref{0});
  // The local (2) and the score are pushed, the score is dropped, argument 1 (2) is pushed, and
  // local slot 1 is deleted, which pushes false above them.
  stack.Run(DoPushLocal, Word(kPushLocal, VM_TYPE_VARIABLE), Ref{VARIABLE_ID_INSTANCE_BASE + 1});
  stack.Run(DoPushBuiltin, Word(kPushBuiltin, VM_TYPE_VARIABLE), Ref{kRowScore});
  stack.Run(DoPopZ, Word(kPopZ, VM_TYPE_VARIABLE));
  stack.Run(DoPush, Word(kPush, VM_TYPE_VARIABLE, 0, uint16_t(VM_SCOPE_ARGUMENT)),
            Ref{argument0_row + 1});
  stack.Run(DoPop, Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_NONE, uint16_t(VM_SCOPE_LOCAL)),
            Ref{VARIABLE_ID_INSTANCE_BASE + 1});
  // The int plus three values: false, argument 1 and the local, still 4 bytes off the boundary.
  EXPECT_EQ(stack.Used(), 4 + 3 * 16);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(stack.sp) % 8, 4u);
  EXPECT_EQ(stack.Value().real, 0);       // deleted: false
  EXPECT_EQ(Number(stack.Value(16)), 2);  // argument 1
  EXPECT_EQ(Number(stack.Value(32)), 2);  // the local
  EXPECT_EQ(TextOf(args[0]), "text");
  // args[0] now holds a string reference the test frees.
  RValue_Free(&args[0]);
}

// --- Messages of fatal errors (the process ends) --------------------------------------

using PushPopDeathTest = PushPopTest;

// Each case runs until the fatal error ends the child with code 255, and the message written to
// standard error must match the pattern.
TEST_F(PushPopDeathTest, FatalErrorsNameTheVariable) {
  CInstance* self = NewInstance(100001, 0);
  const int32_t counter = VARIABLE_ID_INSTANCE_BASE + 1;
  BytecodeBuilder local;
  // Local base + 1 is never set for this run, so reading it is fatal and the message names the
  // variable.
  local.Word(kPushLocal, VM_TYPE_VARIABLE).Int32(counter);
  EXPECT_EXIT(ShowingErrorsOnStderr([&] { TestCode(local).Run(self); }),
              ::testing::ExitedWithCode(255),
              "local variable " + std::string(Code_Variable_GetName(counter)) +
                  "\\(100001\\) not set "
                  "before reading it\\.");

  // A write through "all" is fatal outside a suppress scope; the message shows the scope as -3.
  EXPECT_EXIT(
      ShowingErrorsOnStderr([&] { TestCode(WriteThenRead(VM_SCOPE_ALL, Ref{hp})).Run(self); }),
      ::testing::ExitedWithCode(255),
      "Pop :: Execution Error - Variable references invalid object \\(-3\\)\\.hp");

  // hp[2] = 7 makes hp an array of 3. Reading index 5 is then fatal, and the message gives index
  // 5, length 3, scope -1 and hp's id.
  Set(self, hp, Real(0));
  BytecodeBuilder index;
  index.Word(kPushImmediate, 0, 0, 7);  // hp[2] = 7
  index.Word(kPushImmediate, 0, 0, 2);
  index.Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_INT, uint16_t(VM_SCOPE_SELF))
      .Int32(int32_t(Ref{hp, true}.Bits()));
  index.Word(kPushImmediate, 0, 0, 5);
  index.Word(kPush, VM_TYPE_VARIABLE, 0, uint16_t(VM_SCOPE_SELF))
      .Int32(int32_t(Ref{hp, true}.Bits()));
  EXPECT_EXIT(ShowingErrorsOnStderr([&] { TestCode(index).Run(self); }),
              ::testing::ExitedWithCode(255),
              "Push :: Execution Error - Variable Index \\[5\\] out of range \\[3\\] - -1\\.hp\\(" +
                  std::to_string(hp) + ",5\\)");
}

}  // namespace
