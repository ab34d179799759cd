// Fuzz target of the game data loader: each input is taken as a data file
// (both loading passes), as a debug companion file and as an "options.ini"
// text. Nothing may read outside the input, crash or leak. The sounds it
// reads are prepared on a context that is never mixed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "runner/audio/alc_device.h"
#include "runner/audio/audio_install.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/kkopenal.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/vm_services.h"
#include "runner/core/structs/js_services.h"
#include "runner/data/data_file.h"
#include "runner/data/debug_file.h"
#include "runner/data/options.h"
#include "runner/io/ini_file.h"
#include "runner/world/instances/instance_targets.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/rooms/room_table.h"

namespace {

// The builtin the seeds' function tables name, so linking gets past them.
void FuzzBuiltin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}


// The input in the block shape the loader reads files into
// (LoadSave_ReadFileUTF8): a memory-manager block of size + 1 bytes whose
// last byte is 0, so the fuzzer tests the loader on the memory it runs on.
uint8_t* LoadedBlock(const uint8_t* data, size_t size) {
  auto* block = static_cast<uint8_t*>(MM_AllocNoZero(size + 1));
  std::memcpy(block, data, size);
  block[size] = 0;
  return block;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_StartScriptRuntime();
  Instances_InstallServices();
  Rooms_InstallServices();
  Code_Function_Register("fuzz_builtin", FuzzBuiltin, 0, false);
  Audio_InstallServices();
  alcMakeContextCurrent(alcCreateContext(new ALCdevice_struct()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;

  // Held as the loaded game data, which linking patches in place and
  // FreeGameData frees.
  g_LoadedGameData.image = LoadedBlock(data, size);
  g_LoadedGameData.size = int32_t(size);
  if (ReadGameHeader(g_LoadedGameData.image, g_LoadedGameData.size) && LoadGameData()) {
    g_Audio.enabled = true;
    Audio_Prepare();
  }
  // The sample buffers refer to the image: they go first.
  Audio_Reset();
  Room_FreeAll();
  Code_Free();
  Object_Free();
  FreeGameData();

  DebugFile_Scan(LoadedBlock(data, size), size);
  for (int32_t i = -1; i < 4; ++i) {
    Code_GetDebugInfo(i);
    DebugFile_SourceText(i);
    DebugFile_InstanceName(i);
  }
  DebugFile_Free();

  std::vector<char> text(data, data + size);
  text.push_back('\0');
  IniFile ini;
  ini.OpenFromString(text.data());
  Options_ReadIni(&ini);
  ini.WriteString("DEFAULT", "Debug", "0");
  MM_Free(ini.BuildText());
  return 0;
}
