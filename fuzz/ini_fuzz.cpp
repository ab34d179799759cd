// Fuzz target of INI round trips: the input up to its first zero byte is an
// INI text; what follows it, split at zero bytes, is a list of section, key
// and value triples written into the document. The written form, read
// again, must give every accepted write back whole, its CR and LF made
// spaces (no form holds a line break); in a value with both kinds of quote
// its double quotes may come back as single ones. Lookups find the first of
// duplicate names, and the written form lists entries in reverse, so only
// names that occur once are compared.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/io/ini_file.h"

namespace {


struct Write {
  std::string section, key, value;
};

int32_t CountSections(IniFile& ini, const std::string& name) {
  int32_t n = 0;
  for (IniSection* s = ini.sections; s != nullptr; s = s->next) n += name == s->name;
  return n;
}

int32_t CountKeys(IniSection* section, const std::string& name) {
  int32_t n = 0;
  for (IniKey* k = section->keys; k != nullptr; k = k->next) n += name == k->name;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  for (size_t start = 0; start <= input.size();) {
    const size_t end = std::min(input.find('\0', start), input.size());
    parts.push_back(input.substr(start, end - start));
    start = end + 1;
  }

  IniFile ini;
  ini.OpenFromString(parts[0].c_str());
  std::vector<Write> accepted;
  for (size_t i = 1; i + 2 < parts.size(); i += 3) {
    const Write w{parts[i], parts[i + 1], parts[i + 2]};
    if (w.section == "SYSTEM_COMMAND") continue;
    if (ini.WriteString(w.section.c_str(), w.key.c_str(), w.value.c_str())) accepted.push_back(w);
  }
  char* text = ini.BuildText();
  if (int32_t(std::strlen(text)) > ini.TextLength()) std::abort();
  IniFile back;
  back.OpenFromString(text);
  MM_Free(text);

  for (const Write& w : accepted) {
    IniKey* latest = ini.FindKey(w.section.c_str(), w.key.c_str());
    if (latest == nullptr) std::abort();
    if (latest->value != w.value) continue;  // a later write replaced it
    if (CountSections(ini, w.section) != 1) continue;
    if (CountKeys(ini.FindSection(w.section.c_str()), w.key) != 1) continue;
    std::string expected = w.value;
    for (char& c : expected) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    const char* read = back.ReadString(w.section.c_str(), w.key.c_str(), nullptr);
    if (read == nullptr) std::abort();
    if (expected == read) continue;
    const bool both_quotes = expected.find('"') != std::string::npos &&
                             expected.find('\'') != std::string::npos;
    for (char& c : expected) {
      if (c == '"') c = '\'';
    }
    if (!both_quotes || expected != read) std::abort();
  }
  return 0;
}
