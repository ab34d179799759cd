// The particle rows of the physics builtins.
#pragma once

// Adds the 44 particle rows, which end the physics rows.
void PhysicsParticles_Register();
