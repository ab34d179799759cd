// The registrar of the math builtins' source family: the numeric rows of
// builtins_math.cpp and, at their places, the rows of the type, array and
// text families.
#pragma once

void Function_Math_Register();
