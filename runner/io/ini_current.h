// The INI document the ini_* builtins work on: one at a time, replaced by
// the next open, written back (when changed) as it is closed.
#pragma once

class IniFile;

// A null or empty name changes nothing; otherwise the current document is
// closed (its file written when changed) and the named file's becomes
// current.
void Ini_Open(const char* file_name);
// The same, with a document over the text (null counts as empty) that is
// never written to any file.
void Ini_OpenFromString(const char* text);
// The written form (a memory-manager block the caller frees) after writing
// the file when changed; null when no document is current.
char* Ini_Close();
// The number as "%f"; raises "Trying to write to undefined INI file" with no
// document.
void Ini_WriteReal(const char* section, const char* key, double number);
// Null when no document is current.
IniFile* Ini_Current();
// Drops the current document without writing it.
void Ini_Reset();
