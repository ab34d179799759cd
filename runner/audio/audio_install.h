// Installs the audio front end where the loader, the prepare step, the main
// loop and game end reach it.
#pragma once

void Audio_InstallServices();
