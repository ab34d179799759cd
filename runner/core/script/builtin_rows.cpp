// Table registration with the colour/color twins.
#include "runner/core/script/builtin_rows.h"

#include <cstring>
#include <string>

#include "runner/core/script/code_function.h"

void BuiltinRows_Register(const BuiltinRow* rows, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const BuiltinRow& row = rows[i];
    Code_Function_Register(row.name, row.function, row.argument_count, true);
    if (row.spelling == kRowAsSpelt) continue;
    // strstr finds only the first occurrence, so only that one loses its u.
    const char* colour = std::strstr(row.name, "colour");
    if (colour == nullptr) continue;
    std::string twin(row.name);
    // The u sits 4 characters into the word, so make_colour_rgb gives the twin make_color_rgb.
    twin.erase(size_t(colour - row.name) + 4, 1);  // the u of colour
    Code_Function_Register(twin.c_str(), row.function, row.argument_count, true);
  }
}
