// Which of the compiled game's code entries are scripts and constructors.
#include "game/code_rows.h"

#include <cstring>

namespace {

// One flag per code entry, in the order of code_rows.def. Constructor, struct-literal and
// library-constructor entries are true.
constexpr bool kConstructor[kGameCodeRowCount] = {
#define ROW(id, body) false,
#define CONSTRUCTOR(id, body) true,
#define STRUCT_LITERAL(id, body, name) true,
#define LIBRARY_ROW(id, name) false,
#define LIBRARY_CONSTRUCTOR(id, name) true,
#include "game/code_rows.def"
};

}  // namespace

// Exact, case-sensitive match. The first matching row wins, and -1 means no row has that name.
int32_t GameCodeRow_Find(const char* name) {
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) {
    if (std::strcmp(kGameCodeRowNames[row], name) == 0) return row;
  }
  return -1;
}

// The bounds check makes -1 from GameCodeRow_Find count as not a script.
bool GameCodeRow_IsScript(int32_t row) {
  return row >= 0 && row < kGameCodeRowCount &&
         std::strncmp(kGameCodeRowNames[row], "vsl_Script_", 11) == 0;
}

bool GameCodeRow_IsConstructor(int32_t row) {
  // A flagged row counts only if it is also named as a script.
  return GameCodeRow_IsScript(row) && kConstructor[row];
}
