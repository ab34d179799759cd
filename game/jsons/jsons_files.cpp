// JSON text files: jsons_load and jsons_load_safe decode a whole file,
// jsons_save writes a value's JSON text as a file's whole content. The save
// encodes before it opens, so a value that cannot be encoded leaves the
// file as it was.
#include "game/jsons/jsons_file_text.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_kit.h"

namespace {

RValue& Load(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args,
             const char* name, CompiledScriptFunction decode) {
  CompiledCallScope scope(name, self, 1);
  RValue_Free(&result);
  Local text;
  JsonsFile_ReadWhole(self, Jsons_Arg(argc, args, 0), &text.value);
  scope.SetLine(2);
  RValue* pointer = &text.value;
  return decode(self, other, result, 1, &pointer);
}

}  // namespace

RValue& Jsons_Load(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                   RValue** args) {
  return Load(self, other, result, argc, args, "vsl_Script_jsons_load", Jsons_Decode);
}

RValue& Jsons_LoadSafe(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                       RValue** args) {
  return Load(self, other, result, argc, args, "vsl_Script_jsons_load_safe", Jsons_DecodeSafe);
}

RValue& Jsons_Save(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                   RValue** args) {
  CompiledCallScope scope("vsl_Script_jsons_save", self, 1);
  RValue_Free(&result);
  RValue_SetUndefined(&result);
  Local text;
  RValue* value = const_cast<RValue*>(Jsons_Arg(argc, args, 1));
  Jsons_Encode(self, other, text.value, 1, &value);
  scope.SetLine(2);
  JsonsFile_WriteWhole(self, Jsons_Arg(argc, args, 0), &text.value);
  return result;
}
