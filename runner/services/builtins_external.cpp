// The external-call builtins (external_define, external_call,
// external_free) and extension_get_string: argument rules and messages;
// the table and the calls are dll_calls.h's.
#include "runner/services/builtins_external.h"

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/data/data_file.h"
#include "runner/io/ini_file.h"
#include "runner/services/dll_calls.h"

namespace {

// The fixed leading arguments of external_define are library, name, convention, result type and
// argument count. The argument types follow them.
constexpr int32_t kDefineLeading = 5;

void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The result stays -1 on every refusal.
  RValue_SetReal(&result, -1.0);
  if (argc < kDefineLeading) {
    VM_ReportErrorText("Wrong number of arguments to external_define()");
    return;
  }
  const char* library = Arg_GetString(args, 0);
  const char* name = Arg_GetString(args, 1);
  const int32_t convention = Arg_GetInt32(args, 2);
  const int32_t result_type = Arg_GetInt32(args, 3);
  const int32_t count = Arg_GetInt32(args, 4);
  // argc must be exactly count + 5, so a count of 2 needs 7 arguments. A negative count is
  // refused.
  if (count < 0 || argc != count + kDefineLeading) {
    VM_ReportErrorText("Wrong number of arguments to external_define()");
    return;
  }
  if (count > DLL_MAX_ARGUMENTS) {
    VM_ReportErrorText("DLL functions can have at most 16 arguments");
    return;
  }
  int32_t flags[DLL_ARGUMENT_SLOTS] = {};
  for (int32_t i = 0; i < count; ++i) {
    const int32_t type = Arg_GetInt32(args, kDefineLeading + i);
    // With more than four arguments every type must be 0. Type 1 is flagged 1, and any other type
    // becomes 0.
    if (count > 4 && type != 0) {
      VM_ReportErrorText("DLL functions with more than 4 arguments cannot have string arguments");
      return;
    }
    flags[i] = type == 1 ? 1 : 0;
  }
  const int32_t id =
      DLL_Define(library, name, convention, count, flags, result_type == 1 ? 1 : 0);
  RValue_SetReal(&result, double(id));
  if (id == -1) VM_ReportErrorText("Error defining an external function.");
}

void F_ExternalCall(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // No arguments, or a negative id, answers -1 without an error.
  const int32_t id = argc > 0 ? Arg_GetInt32(args, 0) : -1;
  if (id < 0) {
    RValue_SetReal(&result, -1.0);
    return;
  }
  // No definition takes more: a longer call would not fit the slots.
  if (argc - 1 > DLL_MAX_ARGUMENTS) {
    VM_ReportErrorText("external_call() - at most 16 arguments can be passed");
    return;
  }
  RValue slots[DLL_ARGUMENT_SLOTS] = {};
  // The arguments after the id fill the slots in order; unused slots keep their defaults.
  for (int32_t i = 1; i < argc; ++i) slots[i - 1] = args[i];
  DLL_Call(id, argc - 1, slots, &result);
}

void F_ExternalFree(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  DLL_Free(Arg_GetString(args, 0));
}

void F_ExtensionGetString(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Any count other than two reports an error and leaves the result untouched.
  if (argc != 2) {
    VM_ReportErrorText("extension_get_string() - should be passed two parameters");
    return;
  }
  const char* extension = Arg_GetString(args, 0);
  const char* option = Arg_GetString(args, 1);
  IniFile* options = g_LoadedGameData.options_ini;
  // A game without an options file lists no extension.
  if (options == nullptr || options->FindSection(extension) == nullptr) {
    VM_ReportErrorText(
        "extension_get_string() - Extension not found, extension name not listed with options");
    return;
  }
  const char* value = options->ReadString(extension, option, "<none>");
  if (value == nullptr) {
    VM_ReportErrorText(
        "extension_get_string() - Option name not found, option name not listed with options");
    return;
  }
  RValue_SetString(&result, value);
}

}  // namespace

void External_RegisterFunctions() {
  // Nothing is registered when the steam flag is set.
  if (g_GameHeaderFlags.steam) return;
  static constexpr BuiltinRow kRows[] = {
      {"external_define", F_ExternalDefine, -1},
      {"external_call", F_ExternalCall, -1},
      {"external_free", F_ExternalFree, 1},
  };
  BuiltinRows_Register(kRows);
}

void External_RegisterOptionFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"extension_get_string", F_ExtensionGetString, 2},
  };
  // Registered separately from the external calls, so the steam flag does not affect it.
  BuiltinRows_Register(kRows);
}
