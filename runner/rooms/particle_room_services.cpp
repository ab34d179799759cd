// The particle systems' entries of the rooms, doing nothing by default.
#include "runner/rooms/particle_room_services.h"

namespace {

void Nothing() {}

constexpr ParticleRoomServices kDefaults = {Nothing, Nothing, Nothing};

}  // namespace

ParticleRoomServices g_ParticleRoomServices = kDefaults;

void ParticleRoomServices_Reset() { g_ParticleRoomServices = kDefaults; }
