// The data-structure builtin family's registrar and its kinds' parts.
#pragma once

// Registers the family's rows up to the maps' in their order: ds_set_precision,
// ds_exists, then the rows of stacks, queues, lists and maps. The secure map
// rows read and write files and buffers, a layer above: they come next, then
// the rows of priority queues and grids (136 rows in all).
void Function_Data_Structures_Register();

// Each kind's rows in their order.
void DsStack_RegisterBuiltins();
void DsQueue_RegisterBuiltins();
void DsList_RegisterBuiltins();
void DsMap_RegisterBuiltins();
void DsPriority_RegisterBuiltins();
void DsGrid_RegisterBuiltins();

// Release mode: gives the rows of ds_grid_set and ds_grid_get their
// bounds-checking forms (true) or the forms without checks (false).
void Function_Data_Structures_RegisterAccessors(bool checks);
