// Helpers of the data-file loader tests: a fixture that records the
// consoles and frees everything a load made, and the two passes run over a
// writer-built image.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/script/code_function.h"
#include "runner/data/data_file.h"
#include "runner/data/game_header.h"
#include "runner/data/options.h"
#include "runner/io/load_save.h"
#include "runner/io/save_area.h"
#include "tests/support/collected_test.h"
#include "tools/datafile/data_file_writer.h"

namespace data_test {

using test_support::RecordingConsole;

inline uint32_t WordAt(const std::vector<uint8_t>& image, uint64_t offset) {
  return uint32_t(image[offset]) | uint32_t(image[offset + 1]) << 8 |
         uint32_t(image[offset + 2]) << 16 | uint32_t(image[offset + 3]) << 24;
}

inline void SetWordAt(std::vector<uint8_t>& image, uint64_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) image[offset + i] = uint8_t(v >> (8 * i));
}

// Image offset of the body of the first chunk with the tag, or 0.
inline uint64_t ChunkBody(const std::vector<uint8_t>& image, const char* tag) {
  for (uint64_t at = 8; at + 8 <= image.size(); at += 8 + WordAt(image, at + 4)) {
    if (image[at] == uint8_t(tag[0]) && image[at + 1] == uint8_t(tag[1]) &&
        image[at + 2] == uint8_t(tag[2]) && image[at + 3] == uint8_t(tag[3])) {
      return at + 8;
    }
  }
  return 0;
}

// Image offset of a writer label, found by its chunk's position in the file.
inline uint64_t OffsetOf(const std::vector<uint8_t>& image, datafile::Label label) {
  uint64_t position = 8;
  for (int32_t chunk = 0; chunk < label.body; ++chunk) position += 8 + WordAt(image, position + 4);
  return position + 8 + label.position;
}

class LoaderTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    GameHeader_Reset();
  }
  void TearDown() override {
    FreeGameData();
    Code_Function_Free();
    g_GameHeaderFlags = GameHeaderFlags{};
    g_GameOptions = GameOptions{};
    LoadSave_SetSandboxOff(false);
    SaveArea_Reset();
    GC_Shutdown();
    CollectedTest::TearDown();
  }

  bool Pass1() { return OverLoadedImage(ReadGameHeader); }
  bool Pass2() { return OverLoadedImage(ProcessGameChunks); }
  bool BothPasses() { return Pass1() && Pass2(); }

  // Runs a pass over the image in the loader's block shape: the file, then
  // one zero byte. The byte stays in the vector's storage after the pass, so
  // the texts the loader keeps keep their end.
  bool OverLoadedImage(bool (*pass)(uint8_t* image, int32_t size)) {
    const auto size = int32_t(image.size());
    image.push_back(0);
    const bool ok = pass(image.data(), size);
    image.pop_back();
    return ok;
  }

  std::vector<uint8_t> image;
  RecordingConsole output{OutputConsole};
  RecordingConsole debug_output{DebugOutputConsole};
};

}  // namespace data_test
