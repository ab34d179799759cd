// The particle layer's service entries.
#include "runner/particles/particles_install.h"

#include "runner/particles/effects.h"
#include "runner/particles/particle_layers.h"
#include "runner/particles/particle_system.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/particle_room_services.h"

// Registers ParticleSystem_UpdateAll as the frame's particle stage, then fills the rooms' particle
// entries with the layers' depth-change pass, the systems' room-end handler and the attaching of
// pending layers.
void Particles_InstallServices() {
  const FrameStageRow rows[] = {{FRAME_STAGE_PARTICLES, ParticleSystem_UpdateAll}};
  FrameStages_Register(rows);
  g_ParticleRoomServices = {ParticleLayers_ApplyDepthChanges, ParticleSystem_OnRoomEnd,
                            ParticleSystem_AttachPendingLayers};
}

// Particles are freed first, then effects, and the rooms' entries are reset last.
void Particles_Reset() {
  Particle_FreeAll();
  Effect_Reset();
  ParticleRoomServices_Reset();
}
