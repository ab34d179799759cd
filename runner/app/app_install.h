// The whole runner's services in one place: every layer installs its
// entries in the tables and registries of the layers below it, in an order
// that follows the layers. The game's program calls it once before WinMain;
// test programs that run the whole runner call it the same way.
#pragma once

void App_InstallServices();

// Whether every hook table's entry is filled or declared to keep its
// default; App_InstallServices ends with it. An entry left at its default
// is a fault of start-up: the error output names each, and debug builds
// stop there, so no test or debug run goes on without it.
bool App_CheckServices();
