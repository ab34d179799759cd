// The ini_* builtins over the current INI document.
#include <cstdlib>
#include <cstring>
#include <string>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/io/builtins_file.h"
#include "runner/io/file_builtins_internal.h"
#include "runner/io/ini_current.h"
#include "runner/io/ini_file.h"

namespace {

// Returns the current INI document, or null after reporting the given text as a runtime error;
// every caller returns at once on null, leaving the result as it was.
IniFile* Document(const char* error) {
  IniFile* ini = Ini_Current();
  if (ini == nullptr) VM_ReportErrorText(error);
  return ini;
}

// These three differ only in the error wording, so a missing document names the kind of use:
// ini_read_*, key_exists and section_exists read; ini_write_string writes; the two deletes change.
IniFile* ForReading() { return Document("Trying to read from undefined INI file"); }
IniFile* ForWriting() { return Document("Trying to write to undefined INI file"); }
IniFile* ForChanging() { return Document("Trying to change undefined INI file"); }

// The longest prefix that is a decimal number (leading blanks, sign, digits,
// fraction, exponent); 0 when there is none.
double DecimalPrefix(const char* text) {
  // Worked trace: "  -12.5e3x" skips the blanks, takes the sign, 2 whole digits, 1 fraction digit
  // and the exponent "e3", so strtod sees "-12.5e3" and returns -12500.
  const char* p = text + std::strspn(text, " \t\r\n");
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  const size_t whole = std::strspn(p, "0123456789");
  p += whole;
  size_t fraction = 0;
  if (*p == '.') {
    fraction = std::strspn(p + 1, "0123456789");
    // The dot is taken only when there is a digit on one side of it: "5." and ".5" keep it, while
    // a lone "." or "-." falls to the zero below.
    if (whole + fraction > 0) p += 1 + fraction;
  }
  // Returned before the exponent is looked at, so "e5" and "+" both read as 0.
  if (whole + fraction == 0) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    const size_t digits = std::strspn(q, "0123456789");
    // An exponent without digits is left out: "1e+" reads as 1.
    if (digits > 0) p = q + digits;
  }
  // Only the measured prefix reaches strtod, so its own wider forms are never used: "0x1A" stops
  // after "0" and gives 0, and "inf" gives 0.
  return std::strtod(std::string(start, size_t(p - start)).c_str(), nullptr);
}

void F_IniOpenFromString(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Ini_OpenFromString(Arg_GetString(args, 0));
}

void F_IniOpen(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Ini_Open(Arg_GetString(args, 0));
}

void F_IniClose(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Ini_Close hands back the document's text in memory from MM_Alloc, or null; null becomes the
  // empty string, and the text is freed after FileBuiltins_SetText has it.
  char* text = Ini_Close();
  FileBuiltins_SetText(result, text != nullptr ? text : "");
  MM_Free(text);
}

void F_IniReadString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IniFile* ini = ForReading();
  if (ini == nullptr) return;
  IniKey* key = ini->FindKey(Arg_GetString(args, 0), Arg_GetString(args, 1));
  // The stored value is used when the key exists, even when it is empty; the third argument is
  // used only when the key is absent.
  FileBuiltins_SetText(result, key != nullptr ? key->value : Arg_GetString(args, 2));
}

void F_IniReadReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IniFile* ini = ForReading();
  if (ini == nullptr) return;
  IniKey* key = ini->FindKey(Arg_GetString(args, 0), Arg_GetString(args, 1));
  // A present key never falls back to the default: "12abc" reads as 12 and "abc" as 0; the third
  // argument is used only when the section or key is absent.
  FileBuiltins_SetNumber(result, key != nullptr ? DecimalPrefix(key->value) : Arg_GetReal(args, 2));
}

void F_IniWriteString(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  IniFile* ini = ForWriting();
  if (ini != nullptr) {
    ini->WriteString(Arg_GetString(args, 0), Arg_GetString(args, 1), Arg_GetString(args, 2));
  }
}

void F_IniWriteReal(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Ini_WriteReal(Arg_GetString(args, 0), Arg_GetString(args, 1), Arg_GetReal(args, 2));
}

void F_IniKeyExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IniFile* ini = ForReading();
  if (ini == nullptr) return;
  const bool found = ini->FindKey(Arg_GetString(args, 0), Arg_GetString(args, 1)) != nullptr;
  // Gives 1 or 0, never the pointer.
  FileBuiltins_SetNumber(result, found ? 1 : 0);
}

void F_IniSectionExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IniFile* ini = ForReading();
  if (ini != nullptr) {
    FileBuiltins_SetNumber(result, ini->FindSection(Arg_GetString(args, 0)) != nullptr ? 1 : 0);
  }
}

void F_IniKeyDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  IniFile* ini = ForChanging();
  if (ini != nullptr) ini->DeleteKey(Arg_GetString(args, 0), Arg_GetString(args, 1));
}

void F_IniSectionDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  IniFile* ini = ForChanging();
  if (ini != nullptr) ini->DeleteSection(Arg_GetString(args, 0));
}

}  // namespace

// Each row gives the script name, the function and the number of arguments it takes.
void IniBuiltins_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"ini_open_from_string", F_IniOpenFromString, 1},
      {"ini_open", F_IniOpen, 1},
      {"ini_close", F_IniClose, 0},
      {"ini_read_string", F_IniReadString, 3},
      {"ini_read_real", F_IniReadReal, 3},
      {"ini_write_string", F_IniWriteString, 3},
      {"ini_write_real", F_IniWriteReal, 3},
      {"ini_key_exists", F_IniKeyExists, 2},
      {"ini_section_exists", F_IniSectionExists, 1},
      {"ini_key_delete", F_IniKeyDelete, 2},
      {"ini_section_delete", F_IniSectionDelete, 1},
  };
  BuiltinRows_Register(kRows);
}
