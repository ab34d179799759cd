// The JSON builtins' rows; the file family's registrar places them.
#pragma once

// json_encode, json_decode, json_stringify, json_parse, in that order.
void JsonBuiltins_Register();
