// The file group's families of this folder (binary and text files, file
// and folder operations, search, file names, parameters, environment, INI,
// HTTP, archives, CSV grids) and the files' release. The group's order,
// with the JSON rows of runner/ds among these, is the application's
// (app/builtin_registration.cpp).
#pragma once

// Forgets every open binary and text file without writing anything: the
// file group's registration starts with it.
void FileTables_Clear();
void FileBin_Register();
void FileText_Register();
void FileOps_Register();
void FileNames_Register();
void IniBuiltins_Register();
void Http_Register();
void Zip_Register();
// load_csv (csv_grid.cpp).
void Csv_Register();
// At exit: open binary and text files are closed and written back when
// writable; the search ends.
void Function_File_Free();
// Forgets every open file, the search and the INI document, writing nothing.
void Function_File_Clear();
