// The file builtins (binary and text files, file and folder operations,
// search, file names, parameters, environment), the INI builtins and the
// JSON rows.
#pragma once

// Forgets every open file and search without writing anything, then
// registers the rows in table order.
void Function_File_Register();
// At exit: open binary and text files are closed and written back when
// writable; the search ends.
void Function_File_Free();
// Forgets every open file, the search and the INI document, writing nothing.
void Function_File_Clear();
