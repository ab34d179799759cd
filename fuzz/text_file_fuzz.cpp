// Fuzz target of the text-file readers: the input (up to its first zero
// byte) becomes a file through file_text_open_from_string. A first pass
// mixes every reader, chosen by the input's own bytes, with a readln at
// every fourth step so each pass ends; a second pass reads lines only, and
// its lines joined must give the text back. Runtime errors are suppressed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/vm_services.h"
#include "runner/core/structs/js_services.h"
#include "runner/io/builtins_file.h"

namespace {

const char* const kReaders[] = {"file_text_read_string", "file_text_read_real",
                                "file_text_readln", "file_text_eoln", "file_text_eof"};

// The builtin's result as text (numbers as their text), released.
std::string Call(const char* name, RValue* args, int32_t count) {
  int32_t row = -1;
  Code_Function_Find(name, &row);
  RValue result;
  RValue_SetUndefined(&result);
  RValue* pointers[1] = {args};
  VM_CallBuiltin(nullptr, nullptr, result, count, row, pointers);
  std::string text = RValue_Kind(&result) == KIND_STRING && result.str != nullptr &&
                             result.str->text != nullptr
                         ? result.str->text
                         : std::to_string(RValue_ToReal(&result));
  RValue_Free(&result);
  ArgTextArena_Reset();
  return text;
}

double Open(const std::string& text) {
  RValue arg;
  RValue_InitString(&arg, text.c_str());
  const double file = std::strtod(Call("file_text_open_from_string", &arg, 1).c_str(), nullptr);
  RValue_Free(&arg);
  return file;
}

bool AtEnd(RValue* file) { return std::strtod(Call("file_text_eof", file, 1).c_str(), nullptr) != 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_StartScriptRuntime();
  FileText_Register();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string file_text = text.c_str();
  g_ErrorSuppressed = true;

  RValue file;
  RValue_SetReal(&file, Open(file_text));
  const size_t bound = 4 * (file_text.size() + 1);
  size_t step = 0;
  for (; step < bound && !AtEnd(&file); ++step) {
    const uint8_t pick = size > 0 ? data[step % size] : 0;
    Call(step % 4 == 3 ? "file_text_readln" : kReaders[pick % 5], &file, 1);
  }
  if (step == bound) std::abort();  // a reader went back or stood still past a readln
  Call("file_text_close", &file, 1);

  RValue_SetReal(&file, Open(file_text));
  std::string joined;
  for (step = 0; step <= file_text.size() && !AtEnd(&file); ++step) {
    joined += Call("file_text_readln", &file, 1);
  }
  if (joined != file_text) std::abort();
  Call("file_text_close", &file, 1);

  g_ErrorSuppressed = false;
  g_ErrorPending = false;
  Function_File_Clear();
  return 0;
}
