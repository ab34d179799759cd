// Names of the built-in variables that predate native instance properties.
#pragma once

bool IsLegacyVariableName(const char* name);
