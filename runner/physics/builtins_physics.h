// The physics builtins: world, fixture templates, the calling instance's
// body, joints and particles.
#pragma once

#include <initializer_list>

// Adds the 98 rows in their fixed order.
void Function_Physics_Register();

// False, after a runtime error naming the running builtin, when any value is
// NaN or infinite: such a value would spread from its body to every body it
// touches, so it never reaches a body, fixture, joint or particle.
bool Physics_ArgumentsFinite(std::initializer_list<float> values);
