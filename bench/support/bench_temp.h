// Scratch paths of the benchmarks: a name under the system's temporary
// folder with this process's id after it, so two benchmarks run at once
// never write into each other's games, saves or result files.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

inline std::filesystem::path BenchTempPath(const std::string& name) {
  return std::filesystem::temp_directory_path() / (name + "." + std::to_string(getpid()));
}
