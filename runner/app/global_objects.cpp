/*
 * Builds the standard objects of the struct runtime when a game's header chunk is read, and later
 * a "resource" object that maps asset names to their indices. GlobalObjects_InstallServices
 * registers the header rows: HeaderRead is the load step of all three header tags and runs
 * JS_InitGlobalObjects, while BuildResources, the GEN8 row's prepare step, runs
 * JS_BuildResourceObject. Both act only when the header enables the object runtime and the global
 * object already exists. JS_InitGlobalObject fills the global object, links it to the object
 * prototype and places the builtin-name object "bl" behind the global scope.
 */
#include "runner/app/global_objects.h"

#include <cstring>
#include <string_view>

#include "runner/audio/audio_playback.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/code_constant.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/js_function_prototype.h"
#include "runner/core/script/script_table.h"
#include "runner/core/structs/js_array_prototype.h"
#include "runner/core/structs/js_conversion_builtins.h"
#include "runner/core/structs/js_date_object.h"
#include "runner/core/structs/js_error_objects.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_global_functions.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_math_object.h"
#include "runner/core/structs/js_number_object.h"
#include "runner/core/structs/js_object.h"
#include "runner/core/structs/js_object_prototype.h"
#include "runner/core/structs/js_regexp_object.h"
#include "runner/core/structs/js_string_object.h"
#include "runner/data/chunk_handlers.h"
#include "runner/ds/js_json_object.h"
#include "runner/graphics/sprites/background_table.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/shader_table.h"
#include "runner/world/instances/legacy_variables.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/path_table.h"
#include "runner/world/instances/timeline_table.h"
#include "runner/world/rooms/room_table.h"

namespace {

// Published names are enumerable, and the global functions below are hidden instead.
constexpr uint32_t kPublished = JS_PROPERTY_ENUMERABLE;
constexpr uint32_t kGlobalFunction = JS_PROPERTY_HIDDEN;

// Creates the object through an RValue that starts undefined, then reads the object pointer out of
// that value.
KKObjectBase* NewPlainObject() {
  RValue value;
  RValue_SetUndefined(&value);
  JS_NewPlainObject(&value);
  return value.obj;
}

// Gathers into one enumerable object the builtin functions that have a routine, the code constants
// as values, and the legacy builtin variables as getter and setter accessors.
KKObjectBase* BuildBuiltinNameObject() {
  KKObjectBase* names = NewPlainObject();
  for (int32_t row = 0; row < g_BuiltinFunctionCount; ++row) {
    const BuiltinFunctionEntry& entry = g_BuiltinFunctions[row];
    // A row without a routine leaves no member.
    if (entry.function == nullptr) continue;
    names->AddObjectMember(entry.name,
                           JS_NewNativeFunction(entry.function, entry.argument_count, false),
                           kPublished);
  }
  // The object answers as "global" nowhere: that name is the global object's.
  for (int32_t row = 0; row < Code_Constant_Count(); ++row) {
    const char* name = Code_Constant_Name(row);
    if (std::strcmp(name, "global") == 0) continue;
    names->AddValueMember(name, Code_Constant_Value(row), kPublished);
  }
  // The variables published are the legacy ones; a name without a row is
  // skipped.
  for (int32_t row = 0; row < g_BuiltinVariableCount; ++row) {
    const BuiltinVariableEntry& entry = g_BuiltinVariables[row];
    if (entry.name == nullptr || !IsLegacyVariableName(entry.name)) continue;
    names->AddObjectMember(entry.name, JS_NewNativeAccessor(entry.getter, entry.setter),
                           kPublished);
  }
  return names;
}

// One asset kind for the resource object: its count and an index-to-name look-up.
struct AssetTable {
  int32_t (*count)();
  // Null when no asset is at the index.
  const char* (*name)(int32_t index);
};

// Adapts a kind's exists and name getters into one look-up that yields null for an empty slot, so
// gaps in a table add no member.
template <bool (*exists)(int32_t), const char* (*name)(int32_t)>
const char* NameIfExists(int32_t index) {
  return exists(index) ? name(index) : nullptr;
}

// Wraps the shader state's count so it fits the table's count pointer.
int32_t ShaderCount() { return g_ShaderState.count; }

// The order decides which asset a shared name keeps: the later table's.
// Scripts go by their names without the stored "vsl_Script_" prefix, as the
// asset look-up by name takes them; shaders by their index in the table.
constexpr AssetTable kAssetTables[] = {
    {Object_Count, NameIfExists<Object_Exists, Object_GetName>},
    {Sprite_Count, NameIfExists<Sprite_Exists, Sprite_GetName>},
    {Audio_GetSoundCount, Audio_GetSoundName},
    {Background_Count, NameIfExists<Background_Exists, Background_GetName>},
    {Path_Count, NameIfExists<Path_Exists, Path_GetName>},
    {Font_Count, NameIfExists<Font_Exists, Font_GetName>},
    {TimeLine_Count, NameIfExists<TimeLine_Exists, TimeLine_GetName>},
    {Script_Count, NameIfExists<Script_Exists, Script_GetName>},
    {Room_Count, NameIfExists<Room_Exists, Room_GetName>},
    {ShaderCount, NameIfExists<Shader_Exists, Shader_GetName>},
};

// The load step ignores the chunk's bytes and always returns true, so it never fails the load,
// whatever the flags are.
bool HeaderRead(const DataImage&, uint64_t, uint64_t) {
  if (g_GameHeaderFlags.object_runtime && g_JSGlobalObject != nullptr) JS_InitGlobalObjects();
  return true;
}

// The header's prepare step is the first: every asset table is loaded and
// no script has run yet.
bool BuildResources() {
  if (g_GameHeaderFlags.object_runtime && g_JSGlobalObject != nullptr) JS_BuildResourceObject();
  return true;
}

}  // namespace

void JS_InitGlobalObject() {
  KKObjectBase* global = g_JSGlobalObject;
  RValue undefined;
  RValue_SetUndefined(&undefined);
  global->AddValueMember("undefined", &undefined, 0);
  global->AddValueMember("NaN", &g_JSNaN, 0);
  RValue infinity;
  // The IEEE 754 bit pattern of positive infinity, written through the 64-bit integer view of the
  // value.
  infinity.i64 = 0x7FF0000000000000;
  infinity.flags = 0;
  infinity.kind = KIND_NUMBER;
  global->AddValueMember("Infinity", &infinity, 0);

  // Each is added with an argument count of 0, and the four URI names all map to the same routine.
  const struct {
    const char* name;
    BuiltinRoutine function;
  } functions[] = {
      {"isNaN", JS_IsNaN},
      {"isFinite", JS_IsFinite},
      {"parseInt", JS_ParseInt},
      {"parseFloat", JS_ParseFloat},
      {"decodeURI", JS_UnimplementedFunction},
      {"decodeURIComponent", JS_UnimplementedFunction},
      {"encodeURI", JS_UnimplementedFunction},
      {"encodeURIComponent", JS_UnimplementedFunction},
  };
  for (const auto& f : functions) {
    // Global functions are hidden, unlike the published members added below.
    global->AddObjectMember(f.name, JS_NewNativeFunction(f.function, 0, false), kGlobalFunction);
  }

  global->prototype = g_JSObjectPrototype;
  // Each pointer store into a collected object is followed by a write barrier: here the prototype,
  // later the scope link.
  GC_WriteBarrier(global, g_JSObjectPrototype);
  global->flags |= OBJECT_FLAG_EXTENSIBLE;
  global->class_name = "Object";
  global->get_callback = JS_Object_Get;
  global->put_callback = JS_Object_Put;
  global->delete_callback = JS_Object_Delete;

  KKObjectBase* names = BuildBuiltinNameObject();
  global->AddObjectMember("bl", names, kPublished);
  // A self-reference, so scripts reach the global object by name.
  global->AddObjectMember("global", global, kPublished);

  // Name look-ups that walk past the global scope end in the builtins.
  if (g_JSGlobalScope != nullptr) {
    g_JSGlobalScope->scope_link = names;
    GC_WriteBarrier(g_JSGlobalScope, names);
  }
  // The builtin object ends the scope chain, so a name missing there ends the look-up.
  names->scope_link = nullptr;
}

void JS_InitGlobalObjects() {
  JS_InitFunctionPrototype();
  JS_InitGlobalObject();
  JS_InitObjectPrototype();
  JS_InitArrayPrototype();
  JS_InitStringPrototype();
  JS_InitMathObject();
  JS_InitBooleanPrototype();
  JS_InitErrorPrototypes();
  JS_InitNumberPrototype();
  JS_InitDatePrototype();
  JS_InitRegExpPrototype();
  JS_InitJSONObject();
}

void JS_BuildResourceObject() {
  KKObjectBase* resources = NewPlainObject();
  // Each asset's value is its index as a double; for example, the third sprite adds its name with
  // the value 2.
  for (const AssetTable& table : kAssetTables) {
    const int32_t count = table.count();
    for (int32_t index = 0; index < count; ++index) {
      if (const char* name = table.name(index)) {
        resources->AddRealMember(name, double(index), kPublished);
      }
    }
  }
  // Each call builds a new object and hangs it on the global object under "resource".
  g_JSGlobalObject->AddObjectMember("resource", resources, kPublished);
}

void GlobalObjects_InstallServices() {
  // Only GEN8 has a prepare step, so only that header builds the resource object; GEN7 and GENL
  // get the standard objects alone.
  static constexpr ChunkHandler kRows[] = {
      {.tag = "GEN8", .load = HeaderRead, .prepare = BuildResources},
      {.tag = "GEN7", .load = HeaderRead},
      {.tag = "GENL", .load = HeaderRead},
  };
  ChunkHandlers_Register(kRows);
}
