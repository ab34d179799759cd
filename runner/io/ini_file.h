// The INI document: section headers in square brackets and key=value lines,
// read into lists of sections and keys (newest first: the last occurrence
// in the text, or the latest write, is found first), changed in memory and
// written back as [name] and key="value" lines ending in CR LF.
#pragma once

#include <cstdint>

struct IniKey {
  IniKey* next;
  char* name;
  char* value;
};

struct IniSection {
  IniSection* next;
  IniKey* keys;
  char* name;
};

class IniFile {
 public:
  // An empty document without a file name.
  IniFile() = default;
  // Reads the file (save area first, then the bundle) and parses it; a file
  // that cannot be read, or is larger than LOADSAVE_TEXT_FILE_LIMIT, gives
  // an empty document.
  IniFile(const char* file_name, bool read_first);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  bool OpenFromString(const char* text);
  // False when there is no text and the file cannot be read.
  bool Parse();

  IniSection* FindSection(const char* section);
  // Searches the first section of that name only.
  IniKey* FindKey(const char* section, const char* key);
  const char* ReadString(const char* section, const char* key, const char* default_value);
  // Leading blanks, an optional sign, then digits up to the first other
  // character (0 when none).
  int32_t ReadInt(const char* section, const char* key, int32_t default_value);
  // Section "SYSTEM_COMMAND" is a command: key "INI_FILE_FLUSH" with value
  // "NOW" writes the file. False, storing nothing, for a missing section or
  // key name, a name holding "]", "=", CR or LF, or a key name that starts
  // or ends with a space or tab or starts with "[", "#" or ";".
  bool WriteString(const char* section, const char* key, const char* value);
  bool DeleteKey(const char* section, const char* key);
  bool DeleteSection(const char* section);
  int32_t TextLength() const;
  // The written form (a memory-manager block the caller frees); when the
  // document changed and has a file name, also writes the file. A value
  // reads back whole where the format can hold it: its CR and LF are
  // written as spaces, and it goes between double or single quotes, or none,
  // whichever holds its quotes; only a value with both kinds of quote that
  // cannot go unquoted has its double quotes written as single ones. The
  // stored value is left whole.
  char* BuildText();

  char* file_name = nullptr;
  int32_t text_length = 0;
  IniSection* sections = nullptr;
  int32_t position = 0;
  char* text = nullptr;  // held while parsing
  int32_t line_count = 0;
  bool changed = false;

 private:
  bool ReadText();
  void SkipBlanks();
  bool ReadSectionHeader();
  IniKey* ReadKey();
  bool AtEnd() const { return position >= text_length; }
};
