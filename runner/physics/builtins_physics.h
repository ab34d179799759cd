// The physics builtins: world, fixture templates, the calling instance's
// body, joints and particles.
#pragma once

// Adds the 98 rows in their fixed order.
void Function_Physics_Register();
