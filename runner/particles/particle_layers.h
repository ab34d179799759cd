// Particle systems on the layers of the layer mode: each system owns one
// particle-system element in the current room, made with the system, moved
// when its depth or layer changes, removed with it, and carried from room
// to room by the name of its layer. Outside the layer mode only the reset
// step runs, and finds no element.
#pragma once

#include <cstdint>

struct CLayerParticleSystemElement;

// The element a new system gets, made before the system's slot is taken.
struct ParticleElementStart {
  CLayerParticleSystemElement* element = nullptr;
  int32_t element_id = -1;
  bool has_layer = false;
  float layer_depth = 0.0f;
};

// False (nothing made) when the layer id names no layer of the room the
// layer builtins work on, or the layer refuses the element.
bool ParticleLayers_StartElement(int32_t layer, ParticleElementStart* start);
// The new system takes the element and its persistence.
void ParticleLayers_LinkElement(int32_t system, const ParticleElementStart& start,
                                bool persistent);
void ParticleLayers_ResetElement(int32_t system, bool remake);
void ParticleLayers_RemoveElement(int32_t system);
// Once per handle until the queue is applied.
void ParticleLayers_QueueDepthChange(int32_t system);
// Every queued system's element rebuilt at its depth; the queue emptied.
void ParticleLayers_ApplyDepthChanges();
// The queue and the pending names freed.
void ParticleLayers_Free();

// The element removed and a new one placed at the system's depth; its id,
// or -1.
int32_t ParticleSystem_RebuildLayerElement(int32_t system);
void ParticleSystem_SetLayer(int32_t system, int32_t layer);
// The layer holding the system's element in the current room, or -1.
int32_t ParticleSystem_GetLayer(int32_t system);
// Room end: elements removed; systems not persistent destroyed; the named
// layers of the others remembered.
void ParticleSystem_OnRoomEnd();
// Room start: every system without an element gets one, on the layer of
// its remembered name (made at its depth when missing) or at its depth.
void ParticleSystem_AttachPendingLayers();
