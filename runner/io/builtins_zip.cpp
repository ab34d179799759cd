// zip_unzip: an archive from the save area or the bundle, extracted into a
// folder of the save area.
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/io/builtins_file.h"
#include "runner/io/file_builtins_internal.h"
#include "runner/io/load_save.h"
#include "runner/io/zip_extract.h"

namespace {

void F_ZipUnzip(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_Free(&result);
  RValue_SetReal(&result, 0);
  const char* name = Arg_GetString(args, 0);
  const char* folder = Arg_GetString(args, 1);
  char archive[1024];
  if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
    LoadSave_MapToBundlePath(archive, sizeof archive, name);
  } else {
    LoadSave_MapToSavePath(archive, sizeof archive, name);
  }
  char destination[1024];
  LoadSave_MapToSavePath(destination, sizeof destination, folder);
  // A refused destination would put the entries at the save area's root.
  if (destination[0] == '\0') return;
  RValue_SetReal(&result, Zip_ExtractArchive(archive, destination));
}

}  // namespace

void Zip_Register() {
  static constexpr BuiltinRow kRows[] = {{"zip_unzip", F_ZipUnzip, 2}};
  BuiltinRows_Register(kRows);
}
