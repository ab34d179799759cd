// Extension function names: filled by the extension loader, searched when
// function names are resolved at load time.
#include "runner/services/extension.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/foundation/ref_string.h"
#include "runner/script/code_function.h"

namespace {

char** g_function_names = nullptr;
int32_t g_function_count = 0;
int32_t g_function_capacity = 0;

}  // namespace

int32_t Extension_AddFunction(const char* name) {
  if (g_function_count == g_function_capacity) {
    g_function_capacity = g_function_capacity == 0 ? 16 : g_function_capacity * 2;
    g_function_names = static_cast<char**>(
        MM_ReAlloc(g_function_names, uint64_t(g_function_capacity) * sizeof(char*)));
  }
  g_function_names[g_function_count] = String_Duplicate(name);
  Code_Function_NamesChanged();
  return g_function_count++;
}

int32_t Extension_FindFunction(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < g_function_count; ++i) {
    if (g_function_names[i] != nullptr && std::strcmp(g_function_names[i], name) == 0) return i;
  }
  return -1;
}

int32_t Extension_Count() { return g_function_count; }

bool Extension_CallFunction(int32_t /*index*/, int32_t /*argc*/, RValue* /*args*/,
                            RValue* /*result*/) {
  return false;
}

void Extension_InstallServices() {
  g_ExtensionServices = {Extension_FindFunction, Extension_CallFunction};
  Code_Function_NamesChanged();
}
