// The builtins' current INI document.
#include "runner/io/ini_current.h"

#include <cstdio>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/io/ini_file.h"

namespace {

// The one current document, owned here; null when none is open.
IniFile* g_current = nullptr;

// The built text is only wanted for its side effect of writing a changed file, so it is freed at
// once.
void CloseCurrent() { MM_Free(Ini_Close()); }

}  // namespace

void Ini_Open(const char* file_name) {
  if (file_name == nullptr || file_name[0] == '\0') return;
  CloseCurrent();
  // No text is held yet, so Parse reads the file itself.
  g_current = new IniFile(file_name, false);
}

void Ini_OpenFromString(const char* text) {
  CloseCurrent();
  g_current = new IniFile();
  // A document with no file name, so BuildText never writes it anywhere.
  g_current->OpenFromString(text != nullptr ? text : "");
}

char* Ini_Close() {
  if (g_current == nullptr) return nullptr;
  char* text = g_current->BuildText();
  delete g_current;
  g_current = nullptr;
  return text;
}

void Ini_WriteReal(const char* section, const char* key, double number) {
  if (g_current == nullptr) {
    VM_ReportErrorText("Trying to write to undefined INI file");
    return;
  }
  char text[256];
  // "%f" always gives six decimals, for example 2.5 becomes "2.500000".
  std::snprintf(text, sizeof text, "%f", number);
  g_current->WriteString(section, key, text);
}

IniFile* Ini_Current() { return g_current; }

void Ini_Reset() {
  // No BuildText runs here, so unsaved changes are lost.
  delete g_current;
  g_current = nullptr;
}
