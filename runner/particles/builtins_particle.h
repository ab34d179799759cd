// The particle and effect builtins: the part_type_, part_system_,
// part_particles_ and part_emitter_ families and the effects.
#pragma once

// Registers the rows in their order; the three layer rows only in the
// layer mode.
void Function_Particle_Register();
