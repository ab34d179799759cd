// The temporary directory, worked out once at start-up and kept until the
// process ends.
#pragma once

// Works it out again from the environment, replacing the kept text.
void Platform_InitTempDirectory();
// A new copy of the kept text (worked out first when there is none), for
// the caller to free with MM_Free.
char* Platform_GetTempDirectory();
