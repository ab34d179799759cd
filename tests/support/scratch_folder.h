// A fresh folder under the system's temporary folder for one test, named
// after the running test (suite and name) plus a random suffix, so parallel
// runs do not meet and a leftover names the test that made it. Removed with
// everything in it when the object ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace test_support {

class ScratchFolder {
 public:
  ScratchFolder() {
    namespace fs = std::filesystem;
    const fs::path temp = fs::temp_directory_path();
    const std::string base = TestName();
    std::random_device random;
    for (;;) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "-%08x", unsigned(random()));
      path_ = temp / (base + suffix);
      if (fs::create_directory(path_)) break;  // false: the name is taken
    }
  }
  ~ScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  // "Suite.Name" of the running test with every byte that does not belong in
  // a file name (the '/' of parameterised tests) made '_'.
  static std::string TestName() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr
                           ? std::string(info->test_suite_name()) + "." + info->name()
                           : std::string("no_test");
    for (char& c : name) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
      if (!plain) c = '_';
    }
    return name;
  }

  std::filesystem::path path_;
};

}  // namespace test_support
