// Extension packages from the game data: each names native library files
// and the functions scripts may call in them. Preparation defines every
// function as an external function (dll_calls.h); function id n answers to
// the script function number 500000 + n. The engine maker's own package
// (folder "VaelGames") is dropped at preparation.
#pragma once

#include <cstdint>

struct DataImage;
struct RValue;

constexpr int32_t EXTENSION_MAX_ARGUMENT_TYPES = 16;
// Ids index the call tables: a package asking for more is refused.
constexpr int32_t EXTENSION_MAX_ID = 65535;

class CExtensionFunction;

class CExtensionConstant {
 public:
  virtual ~CExtensionConstant();
  char* name = nullptr;
  char* value = nullptr;
};

class CExtensionFunction {
 public:
  virtual ~CExtensionFunction();
  void SetName(const char* text);
  void SetExternalName(const char* text);
  // Indices above 15 are ignored; reading them answers 2 (real).
  void SetArgumentType(int32_t index, int32_t type);
  int32_t GetArgumentType(int32_t index) const;

  char* name = nullptr;
  char* external_name = nullptr;
  int32_t kind = 0;
  int32_t id = 0;
  int32_t argument_count = -1;
  int32_t argument_types[EXTENSION_MAX_ARGUMENT_TYPES] = {2, 2, 2, 2, 2, 2, 2, 2,
                                                          2, 2, 2, 2, 2, 2, 2, 2};
  int32_t return_type = 2;
  char* spare_text = nullptr;
  class CExtensionPackage* package = nullptr;
};

class CExtensionFile {
 public:
  virtual ~CExtensionFile();
  void SetFileName(const char* text);
  void SetInitName(const char* text);
  void SetFinalName(const char* text);
  // Deletes the objects beyond n and makes default ones for new slots.
  void SetFunctionCount(int32_t n);
  void SetConstantCount(int32_t n);

  char* file_name = nullptr;
  int32_t kind = 0;
  char* init_name = nullptr;
  char* final_name = nullptr;
  int32_t function_capacity = 0;
  CExtensionFunction** functions = nullptr;
  int32_t function_count = 0;
  int32_t constant_capacity = 0;
  CExtensionConstant** constants = nullptr;
  int32_t constant_count = 0;
};

class CExtensionPackage {
 public:
  // The folder text starts as "temp" and a random number.
  CExtensionPackage();
  virtual ~CExtensionPackage();
  void SetFolder(const char* text);
  void SetSecondText(const char* text);
  void SetThirdText(const char* text);
  void SetFileCount(int32_t n);
  // No texts but a new "temp%d" folder, no files.
  void Clear();
  // The first function of that exact name, in file then function order.
  CExtensionFunction* FindFunction(const char* name) const;

  char* second_text = nullptr;
  char* folder = nullptr;
  char* third_text = nullptr;
  int32_t file_capacity = 0;
  CExtensionFile** files = nullptr;
  int32_t file_count = 0;
};

// Reads the EXTN body into the registry (replacing what it held). False,
// after a line naming the fault, for a record or text outside the image, a
// function record offset of 0 or an id above EXTENSION_MAX_ID.
bool Extension_Load(const DataImage& image, uint64_t body, uint64_t length);
// Drops the maker's package, defines the constants and every function,
// builds the call tables. Always true.
bool Extension_Prepare();
// The initialisation (game start) or finalisation (game end) function of
// every file: a script "vsl_Script_" + name first, else the package's
// extension function of that name. False, after a runtime error, when
// neither exists.
bool Extension_RunInitFunctions();
bool Extension_RunFinalFunctions();
// Id of the first function with exactly that name across the packages, or -1.
int32_t Extension_FindFunction(const char* name);
// Runs extension function `index` with the argc values of args into result;
// false (result untouched) when no function has that id.
bool Extension_CallFunction(int32_t index, int32_t argc, RValue* args, RValue* result);
// Forgets every package and both tables.
void Extension_Free();
int32_t Extension_PackageCount();
// Null for an empty or dropped slot, or an index outside the slots.
const CExtensionPackage* Extension_Package(int32_t index);
int32_t Extension_HighestId();
// The external-function row of id (-1 none), or -2 outside the tables.
int32_t Extension_DLLRow(int32_t id);
// Lends the builtin table the name look-up and calls, registers the EXTN
// reader and the game start and end walks; start-up installs it once.
void Extension_InstallServices();
