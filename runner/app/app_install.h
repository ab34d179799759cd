// The whole runner's services in one place: every layer installs its
// entries in the tables and registries of the layers below it, in an order
// that follows the layers. The game's program calls it once before WinMain;
// test programs that run the whole runner call it the same way.
#pragma once

void App_InstallServices();
