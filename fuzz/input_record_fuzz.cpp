// Fuzz target of the input layer's outside inputs: the bytes as a playback
// file read step by step, as the virtual-button block of a saved game, and
// as "options.ini" with its virtual-button sections; after each, one step
// of every keyboard and mouse builtin that reads the state, and a touch on
// the buttons loaded.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_constant.h"
#include "runner/core/script/code_function.h"
#include "runner/input/devices/builtins_keyboard.h"
#include "runner/input/devices/input_record.h"
#include "runner/input/devices/input_state.h"
#include "runner/input/devices/virtual_buttons.h"
#include "runner/io/buffer.h"
#include "runner/io/ini_file.h"

namespace {

std::string g_file;

const char* const kReaders[] = {
    "keyboard_check",     "keyboard_check_pressed",     "keyboard_check_released",
    "keyboard_check_direct", "mouse_check_button",      "mouse_check_button_pressed",
    "mouse_check_button_released", "mouse_wheel_up",    "mouse_wheel_down",
};

// Every reader on every key or button it takes, and the variables' texts.
void ReadEverything() {
  for (const char* name : kReaders) {
    int32_t row = -1;
    if (!Code_Function_Find(name, &row)) std::abort();
    const BuiltinFunctionEntry& entry = g_BuiltinFunctions[row];
    for (int32_t k = -1; k <= 256; ++k) {
      RValue argument;
      RValue_SetUndefined(&argument);
      RValue_SetReal(&argument, k);
      RValue result;
      RValue_SetUndefined(&result);
      entry.function(result, nullptr, nullptr, 1, &argument);
      RValue_Free(&result);
    }
  }
  char* text = IO_GetKeyboardString();
  MM_Free(text);
  IO_GetKeyboardLastChar();
  for (int32_t d = 0; d < IO_MOUSE_DEVICES; ++d) IO_GetMouseButton(d);
}

void Touch() {
  for (int32_t x : {0, 17, 400}) {
    g_IOPointersFrame[0] = {int32_t(0x80000003u), x, x, 0, 0};
    IO_TestVirtualButtons();
    ReadEverything();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  Code_Constant_RegisterBuiltins();
  Keyboard_RegisterFunctions();
  g_file = "/tmp/input_record_fuzz." + std::to_string(getpid()) + ".rec";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  IO_Reset();

  // A playback file, one record per step, then past its end.
  if (std::FILE* f = std::fopen(g_file.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  IO_OpenInputFile(false, true, g_file.c_str());
  for (size_t step = 0; step <= size / IO_RECORD_SIZE + 1; ++step) {
    IO_StartStep();
    ReadEverything();
  }
  IO_CloseInputFile();
  std::remove(g_file.c_str());

  // The saved game's block.
  IO_Reset();
  Buffer_Standard stream(int32_t(size > 0 ? size : 1), BUFFER_FIXED, 1);
  if (size > 0) stream.WriteBytes(1, data, int32_t(size));
  stream.Seek(BUFFER_SEEK_START, 0);
  IO_ReadVirtualButtons(&stream);
  Touch();

  // The options file.
  IO_Reset();
  const std::string text(reinterpret_cast<const char*>(data), size);
  IniFile ini;
  if (ini.OpenFromString(text.c_str())) IO_LoadVirtualButtons(&ini);
  Touch();
  IO_Reset();
  return 0;
}
