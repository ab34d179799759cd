// Fuzz target of the extension packages: each input is a data image whose
// "EXTN" chunk (the whole input when it has none) is read, prepared and
// looked up, and every function id called. The game's folder is an empty
// scratch folder, so no definition finds a library to load: the fuzzer
// reaches the records, the tables and the refusals, never native code.
// Nothing may read outside the input, crash or leak.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "runner/base/data_image.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/data/chunk_walk.h"
#include "runner/io/save_area.h"
#include "runner/services/dll_calls.h"
#include "runner/services/extension.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  static char folder[] = "/tmp/extension_fuzz_XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  SaveArea_SetGameFile((std::string(folder) + "/game.win").c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DataImage image{data, size};
  uint64_t body = 0;
  uint64_t length = size;
  ChunkWalk walk(image);
  ChunkHeader chunk;
  while (DataFile_HasFormMagic(image) && walk.Next(&chunk)) {
    if (Chunk_Is(chunk, "EXTN")) {
      body = chunk.body;
      length = chunk.length;
      break;
    }
  }
  if (Extension_Load(image, body, length)) {
    Extension_Prepare();
    for (const char* name : {"ext_add", "ext_text", "", "maker"}) Extension_FindFunction(name);
    RValue args[2] = {};
    RValue_SetReal(&args[0], 1.0);
    RValue_SetReal(&args[1], 2.0);
    const int32_t highest = Extension_HighestId();
    for (int32_t id = -1; id <= highest + 1 && id < 64; ++id) {
      for (int32_t argc : {0, 2}) {
        RValue result{};
        Extension_CallFunction(id, argc, args, &result);
        RValue_Free(&result);
      }
    }
  }
  Extension_Free();
  DLLTable_SetLength(0);
  return 0;
}
