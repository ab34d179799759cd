// Game-level rows of the running script's arguments, the game's identity
// and directories, the counters' captions, the frame rates and the last
// error.
#include <cstdint>
#include <string>
#include <utility>

#include "platform/os/executable_path.h"
#include "runner/base/memory_manager.h"
#include "runner/base/temp_directory.h"
#include "runner/base/text_util.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/foundation/variable_convert.h"
#include "runner/core/script/vm_arguments.h"
#include "runner/data/game_header.h"
#include "runner/io/save_area.h"
#include "runner/render/debug_overlay_bars.h"
#include "runner/world/rooms/run_globals.h"
#include "runner/world/rooms/run_state.h"
#include "runner/world/rooms/variables_game_rows.h"

namespace {

// The number of argumentN rows, and the range the indexed argument row accepts when written.
constexpr int32_t kArgumentRows = 16;

bool Real(RValue* out, double x) {
  RValue_SetReal(out, x);
  return true;
}
// argument_relative always reads 0 and has no setter.
bool GetZero(CInstance*, int32_t, RValue* out) { return Real(out, 0.0); }

// The argument area's slot, or null past its end: writes there are dropped.
RValue* ArgumentSlot(int32_t slot) {
  // The bound is the running call's own count, not the sixteen rows: with three arguments passed,
  // slot 3 and above give null even though argument3 exists as a row.
  if (g_CurrentArgs == nullptr || slot < 0 || slot >= g_CurrentArgCount) return nullptr;
  return &g_CurrentArgs[slot];
}

// The read uses the index as given and checks it only against the passed count. A missing argument
// reads as undefined and reports an error, yet the getter still returns true.
bool GetArgument(CInstance*, int32_t index, RValue* out) {
  if (RValue* argument = ArgumentSlot(index)) {
    RValue_Copy(out, argument);
  } else {
    RValue_SetUndefined(out);
    VM_ReportErrorText("illegal access of argument, argument is not provided to script");
  }
  return true;
}
bool SetArgument(CInstance* self, int32_t index, RValue* v) {
  // An index outside 0..15, negative ones included, writes slot 0. For example, argument[20] = x
  // replaces argument0 when at least one argument was passed.
  const int32_t slot = index >= 0 && index < kArgumentRows ? index : 0;
  if (RValue* argument = ArgumentSlot(slot)) RValue_SetIndexed(argument, v, self, WHOLE_VALUE_INDEX);
  return true;
}
// N fixes the slot at compile time, and the row's index goes on to RValue_GetIndexed as an element
// index. A slot past the passed count reads as undefined without the error report that GetArgument
// makes.
template <int32_t N>
bool GetArgumentN(CInstance* self, int32_t index, RValue* out) {
  RValue* argument = ArgumentSlot(N);
  if (argument == nullptr) {
    RValue_SetUndefined(out);
    return true;
  }
  RValue_GetIndexed(out, argument, self, index, false, false);
  return true;
}
template <int32_t N>
bool SetArgumentN(CInstance* self, int32_t index, RValue* v) {
  // A write to a slot past the passed count is dropped without notice.
  if (RValue* argument = ArgumentSlot(N)) RValue_SetIndexed(argument, v, self, index);
  return true;
}
bool GetArgumentCount(CInstance*, int32_t, RValue* out) {
  // With no argument area the count reads 0, whatever g_CurrentArgCount holds.
  return Real(out, g_CurrentArgs != nullptr ? g_CurrentArgCount : 0);
}

// The fold runs N from 0 to kArgumentRows - 1 in order, giving each row its own GetArgumentN<N>
// and SetArgumentN<N>. kNames must therefore hold kArgumentRows entries.
template <int32_t... N>
void AddArgumentRows(std::integer_sequence<int32_t, N...>) {
  static const char* const kNames[] = {"argument0",  "argument1",  "argument2",  "argument3",
                                       "argument4",  "argument5",  "argument6",  "argument7",
                                       "argument8",  "argument9",  "argument10", "argument11",
                                       "argument12", "argument13", "argument14", "argument15"};
  (Variable_BuiltIn_Add(kNames[N], GetArgumentN<N>, SetArgumentN<N>, true), ...);
}

// A directory text ends in a separator. The platform's own, '/', is
// appended where one is missing; an empty text stays empty.
bool DirectoryText(RValue* out, const char* text) {
  // A null text is treated as empty.
  std::string directory = text != nullptr ? text : "";
  // Either separator counts as the end. "saves" becomes "saves/", "saves\" stays as it is, and ""
  // stays empty.
  if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';
  RValue_SetString(out, directory.c_str());
  return true;
}

bool GetDisplayName(CInstance*, int32_t, RValue* out) {
  const char* name = g_GameHeader.display_name;
  // Without a display name in the header, a fixed fallback text is returned.
  RValue_SetString(out, name != nullptr ? name : "Made with Brisklume: Tessor");
  return true;
}
bool GetProjectName(CInstance*, int32_t, RValue* out) {
  const char* name = g_GameHeader.project_name;
  RValue_SetString(out, name != nullptr ? name : "");
  return true;
}
bool GetSaveId(CInstance*, int32_t, RValue* out) { return DirectoryText(out, GetSavePrePend()); }
bool GetWorkingDirectory(CInstance*, int32_t, RValue* out) {
  return DirectoryText(out, Variable_BuiltIn_WorkingDirectory());
}
bool GetTempDirectory(CInstance*, int32_t, RValue* out) {
  char* directory = Platform_GetTempDirectory();
  DirectoryText(out, directory);
  // The platform's buffer is released once DirectoryText has built its own std::string from it.
  MM_Free(directory);
  return true;
}
bool GetProgramDirectory(CInstance*, int32_t, RValue* out) {
  char* directory = Path_GetDirectory(GetExecutablePath(), false);
  DirectoryText(out, directory);
  MM_Free(directory);
  return true;
}

// A caption without text reads as the empty string. Only a string can
// become a caption: any other value leaves it as it is.
template <RefCountedString* RunGlobals::*Field>
bool GetCaption(CInstance*, int32_t, RValue* out) {
  // The member pointer selects which of the three captions this instantiation reads.
  const RefCountedString* caption = g_RunGlobals.*Field;
  if (caption != nullptr) {
    RValue_SetStringClone(out, caption);
  } else {
    RValue_SetString(out, "");
  }
  return true;
}
template <RefCountedString* RunGlobals::*Field>
bool SetCaption(CInstance*, int32_t, RValue* v) {
  // A non-string, or a string kind with a null pointer, leaves the caption as it is and still
  // reports success.
  if ((v->kind & KIND_MASK) != KIND_STRING || v->str == nullptr) return true;
  // The new string takes its reference before the old one is released. Writing the caption's own
  // current string back therefore never drops its count to zero in between.
  RefCountedString_AddRef(v->str);
  g_RunGlobals.*Field = RefCountedString_ReleaseNull(g_RunGlobals.*Field);
  g_RunGlobals.*Field = v->str;
  return true;
}

// fps has no setter and reads g_FramesPerSecond as it stands.
bool GetFps(CInstance*, int32_t, RValue* out) { return Real(out, g_FramesPerSecond); }
// The rate the debug overlay measured over the last frame's scene.
bool GetFpsReal(CInstance*, int32_t, RValue* out) { return Real(out, DebugOverlay_FrameRate()); }

bool GetErrorOccurred(CInstance*, int32_t, RValue* out) {
  return Real(out, Error_Occurred() ? 1.0 : 0.0);
}
// Only a number sets the flag; any other value leaves it.
bool SetErrorOccurred(CInstance*, int32_t, RValue* v) {
  // The number is compared against 0.5: 0.5 and 1 set the flag, while 0.4 and any negative value
  // clear it.
  if ((v->kind & KIND_MASK) == KIND_NUMBER) Error_SetOccurred(v->real >= 0.5);
  return true;
}
bool GetErrorLast(CInstance*, int32_t, RValue* out) {
  // With no recorded error text, the row reads the empty string.
  const RefCountedString* text = Error_LastText();
  if (text != nullptr) {
    RValue_SetStringClone(out, text);
  } else {
    RValue_SetString(out, "");
  }
  return true;
}
bool SetErrorLast(CInstance*, int32_t, RValue* v) {
  // Only a non-null string replaces the last error text; any other value is ignored.
  if ((v->kind & KIND_MASK) == KIND_STRING && v->str != nullptr) Error_SetLastText(v->str);
  return true;
}

}  // namespace

void VariableRows_AddScriptContext() {
  Variable_BuiltIn_Add("argument_relative", GetZero, nullptr, false);
  // Rows are appended in call order, so argument0 to argument15 come between argument and
  // argument_count.
  Variable_BuiltIn_Add("argument", GetArgument, SetArgument, true);
  AddArgumentRows(std::make_integer_sequence<int32_t, kArgumentRows>{});
  Variable_BuiltIn_Add("argument_count", GetArgumentCount, nullptr, false);
}

void VariableRows_AddGameIdentity() {
  Variable_BuiltIn_Add("game_display_name", GetDisplayName, nullptr, false);
  Variable_BuiltIn_Add("game_project_name", GetProjectName, nullptr, false);
  Variable_BuiltIn_Add("game_save_id", GetSaveId, nullptr, false);
  Variable_BuiltIn_Add("working_directory", GetWorkingDirectory, nullptr, false);
  Variable_BuiltIn_Add("temp_directory", GetTempDirectory, nullptr, false);
  Variable_BuiltIn_Add("program_directory", GetProgramDirectory, nullptr, false);
}

void VariableRows_AddCaptions() {
  Variable_BuiltIn_Add("caption_score", GetCaption<&RunGlobals::caption_score>,
                       SetCaption<&RunGlobals::caption_score>, true);
  Variable_BuiltIn_Add("caption_lives", GetCaption<&RunGlobals::caption_lives>,
                       SetCaption<&RunGlobals::caption_lives>, true);
  Variable_BuiltIn_Add("caption_health", GetCaption<&RunGlobals::caption_health>,
                       SetCaption<&RunGlobals::caption_health>, true);
}

void VariableRows_AddFrameRates() {
  Variable_BuiltIn_Add("fps", GetFps, nullptr, false);
  Variable_BuiltIn_Add("fps_real", GetFpsReal, nullptr, false);
}

void VariableRows_AddErrors() {
  Variable_BuiltIn_Add("error_occurred", GetErrorOccurred, SetErrorOccurred, true);
  Variable_BuiltIn_Add("error_last", GetErrorLast, SetErrorLast, true);
}
