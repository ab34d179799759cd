// Hands the sprite rows of the builtin-variable table their accessors.
#pragma once

// Before the table is filled.
void Sprites_ProvideVariables();
