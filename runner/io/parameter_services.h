// The command-line parameters kept at start-up, which the start-up layer
// above owns: parameter_count and parameter_string read them here.
#pragma once

#include <cstdint>

struct ParameterServices {
  int32_t (*count)();
  // Null outside 0 .. count - 1.
  const char* (*get)(int32_t index);
};

// Defaults: no parameters. Start-up installs the command line's.
extern ParameterServices g_ParameterServices;
void ParameterServices_Reset();
