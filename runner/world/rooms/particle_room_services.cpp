// The particle systems' entries of the rooms, doing nothing by default.
#include "runner/world/rooms/particle_room_services.h"

#include "runner/base/hook_tables.h"

namespace {

void Nothing() {}

constexpr ParticleRoomServices kDefaults = {Nothing, Nothing, Nothing};

}  // namespace

ParticleRoomServices g_ParticleRoomServices = kDefaults;
const HookTable kParticleRoomServicesHooks("g_ParticleRoomServices", g_ParticleRoomServices,
                                           kDefaults,
                                           {"apply_depth_changes", "room_ending", "room_started"});

void ParticleRoomServices_Reset() { g_ParticleRoomServices = kDefaults; }
