// Writes the seed corpus of the regular expressions' target: a limit byte,
// then pattern, flags, subject and replacement separated by zero bytes,
// from the tests of the patterns and String methods.
#include <string>
#include <vector>

#include "fuzz/seed_files.h"

namespace {

std::string Seed(char limit, const char* pattern, const char* flags, const char* subject,
                 const char* replacement) {
  std::string seed(1, limit);
  seed += pattern;
  seed += '\0';
  seed += flags;
  seed += '\0';
  seed += subject;
  seed += '\0';
  seed += replacement;
  return seed;
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder = Seeds_Folder(argc, argv);
  if (folder == nullptr) return 2;
  const std::string seeds[] = {
      Seed(2, "a(x)", "", "1ax2", "[$&]"),
      Seed(0, "(a)b", "g", "xab", "$1$`$'$$"),
      Seed(3, "a", "gi", "bAnana", "o"),
      Seed(7, "(?:)", "g", "abc", "-"),
      Seed(1, "\\d+", "m", "a1\nb22\nc", "$12"),
      Seed(5, "(a+)+$", "", "aaaaaaaaaaaaaaaaaaaaaaab", "x"),
      Seed(4, "b", "", "\xC3\xB1" "b\xF0\x9F\x98\x80", "$'"),
      Seed(6, ",", "gg", "a,b,,c", ""),
      Seed(2, "\\Gx", "g", "xxay", "z"),
  };
  int n = 0;
  for (const std::string& seed : seeds) {
    if (!Seeds_Save(std::string(folder) + "/seed" + std::to_string(n++),
                    std::vector<uint8_t>(seed.begin(), seed.end()))) {
      return 1;
    }
  }
  return 0;
}
