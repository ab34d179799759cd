// Registers every builtin group in its fixed order while the first loading
// pass reads the header, writing each group's label to the start-up trace.
#pragma once

void InitVSLFunctions();
