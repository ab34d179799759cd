// The default room view services: no cameras.
#include "runner/world/rooms/room_view_services.h"

#include "runner/base/hook_tables.h"

namespace {

// Every default does nothing and reports no result: -1 for a camera id and false for a matrix, so
// callers see no camera until the views install their own entries.
void Nothing() {}
int32_t NoCamera(const RoomView*) { return -1; }
int32_t NoCopy(int32_t) { return -1; }
void NoRoomEnd(CRoom*) {}
bool NoMatrix(int32_t, float*) { return false; }

// The entries follow the struct's field order, and several slots share the no-argument Nothing, so
// a reordered field would pair a default with the wrong slot without any compile error.
constexpr RoomViewServices kDefaults = {Nothing, NoCamera,  Nothing, NoCopy,
                                        Nothing, NoRoomEnd, Nothing, NoMatrix};

}  // namespace

RoomViewServices g_RoomViewServices = kDefaults;
// The names are listed in the same order as the struct's fields, one per entry.
const HookTable kRoomViewServicesHooks("g_RoomViewServices", g_RoomViewServices, kDefaults,
                                       {"rooms_loading", "camera_from_view", "rooms_loaded",
                                        "copy_camera", "room_started", "room_ending", "game_ended",
                                        "camera_inverse_view_projection"});

// Every entry goes back to its default, dropping whatever the views installed.
void RoomViewServices_Reset() { g_RoomViewServices = kDefaults; }
