// The game's program: the runner with the compiled game linked in.
#include "game/compiled_code.h"
#include "runner/app/app_install.h"
#include "runner/app/entry.h"
#include "runner/data/link_record.h"

int main(int argc, char** argv) {
  // First: a signal that comes while the game starts must find its handler.
  Entry_SetSignalDispositions();
  LinkRecord_SetLinkFunction(LinkCompiledCode);
  App_InstallServices();
  return WinMain(argc, argv);
}
