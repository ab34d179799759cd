// Test programs of the io layer and above end each test with its part of
// the reset: no buffer is left in the table, no file open, no path allowed.
#include "runner/io/allowed_paths.h"
#include "runner/io/buffer.h"
#include "runner/io/builtins_file.h"
#include "runner/io/parameter_services.h"
#include "tests/support/runtime_reset.h"

void Io_ResetForTests() {
  Function_File_Clear();
  LoadSave_FreeAllowedPaths();
  ParameterServices_Reset();
  Buffer_FreeAll();
}

namespace {

// The world's reset, when linked, takes the hook and calls this one itself.
const bool g_installed = [] {
  if (g_UpperLayersResetForTests == nullptr) g_UpperLayersResetForTests = Io_ResetForTests;
  return true;
}();

}  // namespace
