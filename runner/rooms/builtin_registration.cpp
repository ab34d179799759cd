// The builtin groups. A group's label is written before its registrars run,
// also for a group none of whose families is part of the runner yet.
#include "runner/rooms/builtin_registration.h"

#include "runner/base/console.h"
#include "runner/ds/builtins_ds.h"
#include "runner/io/buffer.h"
#include "runner/script/builtins_misc.h"
#include "runner/structs/js_builtins.h"

namespace {

struct BuiltinGroup {
  const char* label;
  void (*registrars)();
};

constexpr BuiltinGroup kGroups[] = {
    {"HighScore..", nullptr}, {"Game..", nullptr},
    {"Math..", nullptr},      {"Graphic..", nullptr},
    {"Action..", nullptr},    {"File..", nullptr},
    {"Resource..", nullptr},  {"Interaction..", nullptr},
    {"3D..", nullptr},        {"Particle..", nullptr},
    {"Misc..", Function_Misc_Register}, {"DS..", Function_Data_Structures_Register},
    {"Sound..", nullptr},     {"Physics..", nullptr},
    {"Gamepad..", nullptr},   {"Buffers..", Buffer_Manager_Register},
    {"Networking..", nullptr}, {"Shaders..", nullptr},
    {"Vael..", JS_RegisterLanguageBuiltins},
};

}  // namespace

void InitVSLFunctions() {
  for (const BuiltinGroup& group : kGroups) {
    SilentConsole->Output("%s", group.label);
    if (group.registrars != nullptr) group.registrars();
  }
  SilentConsole->Output("Fini\n");
}
