// The general header by format version: where the room order and the frame
// rate lie, the fields each version carries, the flags it sets.
#include <cstring>
#include <limits>

#include "data_test_support.h"
#include "runner/base/frame_timer.h"
#include "tests/support/scoped_env.h"

namespace {

using data_test::LoaderTest;

class GameHeaderTest : public LoaderTest {
 protected:
  // The image holds only a GEN8 chunk built from the given header.
  void Build(const datafile::Header& header) {
    datafile::DataFileWriter w;
    w.Gen8(header);
    image = w.Finish();
  }
};

TEST_F(GameHeaderTest, ByVersion) {
  struct Case {
    uint8_t version;
    int32_t generation;
    bool window_read;  // else the defaults 800 x 480, flag word 2 stay
    bool display_name_read;
    bool frame_rate_read;
  } cases[] = {
      {7, 1, false, false, false}, {8, 2, true, false, false},  {10, 2, true, true, false},
      {11, 2, true, true, false},  {12, 2, true, true, false},  {13, 2, true, true, false},
      {14, 1, true, true, false},  {14, 2, true, true, true},   {17, 2, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    // Restores the defaults (800 x 480, flag word 2, the default name) before each case. Otherwise
    // a field left unread in this version would still show the value read in the previous case.
    GameHeader_Reset();
    datafile::Header header;
    header.format_version = c.version;
    header.runtime_generation = c.generation;
    header.window_width = 640;
    header.window_height = 360;
    header.flag_word = 0x1;
    header.room_order = {4, 2, 9};
    header.frames_per_second = 30.0f;
    header.display_name = "Hex";
    header.last_instance_id = 100123;
    Build(header);
    ASSERT_TRUE(BothPasses()) << output.text;

    const GameHeader& h = g_GameHeader;
    EXPECT_EQ(h.format_version, c.version);
    ASSERT_EQ(h.room_order_count, 3);
    EXPECT_EQ(h.room_order[0], 4);
    EXPECT_EQ(h.room_order[2], 9);
    EXPECT_EQ(h.last_instance_id, 100123);
    EXPECT_EQ(h.window_width, c.window_read ? 640 : 800);
    EXPECT_EQ(h.window_height, c.window_read ? 360 : 480);
    EXPECT_EQ(h.flag_word, c.window_read ? 1u : 2u);
    // The display name is read from version 10 on; before that the default stays.
    EXPECT_STREQ(h.display_name, c.display_name_read ? "Hex" : GAME_HEADER_DEFAULT_DISPLAY_NAME);
    // In the shown cases the frame rate is read only from version 14 with runtime generation 2.
    // Version 14 with generation 1 leaves it at 0.
    EXPECT_EQ(h.frames_per_second, c.frame_rate_read ? 30.0f : 0.0f);
    EXPECT_EQ(h.format15, c.version >= 15);
    EXPECT_EQ(g_GameHeaderFlags.bytecode_format, c.version);
    // A GEN8 chunk gives data format 800 in every version.
    EXPECT_EQ(g_DataFormatNumber, 800);
    // Version 7 keeps its room count where later versions keep the runtime
    // generation: three rooms select the newer-runtime mode.
    EXPECT_EQ(g_GameHeaderFlags.newer_runtime, c.version <= 7 ? true : c.generation >= 2);
  }
}

TEST_F(GameHeaderTest, FrameRateOfVersion14WithThreeRoomsLiesAt184) {
  datafile::Header header;
  header.format_version = 14;
  header.room_order = {0, 1, 2};
  header.frames_per_second = 42.0f;
  Build(header);
  ASSERT_TRUE(BothPasses());
  const uint64_t body = 16;  // after "FORM", its length and the chunk header
  float at_184;
  // Reads the raw float at body offset 184 through memcpy, to show the writer put the rate there
  // and the loader took it from that spot.
  std::memcpy(&at_184, &image[body + 184], 4);
  EXPECT_EQ(at_184, 42.0f);
  EXPECT_EQ(g_GameHeader.frames_per_second, 42.0f);
}

TEST_F(GameHeaderTest, NamesFlagsAndIds) {
  datafile::Header header;
  header.config_name = "";  // offset 0
  header.project_name = "hexbees";
  header.flag_word = 0x1000 | 0x8000;
  header.debug_byte = 0;
  header.game_id = 77;
  header.game_guid[0] = 0xAB;
  header.steam_app_id = 480;
  Build(header);
  ASSERT_TRUE(BothPasses());
  // A config name at string offset 0 comes out as "Default". The game name follows the project
  // name.
  EXPECT_STREQ(g_GameHeader.config_name, "Default");
  EXPECT_STREQ(g_GameHeader.project_name, "hexbees");
  EXPECT_STREQ(g_GameHeader.game_name, "hexbees");
  EXPECT_TRUE(g_GameHeaderFlags.steam);
  EXPECT_TRUE(g_GameHeaderFlags.object_runtime);
  EXPECT_EQ(g_GameHeaderFlags.debug_byte, 0);
  EXPECT_EQ(g_GameHeader.game_id, 77);
  // The id block holds the game id in its first bytes and the GUID from byte 4 on: guid[0] is 0xAB
  // and lands at block[4].
  EXPECT_EQ(g_GameHeader.game_id_block[0], 77);
  EXPECT_EQ(g_GameHeader.game_id_block[4], 0xAB);
  EXPECT_EQ(g_GameHeader.steam_app_id, 480);
}

TEST_F(GameHeaderTest, ProjectNameAndRoamingFlagPickTheSaveArea) {
  // Sets both XDG directories for the loop. A roaming save area is placed under the config home, a
  // local one under the data home, each with "rarera/" and the project name.
  test_support::ScopedEnv data_home("XDG_DATA_HOME", "/data-home");
  test_support::ScopedEnv config_home("XDG_CONFIG_HOME", "/config-home");
  for (bool roaming : {false, true}) {
    SCOPED_TRACE(roaming ? "roaming" : "local");
    datafile::Header header;
    header.project_name = "hexbees";
    header.flag_word = roaming ? GAME_FLAG_ROAMING_SAVE_AREA : 0;
    Build(header);
    // The first pass alone sets the save prefix.
    ASSERT_TRUE(Pass1());
    EXPECT_STREQ(GetSavePrePend(), roaming ? "/config-home/rarera/hexbees/" : "/data-home/rarera/hexbees/");
  }
}

TEST_F(GameHeaderTest, SteamFlagClearLeavesTheSwitchAsItWas) {
  // A header whose steam bit is clear does not turn a switch already on back off.
  g_GameHeaderFlags.steam = true;
  Build(datafile::Header{});
  ASSERT_TRUE(Pass1());
  EXPECT_TRUE(g_GameHeaderFlags.steam);
}

TEST_F(GameHeaderTest, OlderHeaderTagsSetDataFormat700InPassTwo) {
  for (const char* tag : {"GEN7", "GENL"}) {
    SCOPED_TRACE(tag);
    datafile::DataFileWriter w;
    w.Gen8(datafile::Header{});
    image = w.Finish();
    // Offset 8 holds the first chunk's tag. The first pass still reads the renamed header as
    // format 800, and only the second pass lowers the format to 700.
    std::memcpy(&image[8], tag, 4);
    ASSERT_TRUE(Pass1());
    EXPECT_EQ(g_DataFormatNumber, 800);
    ASSERT_TRUE(Pass2());
    EXPECT_EQ(g_DataFormatNumber, 700);
  }
}

TEST_F(GameHeaderTest, MalformedHeadersAreRejected) {
  struct Case {
    const char* name;
    void (*change)(std::vector<uint8_t>& image);
  } cases[] = {
      {"name offset outside the file",
       [](std::vector<uint8_t>& im) { data_test::SetWordAt(im, 16 + 4, 0xFFFFFF00u); }},
      {"room count past the header",
       [](std::vector<uint8_t>& im) { data_test::SetWordAt(im, 16 + 128, 1000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(datafile::Header{});
    c.change(image);
    output.text.clear();
    EXPECT_FALSE(BothPasses());
    EXPECT_NE(output.text.find("chunk GEN8"), std::string::npos) << output.text;
  }
  // A body too short for what its version stores.
  datafile::DataFileWriter w;
  // The body is 82 bytes: a byte of 1, version 17, and 80 zeros, fewer than version 17 stores.
  datafile::Body& b = w.Chunk("GEN8");
  b.U8(1);
  b.U8(17);
  b.Zeros(80);
  image = w.Finish();
  output.text.clear();
  EXPECT_FALSE(Pass1());
  EXPECT_NE(output.text.find("too short for format version 17"), std::string::npos);
}

// The frame rate of a header that has one reaches the frame timer in the
// second pass; an older header leaves the timer's own rate.
TEST_F(GameHeaderTest, TheFrameRateSetsTheFrameTimer) {
  const struct {
    uint8_t version;
    double expected;
  } cases[] = {{17, 42.0}, {13, 25.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.version));
    // The timer starts at 25 in each case. The first pass leaves it there; the second pass sets 42
    // for version 17 and keeps 25 for version 13, whose header carries no rate.
    FrameTimer_SetFPS(&g_FrameTimer, 25.0);
    datafile::Header header;
    header.format_version = c.version;
    header.frames_per_second = 42.0f;
    Build(header);
    ASSERT_TRUE(Pass1());
    EXPECT_EQ(g_FrameTimer.rate.load(), 25.0);
    ASSERT_TRUE(Pass2());
    EXPECT_EQ(g_FrameTimer.rate.load(), c.expected);
  }
  // Resets the timer so later tests do not inherit the rate.
  FrameTimer_SetFPS(&g_FrameTimer, 0.0);
}

// A frame rate that neither the frame timer nor the physics worlds' whole
// update speed can take refuses the file, as the other header faults do.
TEST_F(GameHeaderTest, AFrameRateOutOfRangeRefusesTheFile) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const struct {
    float rate;
    bool taken;
  } cases[] = {{60.0f, true},    {0.0f, true},       {0.001f, true},     {1000000.0f, true},
               {3.6e9f, false},  {-3e9f, false},     {nan, false},       {infinity, false},
               {-infinity, false}, {-1.0f, false},   {1e-20f, false},    {1000001.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    datafile::Header header;
    header.format_version = 17;
    header.runtime_generation = 2;
    header.frames_per_second = c.rate;
    Build(header);
    output.text.clear();
    EXPECT_EQ(BothPasses(), c.taken) << output.text;
    if (!c.taken) {
      EXPECT_NE(output.text.find("Data file: chunk GEN8: frame rate "), std::string::npos);
      EXPECT_NE(output.text.find(" is neither 0 nor from 0.001 to 1e+06\n"), std::string::npos)
          << output.text;
    }
  }
  // Accepted cases set the timer, so it is reset here.
  FrameTimer_SetFPS(&g_FrameTimer, 0.0);
}

// "-inawindow" clears the full-screen bit in both passes.
TEST_F(GameHeaderTest, AForcedWindowClearsTheFullScreenBit) {
  datafile::Header header;
  // The expected values show the full-screen bit is 0x1: forcing a window turns 0x41 into 0x40,
  // and the 0x40 bit shows the other bits stay.
  header.flag_word = GAME_FLAG_FULLSCREEN | 0x40;
  Build(header);
  for (bool forced : {false, true}) {
    SCOPED_TRACE(forced ? "forced" : "not forced");
    GameHeader_SetWindowForced(forced);
    ASSERT_TRUE(Pass1());
    EXPECT_EQ(g_GameHeader.flag_word, forced ? 0x40u : 0x41u);
    ASSERT_TRUE(Pass2());
    EXPECT_EQ(g_GameHeader.flag_word, forced ? 0x40u : 0x41u);
  }
  // The forced-window switch is global, so it is cleared for the tests that follow.
  GameHeader_SetWindowForced(false);
}

// Counts the calls of the registrar set below.
int g_registrations = 0;

// The builtins are registered once per first pass, after the header and its
// trace line, with the newer-runtime mode already known.
TEST_F(GameHeaderTest, ThePassRegistersTheBuiltinsAfterTheHeader) {
  datafile::Header header;
  header.runtime_generation = 2;
  Build(header);
  // Records the trace lines, so the header line can be checked to come just before the builtin
  // registration line.
  test_support::RecordingConsole trace{SilentConsole};
  g_registrations = 0;
  // The registrar checks newer_runtime when it is called, which proves the header was read before
  // the builtins were registered.
  g_BuiltinRegistrar = [] {
    ++g_registrations;
    EXPECT_TRUE(g_GameHeaderFlags.newer_runtime);
  };
  ASSERT_TRUE(Pass1());
  // Cleared before the checks, so passes in other tests do not call it.
  g_BuiltinRegistrar = nullptr;
  EXPECT_EQ(g_registrations, 1);
  EXPECT_NE(trace.text.find("Get Header Information\nInitVSLFunctions\n"), std::string::npos)
      << trace.text;
}

}  // namespace
