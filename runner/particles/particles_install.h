// The particle layer's place at start-up: the particle update as the
// frame's particle stage, and the systems' part in the rooms' deferred
// step, room end and room start.
#pragma once

void Particles_InstallServices();
// Every type, system, effect and shape texture freed; the rooms' entries
// back to doing nothing.
void Particles_Reset();
