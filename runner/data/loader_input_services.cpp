// The loader's input entries: none until the input layer installs them.
#include "runner/data/loader_input_services.h"

#include "runner/base/hook_tables.h"

namespace {

constexpr LoaderInputServices kNoInput = {nullptr, nullptr, nullptr};

}  // namespace

LoaderInputServices g_LoaderInputServices = kNoInput;
const HookTable kLoaderInputServicesHooks("g_LoaderInputServices", g_LoaderInputServices, kNoInput,
                                          {"pick_game_file", "window_colour", "ini_opened"});
