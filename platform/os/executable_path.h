// The running executable's path.
#pragma once

// Empty when it cannot be found; read once.
const char* GetExecutablePath();
