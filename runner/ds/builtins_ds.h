// The data-structure builtin family's registrar.
#pragma once

// Registers the family's rows in their order: ds_set_precision, ds_exists.
void Function_Data_Structures_Register();
