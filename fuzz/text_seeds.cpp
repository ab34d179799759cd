// Writes the seed corpus of the text-file, INI and CSV targets into a
// folder: lines with every kind of line end, numbers, a byte-order mark, INI
// texts with comments, quotes and duplicates, INI texts followed by writes
// (zero-separated section, key and value), and CSV tables with quoted
// fields and ragged lines.
#include <cstdio>
#include <string>

namespace {

bool Save(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  return std::fclose(file) == 0;
}

const std::string kSeeds[] = {
    "ab\r\ncd",
    "x\ny\r\n3.14159 1e+08 \n",
    "\xEF\xBB\xBF" "a\rb\n\n-12.5e3x\xFF",
    "[a]\nx = 1 ;note\ny = \"  two  \"\n",
    "[s]\r\nk=1\r\n[s]\r\nk=2\r\n# c\r\nkey=1\r\nx=\r\ny=2\r\n",
    std::string("[a]\nx=1\n\0a\0y\0  spaced  \0b\0k\0v\"cut\0a\0x\0new", 41),
    std::string("\0s\0#k\0v\0s\0 k\0v\0SYSTEM_COMMAND\0INI_FILE_FLUSH\0NOW", 48),
    "name,score\r\n\"Ann, \"\"A\"\"\",40\r\nBo,7,extra\r\n",
    "\"a\"b,c\",d\n,\n\"\n\r\r\n",
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: text_seeds <folder>\n");
    return 2;
  }
  int n = 0;
  for (const std::string& seed : kSeeds) {
    if (!Save(std::string(argv[1]) + "/seed" + std::to_string(n++), seed)) return 1;
  }
  return 0;
}
