// The steps the cipher entry points share: their optional key and cipher
// arguments over the library's defaults, the default ciphers' call of the
// built-in one, and the call of whichever cipher was chosen.
#pragma once

#include <cstdint>

#include "runner/core/foundation/function_types.h"

class CInstance;
class CompiledCallScope;
struct RValue;

// The default cipher of an entry point, in a call scope of its own from
// `line`: `cipher` (the built-in encipherer or decipherer) of (text, key).
RValue& JsonsCipher_Default(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                            RValue** args, const char* name, int32_t line,
                            CompiledScriptFunction cipher);

// jsons_encrypt and jsons_decrypt: (value [, key [, cipher]]). Key and
// cipher start as the built-in key and a method of `default_cipher`; a
// count outside 1-3 is reported.
void JsonsCipher_ValueArgs(CompiledCallScope& scope, CInstance* self, int32_t argc, RValue** args,
                           CompiledScriptFunction default_cipher, RValue* key, RValue* cipher);

// The file forms: the key and cipher stand at `first` and first + 1, both
// or the key alone may be left out; any other count is reported with
// `expected`.
void JsonsCipher_FileArgs(CompiledCallScope& scope, CInstance* self, int32_t argc, RValue** args,
                          int32_t first, const char* expected,
                          CompiledScriptFunction default_cipher, RValue* key, RValue* cipher);

// The cipher of (text, key): called as a method when `is_method` holds,
// else through script_execute.
RValue& JsonsCipher_Call(CInstance* self, CInstance* other, RValue& result,
                         const RValue* is_method, const RValue* cipher, RValue* text, RValue* key);
