// The data-structure builtin family's registrar and its kinds' parts.
#pragma once

// Registers the family's 136 rows in their order: ds_set_precision,
// ds_exists, then the rows of stacks, queues, lists, maps, priority queues
// and grids. The secure map rows read and write files and buffers, a layer
// above; their registrar comes in to keep their place among the map rows
// (none: they are left out).
void Function_Data_Structures_Register(void (*secure_map_rows)() = nullptr);

// Each kind's rows in their order; the map's end with the secure rows.
void DsStack_RegisterBuiltins();
void DsQueue_RegisterBuiltins();
void DsList_RegisterBuiltins();
void DsMap_RegisterBuiltins(void (*secure_rows)());
void DsPriority_RegisterBuiltins();
void DsGrid_RegisterBuiltins();

// Release mode: gives the rows of ds_grid_set and ds_grid_get their
// bounds-checking forms (true) or the forms without checks (false).
void Function_Data_Structures_RegisterAccessors(bool checks);
