// The seed writers' common steps: the one argument naming the seed folder,
// and writing one seed file into it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The seed folder the program was given, or null after printing the usage.
inline const char* Seeds_Folder(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return nullptr;
  }
  return argv[1];
}

inline bool Seeds_Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}
