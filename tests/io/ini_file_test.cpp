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

// A value typed in by a player must not be able to rewrite the file around
// it: its line breaks are written as spaces and its quotes stay inside the
// quoting, so the whole value reads back as one value.
TEST(IniFile, ValueCannotAddSectionsOrKeys) {
  const char* attack = "x\"\r\n[cheats]\r\nlives=\"99";
  IniFile ini;
  ASSERT_TRUE(ini.WriteString("player", "name", attack));
  EXPECT_STREQ(ini.ReadString("player", "name", ""), attack);
  const std::string text = Written(ini);
  EXPECT_EQ(text, "[player]\r\nname='x\"  [cheats]  lives=\"99'\r\n");
  EXPECT_EQ(ini.TextLength(), int32_t(text.size()));

  IniFile back;
  ASSERT_TRUE(back.OpenFromString(text.c_str()));
  EXPECT_EQ(back.FindSection("cheats"), nullptr);
  EXPECT_STREQ(back.ReadString("player", "name", "-"), "x\"  [cheats]  lives=\"99");
}

// Names that would not read back as themselves, or would start sections or
// keys of their own, are refused. Values read back whole where the format
// can hold them: a line break (which no form holds) becomes a space, and a
// double quote becomes a single one only in a value that holds both kinds
// and cannot go unquoted.
TEST(IniFile, WrittenEntriesReadBackAsOneEntry) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    const char* read_back;  // null: the write is refused
  } cases[] = {
      {"s", "k", "plain", "plain"},
      {"s", "k", " it's #;=[] ok ", " it's #;=[] ok "},  // harmless between double quotes
      {"s", "k", "a\"b", "a\"b"},                  // between single quotes
      {"s", "k", "\"quoted\"", "\"quoted\""},
      {"s", "k", "it's \"x\"", "it's \"x\""},          // both kinds: unquoted
      {"s", "k", "\"it's\"", "'it's'"},               // starts with a quote
      {"s", "k", " it's \"x\"", " it's 'x'"},         // the reader skips the blank
      {"s", "k", "it's \"x\" ", "it's 'x' "},         // and cuts this one
      {"s", "k", "it's; \"x\"", "it's; 'x'"},         // ";" starts a comment
      {"s", "k", "one\ntwo", "one two"},
      {"s", "k", "one\rtwo", "one two"},
      {"s", "k", "a\r\nb\"", "a  b\""},
      {"s[", "a[b", "v", "v"},
      {"s]", "k", "v", nullptr},
      {"a]\r\n[cheats", "k", "v", nullptr},
      {"s=", "k", "v", nullptr},
      {"s\n", "k", "v", nullptr},
      {"s\r", "k", "v", nullptr},
      {"s", "lives=99 ;", "v", nullptr},  // would be read as key "lives"
      {"s", "k]", "v", nullptr},
      {"s", "k\n", "v", nullptr},
      {"s", "k\r", "v", nullptr},
      {"s", "[cheats", "v", nullptr},      // a line starting with "[" is a section
      {"s", " \t[cheats", "v", nullptr},
      {"s", "#k", "v", nullptr},           // read as a comment
      {"s", ";k", "v", nullptr},
      {"s", " k", "v", nullptr},           // the reader skips the blank
      {"s", "k\t", "v", nullptr},          // and cuts this one
      {"s", "a #b;c", "v", "v"},
      {"s", "", "v", "v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " / " + c.key + " / " + c.value);
    IniFile ini;
    const bool stored = c.read_back != nullptr;
    EXPECT_EQ(ini.WriteString(c.section, c.key, c.value), stored);
    if (!stored) {
      EXPECT_EQ(ini.FindSection(c.section), nullptr);
      continue;
    }
    IniFile back;
    ASSERT_TRUE(back.OpenFromString(Written(ini).c_str()));
    ASSERT_NE(back.sections, nullptr);
    EXPECT_EQ(back.sections->next, nullptr);
    ASSERT_NE(back.sections->keys, nullptr);
    EXPECT_EQ(back.sections->keys->next, nullptr);
    EXPECT_STREQ(back.ReadString(c.section, c.key, nullptr), c.read_back);
  }
}

// What a reader accepted is written as it was read: names running over line
// breaks are kept, so the file reads back the same.
TEST(IniFile, ParsedNamesAreWrittenAsRead) {
  IniFile ini;
  ASSERT_TRUE(ini.OpenFromString("[a\nb]\nlong\nkey=4\n"));
  const std::string text = Written(ini);
  EXPECT_EQ(text, "[a\nb]\r\nlong\nkey=\"4\"\r\n");
  IniFile back;
  ASSERT_TRUE(back.OpenFromString(text.c_str()));
  EXPECT_STREQ(back.ReadString("a\nb", "long\nkey", "-"), "4");
}

}  // namespace
