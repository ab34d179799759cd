// The INI document: the text format as read and as written, lookups over
// duplicates, edits, and the flush command.
#include "runner/io/ini_file.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/base/memory_manager.h"

namespace {

std::string Written(IniFile& ini) {
  char* text = ini.BuildText();
  std::string out(text);
  MM_Free(text);
  return out;
}

TEST(IniFile, ReadsAndWritesBack) {
  IniFile ini;
  ASSERT_TRUE(ini.OpenFromString("[a]\nx = 1 ;note\ny = \"  two  \"\n"));
  EXPECT_STREQ(ini.ReadString("a", "x", "-"), "1");
  EXPECT_STREQ(ini.ReadString("a", "y", "-"), "  two  ");
  EXPECT_EQ(Written(ini), "[a]\r\ny=\"  two  \"\r\nx=\"1\"\r\n");
  EXPECT_EQ(ini.TextLength(), int32_t(Written(ini).size()));
}

TEST(IniFile, ParsingCases) {
  struct Case {
    const char* text;
    const char* section;
    const char* key;
    const char* value;  // null: the key is missing
  } cases[] = {
      {"[s]\nx=\ny=2\n", "s", "x", nullptr},             // "=" ends its line: dropped
      {"[s]\nx=\ny=2\n", "s", "y", "2"},
      {"[s]\n;comment\nkey=1\n", "s", "key", "1"},       // LF-only lines, comment first
      {"[s]\r\n# c\r\nk = v  \r\n", "s", "k", "v"},      // trailing blanks cut
      {"[s]\nk='it''s'\n", "s", "k", "it"},              // quoted: to the closing quote
      {"[s]\nk=\"open\r\n", "s", "k", "open"},           // unclosed quote ends at CR
      {"[s]\nk = a;b\n", "s", "k", "a"},
      {"key=1\n[s]\nk=2\n", "s", "k", "2"},              // keys before a section ignored
      {"\xEF\xBB\xBF[s]\nk=3\n", "s", "k", "3"},         // byte-order mark
      {"[s]\nlong\nkey=4\n", "s", "long\nkey", "4"},     // a key runs to its "="
      {"[s]\nk=1\n[t\nk=2\n", "s", "k", "1"},            // a header without "]" ends parsing
      {"no sections k=1", "k", "k", nullptr},
      {"[s]\nk=5", "s", "k", "5"},                        // value at the end of the text
      {"[s]\nk=", "s", "k", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromString(c.text));
    const char* value = ini.ReadString(c.section, c.key, nullptr);
    if (c.value == nullptr) {
      EXPECT_EQ(value, nullptr);
    } else {
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value, c.value);
    }
  }
}

TEST(IniFile, DuplicatesFindTheLastAndDeleteOnlyIt) {
  IniFile ini;
  ASSERT_TRUE(ini.OpenFromString("[s]\nk=first\n[s]\nk=second\nk=third\n"));
  EXPECT_STREQ(ini.ReadString("s", "k", ""), "third");
  EXPECT_TRUE(ini.DeleteKey("s", "k"));
  EXPECT_STREQ(ini.ReadString("s", "k", ""), "second");
  EXPECT_TRUE(ini.DeleteSection("s"));
  EXPECT_STREQ(ini.ReadString("s", "k", ""), "first");
  EXPECT_FALSE(ini.DeleteKey("s", "none"));
  EXPECT_FALSE(ini.DeleteSection("none"));
  EXPECT_EQ(ini.FindSection("none"), nullptr);
}

TEST(IniFile, WritesGoInFront) {
  IniFile ini;
  ASSERT_TRUE(ini.OpenFromString("[a]\nx=1\n"));
  EXPECT_FALSE(ini.changed);
  EXPECT_TRUE(ini.WriteString("a", "y", "2"));
  EXPECT_TRUE(ini.WriteString("b", "z", nullptr));
  EXPECT_TRUE(ini.WriteString("a", "x", "one"));
  EXPECT_FALSE(ini.WriteString(nullptr, "k", "v"));
  EXPECT_FALSE(ini.WriteString("a", nullptr, "v"));
  EXPECT_TRUE(ini.changed);
  EXPECT_EQ(Written(ini), "[b]\r\nz=\"\"\r\n[a]\r\ny=\"2\"\r\nx=\"one\"\r\n");
  EXPECT_FALSE(ini.changed);
}

TEST(IniFile, SystemCommandSectionStoresNothing) {
  for (const char* value : {"NOW", "now"}) {
    IniFile ini;
    EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", value));
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
    // Without a file name the flush builds the text and writes nothing.
    EXPECT_EQ(ini.changed, std::string(value) != "NOW");
  }
}

TEST(IniFile, ReadInt) {
  IniFile ini;
  ASSERT_TRUE(ini.OpenFromString("[s]\na= -12x\nb=+7\nc=zz\nd=99999999999\n"));
  EXPECT_EQ(ini.ReadInt("s", "a", 0), -12);
  EXPECT_EQ(ini.ReadInt("s", "b", 0), 7);
  EXPECT_EQ(ini.ReadInt("s", "c", 5), 0);
  EXPECT_EQ(ini.ReadInt("s", "d", 0), INT32_MAX);
  EXPECT_EQ(ini.ReadInt("s", "missing", 5), 5);
}

}  // namespace
