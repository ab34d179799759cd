// The bytecode interpreter on three small programs, each in both dispatch
// loops: a loop of int arithmetic and branches over local variables, a loop
// that calls a script, and a loop that calls a builtin. The call loops keep
// an int item under the arguments, as an expression like `3 * f(5)` does.
// Beside them, Lua 5.4 runs the same three loops (bench/interpreter_loops.lua,
// run by lua5.4); counter runner_over_lua: the prepared loop's CPU time per
// run over Lua's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"

#include "runner/base/data_image.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/script_table.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_core.h"
#include "runner/data/code_link.h"

namespace {

constexpr int32_t kIterations = 1000;

constexpr uint32_t kConv = 0x07, kMul = 0x08, kAdd = 0x0C, kAnd = 0x0E, kSet = 0x15;
constexpr uint32_t kPop = 0x45, kPushImmediate = 0x84, kRet = 0x9C, kBranch = 0xB6;
constexpr uint32_t kBranchFalse = 0xB8, kPushLocal = 0xC1, kCall = 0xD9;
constexpr uint32_t kScopeLocal = 0xFFF9;
constexpr uint32_t kLocalReference = 0xA0000000u;
constexpr uint32_t kLessThan = 1;

class Assembler {
 public:
  void Word(uint32_t opcode, uint32_t first = 0, uint32_t second = 0, uint32_t low = 0) {
    Put(opcode << 24 | (second & 0xF) << 20 | (first & 0xF) << 16 | (low & 0xFFFF));
  }
  void PushInt(int32_t value) { Word(kPushImmediate, VM_TYPE_INT, 0, uint32_t(value)); }
  void IntToVariable() { Word(kConv, VM_TYPE_INT, VM_TYPE_VARIABLE); }
  void LoadLocal(int32_t slot) {
    Word(kPushLocal, VM_TYPE_VARIABLE, 0, kScopeLocal);
    Put(kLocalReference | uint32_t(100000 + slot));
  }
  void StoreLocal(int32_t slot) {
    Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE, kScopeLocal);
    Put(kLocalReference | uint32_t(100000 + slot));
  }
  void Call(int32_t function, int32_t argc) {
    Word(kCall, VM_TYPE_INT, 0, uint32_t(argc));
    Put(uint32_t(function));
  }
  int32_t Offset() const { return int32_t(bytes.size()); }
  // A branch to a byte offset, from this word.
  void Branch(uint32_t opcode, int32_t target) {
    Put(opcode << 24 | (uint32_t((target - Offset()) / 4) & 0x7FFFFF));
  }
  void PatchBranch(int32_t at, int32_t target) {
    uint32_t word;
    std::memcpy(&word, &bytes[size_t(at)], 4);
    word = (word & 0xFF800000u) | (uint32_t((target - at) / 4) & 0x7FFFFF);
    std::memcpy(&bytes[size_t(at)], &word, 4);
  }
  void Put(uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(word >> (8 * i)));
  }
  std::vector<uint8_t> bytes;
};

// i := 0; sum := 0; while (i < n) { body; i := i + 1 }; return sum. The body
// leaves the new sum on the stack.
template <typename Body>
std::vector<uint8_t> CountedLoop(Body body) {
  Assembler a;
  a.PushInt(0);
  a.IntToVariable();
  a.StoreLocal(0);
  a.PushInt(0);
  a.IntToVariable();
  a.StoreLocal(1);
  const int32_t head = a.Offset();
  a.LoadLocal(0);
  a.PushInt(kIterations);
  a.Word(kSet, VM_TYPE_INT, VM_TYPE_VARIABLE, kLessThan << 8);
  const int32_t exit_branch = a.Offset();
  a.Branch(kBranchFalse, exit_branch);
  body(a);
  a.StoreLocal(1);
  a.LoadLocal(0);
  a.PushInt(1);
  a.Word(kAdd, VM_TYPE_INT, VM_TYPE_VARIABLE);
  a.StoreLocal(0);
  a.Branch(kBranch, head);
  a.PatchBranch(exit_branch, a.Offset());
  a.LoadLocal(1);
  a.Word(kRet, VM_TYPE_VARIABLE);
  return a.bytes;
}

// sum + i * 3 + (i & 7)
std::vector<uint8_t> ArithmeticLoop() {
  return CountedLoop([](Assembler& a) {
    a.LoadLocal(1);
    a.LoadLocal(0);
    a.PushInt(3);
    a.Word(kMul, VM_TYPE_INT, VM_TYPE_VARIABLE);
    a.Word(kAdd, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE);
    a.LoadLocal(0);
    a.PushInt(7);
    a.Word(kAnd, VM_TYPE_INT, VM_TYPE_VARIABLE);
    a.Word(kAdd, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE);
  });
}

// sum + 3 * f(5), the int 3 lying under f's argument.
std::vector<uint8_t> CallLoop(int32_t function) {
  return CountedLoop([function](Assembler& a) {
    a.LoadLocal(1);
    a.PushInt(3);
    a.PushInt(5);
    a.IntToVariable();
    a.Call(function, 1);
    a.Word(kMul, VM_TYPE_VARIABLE, VM_TYPE_INT);
    a.Word(kAdd, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE);
  });
}

// The script: 1, through a local.
std::vector<uint8_t> ScriptBody() {
  Assembler a;
  a.PushInt(1);
  a.IntToVariable();
  a.StoreLocal(2);
  a.LoadLocal(2);
  a.Word(kRet, VM_TYPE_VARIABLE);
  return a.bytes;
}

void Identity(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc > 0) RValue_SetReal(&result, args[0].real);
}

// A code object over the bytes; the program keeps both.
struct Program {
  explicit Program(std::vector<uint8_t> code_bytes) : bytes(std::move(code_bytes)) {
    code = std::make_unique<CCode>(0);
    code->bytecode = new VMBuffer(int32_t(bytes.size()), 0, 0, bytes.data());
    code->name = "bench";
    code->locals_count = 4;
  }
  std::vector<uint8_t> bytes;
  std::unique_ptr<CCode> code;
};

// Script 0 (function number 100000) runs the script body; the table owns
// its code object.
void InstallScript() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  static std::vector<uint8_t> image_bytes;
  auto u32 = [](uint32_t v) {
    for (int i = 0; i < 4; ++i) image_bytes.push_back(uint8_t(v >> (8 * i)));
  };
  u32(0xFFFFFFFF);
  const uint32_t name = uint32_t(image_bytes.size());
  for (char c : std::string("s0")) image_bytes.push_back(uint8_t(c));
  image_bytes.push_back(0);
  while (image_bytes.size() % 4 != 0) image_bytes.push_back(0);
  const uint32_t record = uint32_t(image_bytes.size());
  u32(name);
  u32(0);
  const uint32_t chunk = uint32_t(image_bytes.size());
  u32(1);
  u32(record);
  const DataImage image{image_bytes.data(), image_bytes.size()};
  Script_Load(image, chunk, image_bytes.size() - chunk);
  static Program script(ScriptBody());
  Script_Get(0)->code = script.code.release();
}

int32_t IdentityRow() {
  static int32_t row = [] {
    Code_Function_Register("bench_identity", Identity, -1, false);
    return g_BuiltinFunctionCount - 1;
  }();
  return row;
}

// Process CPU time, the clock Lua's os.clock reads.
double CpuMicroseconds() { return double(std::clock()) * 1e6 / CLOCKS_PER_SEC; }

// The prepared loop's mean CPU time per run of each repetition, by loop
// name, for the Lua rows.
std::map<std::string, std::vector<double>> g_prepared_us;

constexpr double kMeasuringRunMicroseconds = 200000;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the program once per iteration; its result must be `expected`.
void Run(benchmark::State& state, const char* loop, const std::vector<uint8_t>& bytes,
         bool table_loop, double expected) {
  g_LocalVariableCount = 4;
  g_DebuggerState.connected = table_loop;
  Program program(bytes);
  RValue result;
  RValue_SetUndefined(&result);
  const double start = CpuMicroseconds();
  for (auto _ : state) {
    VM_ExecuteCode(program.code.get(), nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
    benchmark::DoNotOptimize(result);
  }
  // The runs that measure (not the short ones that pick the iteration count).
  const double spent_us = CpuMicroseconds() - start;
  if (!table_loop && spent_us >= kMeasuringRunMicroseconds) {
    g_prepared_us[loop].push_back(spent_us / double(state.iterations()));
  }
  if (RValue_Kind(&result) != KIND_NUMBER || result.real != expected) {
    state.SkipWithError("wrong result");
  }
  RValue_Free(&result);
  g_DebuggerState.connected = false;
  state.SetItemsProcessed(state.iterations() * kIterations);
}

// The same loop in Lua 5.4: its mean CPU time per run over 10,000 runs, and
// the ratio against the median of the prepared loop's repetitions. The
// build copies the script beside this program, so that no path of the
// build is compiled in.
void RunLua(benchmark::State& state, const char* loop, double expected) {
  const std::filesystem::path script =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "interpreter_loops.lua";
  const std::string command = "lua5.4 '" + script.string() + "' " + loop + " 10000";
  FILE* lua = popen(command.c_str(), "r");
  double lua_us = 0;
  double sum = 0;
  const bool read = lua != nullptr && std::fscanf(lua, "%lf %lf", &lua_us, &sum) == 2;
  const bool ended = lua != nullptr && pclose(lua) == 0;
  if (!read || !ended) {
    state.SkipWithError("lua5.4 did not run the script (scripts/setup installs it)");
    return;
  }
  if (sum != expected) {
    state.SkipWithError("Lua's loop gave another sum: the loops differ");
    return;
  }
  for (auto _ : state) state.SetIterationTime(lua_us / 1e6);
  const auto ours = g_prepared_us.find(loop);
  if (ours != g_prepared_us.end() && !ours->second.empty()) {
    state.counters["runner_over_lua"] = Median(ours->second) / lua_us;
  }
}

void BM_InterpreterArithmetic(benchmark::State& state) {
  Run(state, "arithmetic", ArithmeticLoop(), state.range(0) != 0, 1502000);
}
BENCHMARK(BM_InterpreterArithmetic)->ArgName("table")->Arg(0)->Arg(1);

void BM_InterpreterArithmetic_Lua(benchmark::State& state) {
  RunLua(state, "arithmetic", 1502000);
}
BENCHMARK(BM_InterpreterArithmetic_Lua)->Iterations(BenchSmoke_Iterations(1))->UseManualTime();

void BM_InterpreterScriptCalls(benchmark::State& state) {
  InstallScript();
  Run(state, "script_calls", CallLoop(100000), state.range(0) != 0, 3000);
}
BENCHMARK(BM_InterpreterScriptCalls)->ArgName("table")->Arg(0)->Arg(1);

void BM_InterpreterScriptCalls_Lua(benchmark::State& state) {
  RunLua(state, "script_calls", 3000);
}
BENCHMARK(BM_InterpreterScriptCalls_Lua)->Iterations(BenchSmoke_Iterations(1))->UseManualTime();

void BM_InterpreterBuiltinCalls(benchmark::State& state) {
  Run(state, "builtin_calls", CallLoop(IdentityRow()), state.range(0) != 0, 15000);
}
BENCHMARK(BM_InterpreterBuiltinCalls)->ArgName("table")->Arg(0)->Arg(1);

void BM_InterpreterBuiltinCalls_Lua(benchmark::State& state) {
  RunLua(state, "builtin_calls", 15000);
}
BENCHMARK(BM_InterpreterBuiltinCalls_Lua)->Iterations(BenchSmoke_Iterations(1))->UseManualTime();

}  // namespace
