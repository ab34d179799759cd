// The INI document: parsing, queries, edits and the written form.
#include "runner/io/ini_file.h"

#include <cstring>
#include <string>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/io/load_save.h"

namespace {

char* CopyRange(const char* start, int32_t length) {
  auto* copy = static_cast<char*>(MM_Alloc(uint64_t(length) + 1));
  std::memcpy(copy, start, size_t(length));
  copy[length] = '\0';
  return copy;
}

bool IsLineBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void FreeKey(IniKey* key) {
  MM_Free(key->name);
  MM_Free(key->value);
  MM_Free(key);
}

void FreeSection(IniSection* section) {
  for (IniKey* key = section->keys; key != nullptr;) {
    IniKey* next = key->next;
    FreeKey(key);
    key = next;
  }
  MM_Free(section->name);
  MM_Free(section);
}

IniSection* NewSection(IniSection* next, char* name) {
  auto* section = static_cast<IniSection*>(MM_Alloc(sizeof(IniSection)));
  *section = IniSection{next, nullptr, name};
  return section;
}

IniKey* NewKey(IniKey* next, char* name, char* value) {
  auto* key = static_cast<IniKey*>(MM_Alloc(sizeof(IniKey)));
  *key = IniKey{next, name, value};
  return key;
}

// The written form of a value, quotes included, which a reader takes back
// whole wherever the format can hold it. A quoted value is read up to its
// closing quote (of either kind), CR or LF; an unquoted one up to "#", ";",
// CR or LF, less its blanks at either end. No form holds a line break, so
// CR and LF are written as spaces, and the rest of a value can never start
// keys or sections of its own. A value with no double quote goes between
// double quotes, one with no single quote between single quotes; one with
// both goes unquoted when it reads back so, else between double quotes with
// each double quote written as a single one.
std::string WrittenValue(const char* value) {
  std::string text(value);
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  if (text.find('"') == std::string::npos) return '"' + text + '"';
  if (text.find('\'') == std::string::npos) return '\'' + text + '\'';
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (text.find_first_of("#;") == std::string::npos && !blank(text.front()) &&
      !blank(text.back()) && text.front() != '"' && text.front() != '\'') {
    return text;
  }
  for (char& c : text) {
    if (c == '"') c = '\'';
  }
  return '"' + text + '"';
}

// A name that would not read back as itself, or would let its rest start a
// section or key of its own: "]" ends a section name, "=" a key name, CR and
// LF end lines, and a key line that starts with "[" is read as a section.
// A key's blanks at either end are skipped or cut by the reader, and a key
// starting with "#" or ";" is read as a comment.
bool IsWritableName(const char* name, bool is_key) {
  if (std::strpbrk(name, "]=\r\n") != nullptr) return false;
  if (!is_key) return true;
  const size_t length = std::strlen(name);
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (length > 0 && (blank(name[0]) || blank(name[length - 1]))) return false;
  return std::strchr("[#;", name[0]) == nullptr || name[0] == '\0';
}

}  // namespace

IniFile::IniFile(const char* name, bool read_first) {
  file_name = name != nullptr ? String_Duplicate(name) : nullptr;
  if (read_first) ReadText();
  Parse();
}

IniFile::~IniFile() {
  for (IniSection* section = sections; section != nullptr;) {
    IniSection* next = section->next;
    FreeSection(section);
    section = next;
  }
  MM_Free(file_name);
  MM_Free(text);
}

bool IniFile::ReadText() {
  if (file_name == nullptr) return false;
  int32_t size = 0;
  uint8_t* bytes = LoadSave_SaveFileExists(file_name)
                       ? LoadSave_ReadSaveFile(file_name, &size, LOADSAVE_TEXT_FILE_LIMIT)
                       : LoadSave_ReadBundleFile(file_name, &size, LOADSAVE_TEXT_FILE_LIMIT);
  if (bytes == nullptr) return false;
  MM_Free(text);
  text = reinterpret_cast<char*>(bytes);
  text_length = size;
  return true;
}

bool IniFile::OpenFromString(const char* source) {
  if (source == nullptr) source = "";
  MM_Free(text);
  text_length = int32_t(std::strlen(source));
  text = CopyRange(source, text_length);
  return Parse();
}

// Blanks are space, tab, CR and LF; "#" and ";" start a comment that ends
// with its line break, whatever the line ending.
void IniFile::SkipBlanks() {
  while (!AtEnd()) {
    const char c = text[position];
    if (c == '\n') {
      ++line_count;
      ++position;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++position;
    } else if (c == '#' || c == ';') {
      while (!AtEnd() && text[position] != '\n' && text[position] != '\r') ++position;
    } else {
      return;
    }
  }
}

bool IniFile::ReadSectionHeader() {
  const char* open = text + position;
  const auto* close =
      static_cast<const char*>(std::memchr(open + 1, ']', size_t(text_length - position - 1)));
  if (close == nullptr) return false;
  sections = NewSection(sections, CopyRange(open + 1, int32_t(close - open - 1)));
  position = int32_t(close - text) + 1;
  return true;
}

IniKey* IniFile::ReadKey() {
  SkipBlanks();
  if (AtEnd() || text[position] == '[') return nullptr;
  const int32_t start = position;
  int32_t equals = position;
  while (equals < text_length && text[equals] != '=') {
    if (text[equals] == '\n') ++line_count;
    ++equals;
  }
  if (equals >= text_length) {
    position = text_length;
    return nullptr;
  }
  int32_t key_end = equals;
  while (key_end > start && IsLineBlank(text[key_end - 1])) --key_end;
  position = equals + 1;
  // A value is never continued on the next line: "=" ending its line (or
  // followed only by a comment) drops the key.
  const int32_t lines = line_count;
  SkipBlanks();
  if (line_count != lines) return nullptr;

  int32_t value_start = position;
  int32_t value_end;
  if (!AtEnd() && (text[position] == '"' || text[position] == '\'')) {
    const char quote = text[position++];
    value_start = position;
    while (!AtEnd() && text[position] != quote && text[position] != '\r' &&
           text[position] != '\n') {
      ++position;
    }
    value_end = position;
    if (!AtEnd() && text[position] == quote) {
      while (!AtEnd() && text[position] != '\n') ++position;
    }
  } else {
    while (!AtEnd() && std::strchr("#;\r\n", text[position]) == nullptr) ++position;
    value_end = position;
    while (value_end > value_start &&
           (text[value_end - 1] == ' ' || text[value_end - 1] == '\t')) {
      --value_end;
    }
  }
  return NewKey(nullptr, CopyRange(text + start, key_end - start),
                CopyRange(text + value_start, value_end - value_start));
}

bool IniFile::Parse() {
  if (text == nullptr && !ReadText()) return false;
  position = 0;
  line_count = 0;
  if (text_length > 2 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) position = 3;
  // Everything before the first section header is ignored.
  SkipBlanks();
  while (!AtEnd() && text[position] != '[') ++position;
  if (!AtEnd() && ReadSectionHeader()) {
    while (!AtEnd()) {
      if (IniKey* key = ReadKey()) {
        key->next = sections->keys;
        sections->keys = key;
      } else if (!AtEnd() && text[position] == '[' && !ReadSectionHeader()) {
        break;
      }
    }
  }
  MM_Free(text);
  text = nullptr;
  return true;
}

IniSection* IniFile::FindSection(const char* section) {
  if (section == nullptr) return nullptr;
  for (IniSection* s = sections; s != nullptr; s = s->next) {
    if (std::strcmp(s->name, section) == 0) return s;
  }
  return nullptr;
}

IniKey* IniFile::FindKey(const char* section, const char* key) {
  IniSection* s = FindSection(section);
  if (s == nullptr || key == nullptr) return nullptr;
  for (IniKey* k = s->keys; k != nullptr; k = k->next) {
    if (std::strcmp(k->name, key) == 0) return k;
  }
  return nullptr;
}

const char* IniFile::ReadString(const char* section, const char* key, const char* default_value) {
  IniKey* k = FindKey(section, key);
  return k != nullptr ? k->value : default_value;
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t default_value) {
  IniKey* k = FindKey(section, key);
  if (k == nullptr) return default_value;
  const char* p = k->value;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f') ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // Digits beyond the int32 range saturate rather than overflow.
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value <= INT32_MAX) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

bool IniFile::WriteString(const char* section, const char* key, const char* value) {
  changed = true;
  if (section != nullptr && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
    if (key != nullptr && value != nullptr && std::strcmp(key, "INI_FILE_FLUSH") == 0 &&
        std::strcmp(value, "NOW") == 0) {
      MM_Free(BuildText());
    }
    return true;
  }
  if (section == nullptr || key == nullptr) return false;
  if (!IsWritableName(section, false) || !IsWritableName(key, true)) return false;
  char* copy = String_Duplicate(value != nullptr ? value : "");
  if (IniKey* k = FindKey(section, key)) {
    MM_Free(k->value);
    k->value = copy;
    return true;
  }
  IniSection* s = FindSection(section);
  if (s == nullptr) s = sections = NewSection(sections, String_Duplicate(section));
  s->keys = NewKey(s->keys, String_Duplicate(key), copy);
  return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
  IniSection* s = FindSection(section);
  if (s == nullptr || key == nullptr) return false;
  for (IniKey** link = &s->keys; *link != nullptr; link = &(*link)->next) {
    if (std::strcmp((*link)->name, key) == 0) {
      IniKey* found = *link;
      *link = found->next;
      FreeKey(found);
      changed = true;
      return true;
    }
  }
  return false;
}

bool IniFile::DeleteSection(const char* section) {
  if (section == nullptr) return false;
  for (IniSection** link = &sections; *link != nullptr; link = &(*link)->next) {
    if (std::strcmp((*link)->name, section) == 0) {
      IniSection* found = *link;
      *link = found->next;
      FreeSection(found);
      changed = true;
      return true;
    }
  }
  return false;
}

int32_t IniFile::TextLength() const {
  int64_t length = 0;
  for (const IniSection* s = sections; s != nullptr; s = s->next) {
    length += int64_t(std::strlen(s->name)) + 4;
    for (const IniKey* k = s->keys; k != nullptr; k = k->next) {
      length += int64_t(std::strlen(k->name)) + int64_t(WrittenValue(k->value).size()) + 3;
    }
  }
  return int32_t(length);
}

char* IniFile::BuildText() {
  const int32_t length = TextLength();
  auto* out = static_cast<char*>(MM_Alloc(uint64_t(length) + 1));
  char* p = out;
  auto append = [&p](const char* part) {
    const size_t n = std::strlen(part);
    std::memcpy(p, part, n);
    p += n;
  };
  for (const IniSection* s = sections; s != nullptr; s = s->next) {
    append("[");
    append(s->name);
    append("]\r\n");
    for (const IniKey* k = s->keys; k != nullptr; k = k->next) {
      append(k->name);
      append("=");
      append(WrittenValue(k->value).c_str());
      append("\r\n");
    }
  }
  *p = '\0';
  if (changed && file_name != nullptr) LoadSave_WriteSaveFile(file_name, out, length);
  changed = false;
  return out;
}
