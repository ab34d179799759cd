// What rooms need of the particle systems, which live above the world: the
// deferred step rebuilds the layer elements of systems whose depth changed,
// and the layer mode's room end and start carry the systems' elements from
// room to room. The particle layer installs these at start-up; until then
// they do nothing.
#pragma once

struct ParticleRoomServices {
  // Inside ProcessPendingInstances, after the instances' depth changes.
  void (*apply_depth_changes)();
  // Layer mode: after the cameras' room end.
  void (*room_ending)();
  // Layer mode: once the room has started.
  void (*room_started)();
};
extern ParticleRoomServices g_ParticleRoomServices;

void ParticleRoomServices_Reset();
