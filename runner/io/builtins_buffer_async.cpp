// The asynchronous buffer builtins: buffer_save_async and buffer_load_async
// queue files, alone or into the open group, which
// buffer_async_group_begin and buffer_async_group_end bracket.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/io/allowed_paths.h"
#include "runner/io/buffer.h"
#include "runner/io/buffer_async.h"

namespace {

// Name of the open group, or empty when none is open. While it is set, save and load calls only
// queue their entries and return -1; buffer_async_group_end starts them.
std::optional<std::string> g_group;
// Queued saves. This list and the loads list are never both non-empty: each queuing call refuses
// while the other list holds entries, and outside a group each list is handed off at once.
AsyncSaveLoadList g_pending_saves;
AsyncSaveLoadList g_pending_loads;

// Group name passed to the start for a call made while no group is open.
constexpr char kDefaultGroup[] = "default";

// The old value is freed before the number is stored, so a result that held a string is released.
void SetNumber(RValue& result, double x) {
  RValue_Free(&result);
  RValue_SetReal(&result, x);
}

// The buffer of argument 0, or null after "Illegal Buffer Index".
IBuffer* BufferArg(RValue* args, int32_t* index) {
  *index = Arg_GetInt32(args, 0);
  IBuffer* buffer = Buffer_Get(*index);
  if (buffer == nullptr) VM_ReportError("Illegal Buffer Index %d", *index);
  return buffer;
}

void F_BufferAsyncGroupBegin(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Groups do not nest: a second begin before the end is refused and leaves the first group open.
  if (g_group) {
    VM_ReportError("only one buffer group at a time");
    return;
  }
  const char* name = Arg_GetString(args, 0);
  // A null name becomes an empty group name, which passes the character check below.
  const std::string group = name != nullptr ? name : "";
  // Whitespace and both slash kinds are refused; for example "saves/a" fails on the '/' at index
  // 5.
  if (group.find_first_of(" \t\r\n\\/") != std::string::npos) {
    VM_ReportError("Group name should not contain whitespace or slash characters.");
    return;
  }
  g_group = group;
}

void F_BufferAsyncGroupEnd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // -1 stays the result on every failing path below.
  SetNumber(result, -1);
  if (!g_group) {
    VM_ReportError("no matching buffer_group_begin");
    return;
  }
  // Closed on every way out, the "no content" error included.
  const std::string group = std::move(*g_group);
  // The name is moved out before the reset because the reset destroys the stored string.
  g_group.reset();
  // At most one list can hold entries, so this order only decides which kind of start is called.
  if (!g_pending_loads.empty()) {
    // std::exchange hands the whole queue to the start and leaves the global list empty for the
    // next group.
    SetNumber(result,
              AsyncSaveLoad_Start(false, std::exchange(g_pending_loads, {}), group.c_str()));
  } else if (!g_pending_saves.empty()) {
    SetNumber(result, AsyncSaveLoad_Start(true, std::exchange(g_pending_saves, {}), group.c_str()));
  } else {
    VM_ReportError("no content in group to save");
  }
}

void F_BufferAsyncGroupOption(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // 0 for null and unknown options; only the three dialog options below give 1.
  SetNumber(result, 0);
  const char* option = Arg_GetString(args, 0);
  if (option == nullptr) return;
  const std::string name = option;
  // The console platforms' dialog and slot options have no effect here.
  if (name == "subtitle" || name == "slottitle" || name == "showdialog") {
    SetNumber(result, 1);
  } else if (name == "temprloc") {
    const char* path = Arg_GetString(args, 1);
    // The path in argument 1 is added to the write-allowed paths; a null path is ignored.
    if (path != nullptr) LoadSave_AddAllowedPath(&g_WriteAllowedPaths, path, true);
  } else if (name != "savepadindex" && name != "saveslotsize" && name != "vita_outofspace_msg" &&
             name != "accountindex") {
    DebugOutputConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
  }
}

void F_BufferSaveAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // -1 unless a start is made below.
  SetNumber(result, -1);
  // A group holds only one kind, so a save is refused while loads are queued.
  if (!g_pending_loads.empty()) {
    VM_ReportError("mixing async save and loads in the same group");
    return;
  }
  int32_t index = 0;
  IBuffer* buffer = BufferArg(args, &index);
  if (buffer == nullptr) return;
  const char* name = Arg_GetString(args, 1);
  // Clipped to the buffer's bytes; a negative size means all to the end.
  const int32_t offset = std::clamp(Arg_GetInt32(args, 2), 0, buffer->size);
  int32_t size = Arg_GetInt32(args, 3);
  // A negative size or a size past the end is cut to the bytes left; for example, with a 100-byte
  // buffer, offset 30 and size 200 give 70, and size -1 also gives 70.
  if (size < 0 || size > buffer->size - offset) size = buffer->size - offset;
  AsyncSaveLoadEntry entry;
  entry.file_name = name != nullptr ? name : "";
  // The bytes are copied now, so later changes to the buffer do not reach the queued save. A zero
  // size copies nothing.
  if (size > 0) entry.data.assign(buffer->data + offset, buffer->data + offset + size);
  entry.size = size;
  entry.offset = offset;
  g_pending_saves.push_back(std::move(entry));
  // Inside a group the result stays -1 and the entry waits for the group's end.
  if (g_group) return;
  // Outside a group the single entry starts at once under the default group, and the result is
  // what the start returns.
  SetNumber(result, AsyncSaveLoad_Start(true, std::exchange(g_pending_saves, {}), kDefaultGroup));
}

void F_BufferLoadAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetNumber(result, -1);
  // The same no-mixing rule as for saves, checked from the other side.
  if (!g_pending_saves.empty()) {
    VM_ReportError("mixing async save and loads in the same group");
    return;
  }
  int32_t index = 0;
  IBuffer* buffer = BufferArg(args, &index);
  if (buffer == nullptr) return;
  const char* name = Arg_GetString(args, 1);
  AsyncSaveLoadEntry entry;
  // A load records the buffer's index and serial instead of bytes.
  entry.buffer_index = index;
  entry.buffer_serial = Buffer_Serial(index);
  entry.file_name = name != nullptr ? name : "";
  // Offset and size are passed on as given, without the clamping that saves apply.
  entry.offset = Arg_GetInt32(args, 2);
  entry.size = Arg_GetInt32(args, 3);
  // The queued entry takes a reference on the buffer.
  buffer->AddRef();
  g_pending_loads.push_back(std::move(entry));
  if (g_group) return;
  SetNumber(result, AsyncSaveLoad_Start(false, std::exchange(g_pending_loads, {}), kDefaultGroup));
}

}  // namespace

void Buffer_RegisterAsyncFunctions() {
  // A new start has no group open and nothing queued.
  g_group.reset();
  g_pending_saves.clear();
  g_pending_loads.clear();
  // The last column matches the number of arguments each handler reads.
  static constexpr BuiltinRow kRows[] = {
      {"buffer_save_async", F_BufferSaveAsync, 4},
      {"buffer_load_async", F_BufferLoadAsync, 4},
      {"buffer_async_group_begin", F_BufferAsyncGroupBegin, 1},
      {"buffer_async_group_end", F_BufferAsyncGroupEnd, 0},
      {"buffer_async_group_option", F_BufferAsyncGroupOption, 2},
  };
  BuiltinRows_Register(kRows);
}
