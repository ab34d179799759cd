// Writes the seed corpus of the interpreter's fuzz target into a folder:
// small programs of bytecode over what the target provides (locals, a struct
// as self, strings 0-3, scripts 100000 and 100001, and the builtins it
// registers in this order: identity, @@try_hook@@, @@try_unhook@@,
// @@throw@@, @@finish_catch@@, @@finish_finally@@).
#include <string>
#include <vector>

#include "fuzz/seed_files.h"
#include "runner/core/script/vm.h"
#include "tests/support/bytecode_builder.h"

namespace {

using test_support::BytecodeBuilder;

constexpr uint32_t kConv = 0x07, kMul = 0x08, kAdd = 0x0C, kSub = 0x0D, kAnd = 0x0E;
constexpr uint32_t kSet = 0x15, kPop = 0x45, kPushImmediate = 0x84, kDup = 0x86;
constexpr uint32_t kCallValue = 0x99, kRet = 0x9C, kPopZ = 0x9E, kBranch = 0xB6;
constexpr uint32_t kBranchTrue = 0xB7, kBranchFalse = 0xB8, kPushEnv = 0xBA, kPopEnv = 0xBB;
constexpr uint32_t kPush = 0xC0, kPushLocal = 0xC1, kPushGlobal = 0xC2, kCall = 0xD9;
constexpr uint32_t kBreak = 0xFF;

constexpr int32_t kIdentity = 0, kTryHook = 1, kTryUnhook = 2, kThrow = 3, kFinishCatch = 4;
constexpr int32_t kScript0 = 100000, kScript1 = 100001;
constexpr uint32_t kScopeSelf = 0xFFFF, kScopeLocal = 0xFFF9, kScopeArgument = 0xFFF3;
constexpr uint32_t kImmediateNoIndex = 0xA0000000u;  // scope in the word, no index
constexpr uint32_t kImmediateIndex = 0x20000000u;    // scope in the word, index popped

void Int(BytecodeBuilder& b, int32_t value) {
  b.Word(kPushImmediate, VM_TYPE_INT, 0, uint32_t(value));
}
void Number(BytecodeBuilder& b, int32_t value) {
  Int(b, value);
  b.Word(kConv, VM_TYPE_INT, VM_TYPE_VARIABLE);
}
void Local(BytecodeBuilder& b, uint32_t opcode, int32_t slot, uint32_t second = VM_TYPE_VARIABLE) {
  b.Word(opcode, VM_TYPE_VARIABLE, opcode == kPop ? second : 0, kScopeLocal)
      .Int32(int32_t(kImmediateNoIndex | uint32_t(100000 + slot)));
}
void Call(BytecodeBuilder& b, int32_t function, int32_t argc) {
  b.Word(kCall, VM_TYPE_INT, 0, uint32_t(argc)).Int32(function);
}
void Return(BytecodeBuilder& b) { b.Word(kRet, VM_TYPE_VARIABLE); }

// i := 0; while (i < 10) { sum := sum + i * 3 - (i & 7); i := i + 1 }
BytecodeBuilder Loop() {
  BytecodeBuilder b;
  Number(b, 0);
  Local(b, kPop, 0);
  Number(b, 0);
  Local(b, kPop, 1);
  const int32_t head = b.Offset();
  Local(b, kPushLocal, 0);
  Int(b, 10);
  b.WordWithMode(kSet, VM_TYPE_INT, VM_TYPE_VARIABLE, 1);
  const int32_t exit = b.Offset();
  b.Branch(kBranchFalse, 0);
  Local(b, kPushLocal, 1);
  Local(b, kPushLocal, 0);
  Int(b, 3);
  b.Word(kMul, VM_TYPE_INT, VM_TYPE_VARIABLE);
  b.Word(kAdd, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE);
  Local(b, kPushLocal, 0);
  Int(b, 7);
  b.Word(kAnd, VM_TYPE_INT, VM_TYPE_VARIABLE);
  b.Word(kSub, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE);
  Local(b, kPop, 1);
  Local(b, kPushLocal, 0);
  Int(b, 1);
  b.Word(kAdd, VM_TYPE_INT, VM_TYPE_VARIABLE);
  Local(b, kPop, 0);
  b.Branch(kBranch, (head - b.Offset()) / 4);
  b.PatchBranch(exit, (b.Offset() - exit) / 4);
  Local(b, kPushLocal, 1);
  Return(b);
  return b;
}

// 3 * identity(5) + script1(4), an int under the arguments; then a call of
// a method value made from the function number.
BytecodeBuilder Calls() {
  BytecodeBuilder b;
  Int(b, 3);
  Number(b, 5);
  Call(b, kIdentity, 1);
  b.Word(kMul, VM_TYPE_VARIABLE, VM_TYPE_INT);
  Number(b, 4);
  Call(b, kScript1, 1);
  b.Word(kAdd, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE);
  Number(b, 2);            // argument
  Number(b, -1);           // self
  Number(b, kIdentity);    // callee
  b.Word(kCallValue, VM_TYPE_VARIABLE, 0, 1);
  b.Word(kAdd, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE);
  Return(b);
  return b;
}

// Script 0 calls itself with its argument minus 1 until it reaches 0.
BytecodeBuilder Recursion() {
  BytecodeBuilder b;
  b.Word(kPush, VM_TYPE_VARIABLE, 0, kScopeArgument).Int32(int32_t(kImmediateNoIndex));
  b.Word(kDup, VM_TYPE_VARIABLE);
  Int(b, 0);
  b.WordWithMode(kSet, VM_TYPE_INT, VM_TYPE_VARIABLE, 6);
  const int32_t done = b.Offset();
  b.Branch(kBranchFalse, 0);
  Int(b, 1);
  b.Word(kSub, VM_TYPE_INT, VM_TYPE_VARIABLE);
  Call(b, kScript0, 1);
  b.PatchBranch(done, (b.Offset() - done) / 4);
  Return(b);
  return b;
}

// with (self) { self.x := self.x + 1 } with x set first; struct form too.
BytecodeBuilder With() {
  BytecodeBuilder b;
  const uint32_t x = kImmediateNoIndex | 100003u;
  Number(b, 1);
  b.Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE, kScopeSelf).Int32(int32_t(x));
  Int(b, -1);
  const int32_t enter = b.Offset();
  b.Branch(kPushEnv, 0);
  const int32_t body = b.Offset();
  b.Word(kPush, VM_TYPE_VARIABLE, 0, kScopeSelf).Int32(int32_t(x));
  Int(b, 1);
  b.Word(kAdd, VM_TYPE_INT, VM_TYPE_VARIABLE);
  b.Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE, kScopeSelf).Int32(int32_t(x));
  b.PatchBranch(enter, (b.Offset() - enter) / 4);
  b.Branch(kPopEnv, (body - b.Offset()) / 4);
  b.Word(kPush, VM_TYPE_VARIABLE, 0, kScopeSelf).Int32(int32_t(x));
  Return(b);
  return b;
}

// try { throw 7 } catch (e) { return e + 1 }, the catch at catch_at; gives
// where the catch lies.
int32_t EmitTryCatch(BytecodeBuilder& b, int32_t catch_at) {
  Number(b, -1);  // finally
  Number(b, catch_at);
  Call(b, kTryHook, 2);
  b.Word(kPopZ, VM_TYPE_VARIABLE);
  Number(b, 7);
  Call(b, kThrow, 1);
  b.Word(kPopZ, VM_TYPE_VARIABLE);
  Call(b, kTryUnhook, 0);
  b.Word(kPopZ, VM_TYPE_VARIABLE);
  Number(b, 0);
  Return(b);
  const int32_t at = b.Offset();
  Call(b, kTryUnhook, 0);
  b.Word(kPopZ, VM_TYPE_VARIABLE);
  Call(b, kFinishCatch, 0);
  b.Word(kPopZ, VM_TYPE_VARIABLE);
  Int(b, 1);
  b.Word(kAdd, VM_TYPE_INT, VM_TYPE_VARIABLE);
  Return(b);
  return at;
}

BytecodeBuilder TryCatch() {
  BytecodeBuilder first;
  const int32_t catch_at = EmitTryCatch(first, 0);
  BytecodeBuilder b;
  EmitTryCatch(b, catch_at);
  return b;
}

// Strings of the table joined and compared; an array element written and
// read back through the break operations' checks.
BytecodeBuilder StringsAndArrays() {
  BytecodeBuilder b;
  b.Word(kPush, VM_TYPE_STRING).Int32(0);
  b.Word(kPush, VM_TYPE_STRING).Int32(2);
  b.Word(kAdd, VM_TYPE_STRING, VM_TYPE_STRING);
  b.Word(kConv, VM_TYPE_STRING, VM_TYPE_VARIABLE);
  Local(b, kPop, 2);
  Number(b, 9);               // value
  Int(b, 1);                  // index
  b.Word(kBreak, 0, 0, 0xFFFF);  // chkindex
  b.Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE, kScopeLocal)
      .Int32(int32_t(kImmediateIndex | 100003u));
  Int(b, 1);
  b.Word(kPush, VM_TYPE_VARIABLE, 0, kScopeLocal).Int32(int32_t(kImmediateIndex | 100003u));
  Local(b, kPushLocal, 2);
  b.WordWithMode(kSet, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE, 3);
  b.Branch(kBranchTrue, 1);
  b.Word(kPushGlobal, VM_TYPE_VARIABLE).Int32(100000);
  b.Word(kDup, VM_TYPE_VARIABLE, 0, 0x8000 | (1 << 11) | 1);
  b.Word(kPop, VM_TYPE_IMMEDIATE, VM_TYPE_INT, 0);
  Return(b);
  return b;
}

bool Save(const std::string& path, const BytecodeBuilder& program) {
  return Seeds_Save(path, program.Bytes());
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder_arg = Seeds_Folder(argc, argv);
  if (folder_arg == nullptr) return 2;
  const std::string folder = folder_arg;
  bool ok = Save(folder + "/loop.bin", Loop()) && Save(folder + "/calls.bin", Calls()) &&
            Save(folder + "/recursion.bin", Recursion()) && Save(folder + "/with.bin", With()) &&
            Save(folder + "/try_catch.bin", TryCatch()) &&
            Save(folder + "/strings_arrays.bin", StringsAndArrays());
  return ok ? 0 : 1;
}
