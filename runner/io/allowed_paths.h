// The files and folders the user chose outside the save area and the bundle
// (through the file dialogs, the save-group folder, workshop items): the
// mappings let them through even with the sandbox on.
#pragma once

struct AllowedPath {
  AllowedPath* next;
  char* path;  // owned copy, as the chooser gave it
  bool is_directory;
};

// Newest first; consulted by the bundle mapping (read) and the save
// mapping (write).
extern AllowedPath* g_ReadAllowedPaths;
extern AllowedPath* g_WriteAllowedPaths;

void LoadSave_AddAllowedPath(AllowedPath** list, const char* path, bool is_directory);
// A folder entry allows what lies within it by whole folder names; a file
// entry allows exactly that path (names on this platform are case-sensitive).
bool LoadSave_IsPathAllowed(const AllowedPath* list, const char* path);
// The same over the folder entries only.
bool LoadSave_IsInAllowedDirectory(const AllowedPath* list, const char* path);
// Empties both lists.
void LoadSave_FreeAllowedPaths();
