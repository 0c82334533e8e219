/*
 * Checks the configuration file at two levels. A table gives single lines to ApplyConfigLine and
 * compares the settings and messages; the fixture then writes real files and reads them through
 * ReadConfigFile, with one scratch directory as the current directory and another as the
 * program's. The file tests cover what the table cannot: line numbers, long lines, the end mark,
 * the byte-order mark, the choice between the two directories and the size limit.
 */
#include "tolvane/driver/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <vector>

#include "tests/support/console_harness.h"
#include "tests/support/test_files.h"

namespace tv::tolvane {
namespace {

using tv::test::ScratchDir;
using Fields = std::map<std::string, std::string>;

// Every field that the configuration file can set, as text.
Fields Dump(const PrintSettings& s) {
  // Flags become 0 or 1 and floating-point values get six decimals, so the expected LINESPACING is
  // built with std::to_string too.
  auto num = [](auto v) { return std::to_string(v); };
  // The names are the keys as written in the file, which need not match the members: OUTPUT shows
  // OutputName and GLIMRA shows FontFileName.
  return {{"OUTPUT", s.OutputName},
          {"GLIMRA", s.FontFileName},
          {"HZHEADER", num(s.HZHEADER)},
          {"HZSIZE", num(s.HZSIZE)},
          {"HZSKIP", num(s.HZSKIP)},
          {"PAUSE", num(s.PAUSE)},
          {"HPSOFT", num(s.HPSOFT)},
          {"COPIES", num(s.COPIES)},
          {"LEFTMARGIN", num(s.LEFTMARGIN)},
          {"TOPMARGIN", num(s.TOPMARGIN)},
          {"LINESPACING", num(s.LINESPACING)},
          {"LINEWIDTH", num(s.LINEWIDTH)},
          {"PAGESIZE", num(s.PAGESIZE)},
          {"PAGENUM", num(s.PAGENUM)},
          {"PAGEPOS", num(s.PAGEPOS)},
          {"FILENAME", num(s.FILENAME)},
          {"BIG5", num(s.BIG5)},
          {"ENCODING", num(static_cast<int>(s.ENCODING))},
          {"BEEP", num(s.BEEP)},
          {"EVICTION", num(static_cast<int>(s.EVICTION))},
          {"COMPRESS", num(s.COMPRESS)},
          {"STALLTIME", num(s.STALLTIME)}};
}

// A row with several lines shows how a later line acts on an earlier one. An empty `changed` means
// that the settings end at their defaults, not that nothing was stored on the way.
struct LineCase {
  std::vector<std::string> lines;  // applied in order, numbered from 1
  Fields changed;                  // fields that differ from the defaults
  std::vector<std::string> messages;
};

// Numbers are cut to the width of their field before they are checked. LINEWIDTH=300 keeps 300 -
// 256 = 44, and HPSOFT=256 becomes 0 and is refused just as 0 is. Values that are still too high
// are lowered to the limit without a message: HPSOFT=120 gives 87, LINEWIDTH=255 gives 254 and
// STALLTIME=999999 gives 86400. A refused value keeps the one from the line before, so
// STALLTIME=abc after STALLTIME=5 leaves 5. LINESPACING differs: a bad value puts 4.8 in place of
// the earlier 6.
TEST(ConfigLineTest, KeysValuesAndChecks) {
  const LineCase cases[] = {
      {{"hpsoft = 20 ; my printer", "Beep=yes"}, {{"HPSOFT", "20"}, {"BEEP", "1"}}, {}},
      {{"HPSOFT=120"}, {{"HPSOFT", "87"}}, {}},
      {{"HPSOFT=$10"}, {{"HPSOFT", "16"}}, {}},
      {{"LINEWIDTH=255"}, {{"LINEWIDTH", "254"}}, {}},
      {{"LINEWIDTH=300"}, {{"LINEWIDTH", "44"}}, {}},  // low 8 bits
      {{"PAGEPOS=0"}, {}, {}},
      {{"PAGEPOS=9"}, {}, {}},
      {{"PAGEPOS=6"}, {{"PAGEPOS", "6"}}, {}},
      {{"HZSIZE=48", "HZSIZE=36"}, {}, {}},
      {{"HZSIZE=48", "HZSIZE=x"}, {}, {}},
      {{"hzsize = 48"}, {{"HZSIZE", "48"}}, {}},
      {{"COPIES=two"}, {{"COPIES", "0"}}, {}},
      {{"COPIES= 3 ; three copies"}, {{"COPIES", "3"}}, {}},
      {{"PAUSE=on", "PAUSE=no"}, {}, {}},
      {{"PAUSE=on", "PAUSE="}, {}, {}},
      {{"PAUSE=on", "PAUSE=TRUE"}, {}, {}},
      {{"pause=1", "filename=On", "big5=YES", "hzskip=yes"},
       {{"PAUSE", "1"}, {"FILENAME", "1"}, {"BIG5", "1"}, {"HZSKIP", "1"}},
       {}},
      {{"PAGENUM=off"}, {{"PAGENUM", "0"}}, {}},
      // File names keep the case written and their whole length.
      {{"output=lpt2"}, {{"OUTPUT", "lpt2"}}, {}},
      {{"glimra = /usr/share/fonts/cclib.24"}, {{"GLIMRA", "/usr/share/fonts/cclib.24"}}, {}},
      {{"OUTPUT=" + std::string(300, 'a')}, {{"OUTPUT", std::string(300, 'a')}}, {}},
      {{"HZHEADER=-16"}, {{"HZHEADER", "-16"}}, {}},
      {{"TOPMARGIN=70000"}, {{"TOPMARGIN", "4464"}}, {}},
      {{"LEFTMARGIN=$FF"}, {{"LEFTMARGIN", "255"}}, {}},
      {{"LINESPACING=6"}, {{"LINESPACING", std::to_string(6.0)}}, {}},
      {{"LINESPACING=7.5e0"}, {{"LINESPACING", std::to_string(7.5)}}, {}},
      {{"COPIES=2", "COPIES=4"}, {{"COPIES", "4"}}, {}},  // the last one counts
      {{"NOSUCHKEY=1"}, {}, {}},
      {{"HPSOFT\t=\t20"}, {}, {}},  // the key is "HPSOFT\t": unknown
      {{"eviction = farthest"}, {{"EVICTION", "1"}}, {}},
      {{"EVICTION=FARTHEST", "EVICTION=LRU"}, {}, {}},  // other values: the queue order
      {{"compress = yes"}, {{"COMPRESS", "1"}}, {}},
      // ENCODING: BIG5 there is BIG5=ON; any other name turns BIG5 off.
      {{"encoding = utf-8"}, {{"ENCODING", "2"}}, {}},
      {{"BIG5=ON", "ENCODING=GBK"}, {{"ENCODING", "3"}}, {}},
      {{"ENCODING=GB"}, {{"ENCODING", "1"}}, {}},
      {{"ENCODING=BIG5"}, {{"BIG5", "1"}}, {}},
      {{"ENCODING=UTF8", "ENCODING=LATIN1"},
       {{"ENCODING", "2"}},
       {"TOLVANE.CFG: line 2 ENCODING must be AUTO, GB, BIG5, UTF8, GB18030, UTF16, UTF16LE, "
        "UTF16BE, SJIS, EUCJP or EUCKR, kept UTF8"}},
      {{"STALLTIME=5"}, {{"STALLTIME", "5"}}, {}},
      {{"STALLTIME=0"}, {{"STALLTIME", "0"}}, {}},  // wait for ever
      // A value that cannot be read is no "wait for ever": it is refused.
      {{"STALLTIME=-3"}, {}, {"TOLVANE.CFG: line 1 STALLTIME must be 0..86400, kept 30"}},
      {{"STALLTIME=2s"}, {}, {"TOLVANE.CFG: line 1 STALLTIME must be 0..86400, kept 30"}},
      {{"STALLTIME=5", "STALLTIME=abc"},
       {{"STALLTIME", "5"}},
       {"TOLVANE.CFG: line 2 STALLTIME must be 0..86400, kept 5"}},
      {{"STALLTIME=999999"}, {{"STALLTIME", "86400"}}, {}},
      {{"", "   ", "; only a comment", "  ;x=1"}, {}, {}},
      {{"just some words"}, {}, {"TOLVANE.CFG: line 1 unknown"}},
      {{"COPIES=2", "=5"}, {{"COPIES", "2"}}, {"TOLVANE.CFG: line 2 unknown"}},
      {{std::string("\0\xff\x80=", 4) + "1", std::string("\x01\xfe", 2)},
       {},
       {"TOLVANE.CFG: line 2 unknown"}},
      // Values the later parts cannot work with are refused.
      {{"HPSOFT=0"}, {}, {"TOLVANE.CFG: line 1 HPSOFT must be 1..87, kept 8"}},
      {{"HPSOFT=256"}, {}, {"TOLVANE.CFG: line 1 HPSOFT must be 1..87, kept 8"}},
      {{"PAGESIZE=0"}, {}, {"TOLVANE.CFG: line 1 PAGESIZE must be 1..255, kept 44"}},
      {{"PAGESIZE=x"}, {}, {"TOLVANE.CFG: line 1 PAGESIZE must be 1..255, kept 44"}},
      {{"LINEWIDTH=40", "LINEWIDTH=0"},
       {{"LINEWIDTH", "40"}},
       {"TOLVANE.CFG: line 2 LINEWIDTH must be 1..254, kept 40"}},
      {{"LINESPACING=6", "LINESPACING=0"},
       {},
       {"TOLVANE.CFG: line 2 LINESPACING must be above 0, 4.8 used"}},
      {{"LINESPACING=-2"}, {}, {"TOLVANE.CFG: line 1 LINESPACING must be above 0, 4.8 used"}},
      {{"LINESPACING=abc"}, {}, {"TOLVANE.CFG: line 1 LINESPACING must be above 0, 4.8 used"}},
  };
  for (const LineCase& c : cases) {
    // Settings are new for each row but shared by its lines, which lets a row test one line after
    // another.
    PrintSettings settings;
    std::vector<std::string> messages;
    int number = 0;
    for (const std::string& line : c.lines) {
      ApplyConfigLine(line, "TOLVANE.CFG", ++number, settings,
                      [&](std::string_view m) { messages.emplace_back(m); });
    }
    Fields expected = Dump(PrintSettings{});
    // A key that Dump does not know would be added here and make the comparison fail, so a
    // misspelt name is noticed.
    for (const auto& [key, value] : c.changed) expected[key] = value;
    EXPECT_EQ(Dump(settings), expected) << c.lines.front();
    EXPECT_EQ(messages, c.messages) << c.lines.front();
  }
}

// `settings_` is kept between calls of Read() in one test, so a second read works on top of what
// the first one stored.
class ConfigFileTest : public ::testing::Test {
 protected:
  // File("") is used for its "/" at the end: ReadConfigFile puts the file name straight after the
  // directory it is given. An error status fails the test here, so callers check only the
  // messages.
  std::vector<std::string> Read(const std::string& program_path) {
    std::vector<std::string> messages;
    EXPECT_TRUE(ReadConfigFile(
        settings_, program_path, [&](std::string_view m) { messages.emplace_back(m); },
        cwd_.File("")));
    return messages;
  }
  ScratchDir cwd_, program_dir_;
  PrintSettings settings_;
};

TEST_F(ConfigFileTest, LinesAreCountedAndReportedByNumber) {
  cwd_.Write("TOLVANE.CFG",
             "; settings\r\nHPSOFT=20\r\n\r\n  \r\nBEEP=yes\r\nNOSUCHKEY=1\r\nsome words\r\n"
             "COPIES=3");  // no line end after the last line
  EXPECT_EQ(Read(""), std::vector<std::string>{"TOLVANE.CFG: line 7 unknown"});
  EXPECT_EQ(settings_.HPSOFT, 20);
  EXPECT_TRUE(settings_.BEEP);
  EXPECT_EQ(settings_.COPIES, 3);
}

TEST_F(ConfigFileTest, LongLinesAreCutAndTheirRestSkipped) {
  // 255 bytes are read; what follows on the same line is skipped, and the
  // next line keeps its number.
  std::string long_value = "COPIES=3" + std::string(247, ' ') + "9 words";
  // With the 263 bytes before it this line reaches past the first block of 4096 bytes, so the
  // skipping has to carry over into the next read. It must still give just one message.
  std::string long_junk(5000, 'x');
  cwd_.Write("TOLVANE.CFG", long_value + "\n" + long_junk + "\nPAGESIZE=50\n=1\n");
  EXPECT_EQ(Read(""), (std::vector<std::string>{"TOLVANE.CFG: line 2 unknown",
                                                "TOLVANE.CFG: line 4 unknown"}));
  EXPECT_EQ(settings_.COPIES, 3);
  EXPECT_EQ(settings_.PAGESIZE, 50);
}

TEST_F(ConfigFileTest, SubEndsTheFile) {
  // The literal is split after \x1a because C is a hexadecimal digit and would be taken as part of
  // the escape.
  cwd_.Write("TOLVANE.CFG",
             "COPIES=3\r\n\x1a"
             "COPIES=4\r\n");
  EXPECT_TRUE(Read("").empty());
  EXPECT_EQ(settings_.COPIES, 3);
}

// The file has its name in small letters while the reader looks for TOLVANE.CFG, so the name has
// to be matched without regard to case.
TEST_F(ConfigFileTest, NameIsMatchedWithoutCase) {
  cwd_.Write("tolvane.cfg", "copies=5\n");
  Read("");
  EXPECT_EQ(settings_.COPIES, 5);
}

TEST_F(ConfigFileTest, ProgramDirectoryOnlyWhenTheCurrentOneHasNone) {
  program_dir_.Write("TOLVANE.CFG", "COPIES=6\nwords\n");
  const std::string program = program_dir_.File("tolvane");
  // The scratch directory's File() is used to put the directory in front of the whole message,
  // since a file found there is reported with its path.
  EXPECT_EQ(Read(program),
            std::vector<std::string>{program_dir_.File("TOLVANE.CFG: line 2 unknown")});
  EXPECT_EQ(settings_.COPIES, 6);

  PrintSettings fresh;
  // Drops the 6 from the first read, so that the 7 below stands on its own.
  settings_ = fresh;
  cwd_.Write("TOLVANE.CFG", "COPIES=7\n");
  // The program's file is still there, with its bad second line. No message means that it was not
  // read at all: the two files are never combined.
  EXPECT_TRUE(Read(program).empty());
  EXPECT_EQ(settings_.COPIES, 7);
}

// A directory of the right name is passed over without a message, unlike a FIFO. The search goes
// on in the program directory, which is empty here.
TEST_F(ConfigFileTest, DirectoryOrNoFileLeavesTheDefaults) {
  mkdir((cwd_.File("TOLVANE.CFG")).c_str(), 0755);
  EXPECT_TRUE(Read(program_dir_.File("tolvane")).empty());
  EXPECT_EQ(Dump(settings_), Dump(PrintSettings{}));
}

// A UTF-8 byte-order mark (some editors write one) is not part of the
// first key.
TEST_F(ConfigFileTest, ByteOrderMarkAtTheStartIsSkipped) {
  cwd_.Write("TOLVANE.CFG",
             "\xEF\xBB\xBF"
             "OUTPUT=out.pcl\r\nCOPIES=2\r\n");
  EXPECT_TRUE(Read("").empty());
  // This check is the one that counts. With the mark left on, the first key would be unknown, and
  // unknown keys are ignored without a message, so the empty list above would look the same.
  EXPECT_EQ(settings_.OutputName, "out.pcl");
  EXPECT_EQ(settings_.COPIES, 2);
  // Only at the start: elsewhere the bytes are part of a line.
  cwd_.Write("TOLVANE.CFG",
             "COPIES=3\n\xEF\xBB\xBF"
             "COPIES=4\n");
  // The mark on the second line makes its key an unknown one, so it is ignored in silence and
  // COPIES stays at the 3 from the first line.
  EXPECT_EQ(Read(""), std::vector<std::string>{});
  EXPECT_EQ(settings_.COPIES, 3);
}

// What is not a regular file is not read: a FIFO without a writer would
// block, a device such as /dev/zero would never end. Each gets a message
// and the program directory's file is looked for instead.
TEST_F(ConfigFileTest, FifoOrDeviceIsNotRead) {
  program_dir_.Write("TOLVANE.CFG", "COPIES=6\n");
  const std::string program = program_dir_.File("tolvane");
  ASSERT_EQ(mkfifo(cwd_.File("TOLVANE.CFG").c_str(), 0644), 0);
  EXPECT_EQ(Read(program), std::vector<std::string>{"TOLVANE.CFG: not a regular file, not read"});
  EXPECT_EQ(settings_.COPIES, 6);
  // The name has to be free before the link can be made. A link to a device is judged by what it
  // points to, so it is turned down like the FIFO.
  std::filesystem::remove(cwd_.File("TOLVANE.CFG"));
  std::filesystem::create_symlink("/dev/zero", cwd_.File("TOLVANE.CFG"));
  EXPECT_EQ(Read(program), std::vector<std::string>{"TOLVANE.CFG: not a regular file, not read"});
}

TEST_F(ConfigFileTest, ReadUpToASaneSize) {
  // The first line takes 9 bytes, so the limit falls inside the row of semicolons and COPIES=9
  // lies beyond it. The row that is cut off there is still applied as a line, but being a comment
  // it adds no message of its own.
  std::string big = "COPIES=2\n" + std::string(kConfigSizeLimit, ';') + "\nCOPIES=9\n";
  cwd_.Write("TOLVANE.CFG", big);
  EXPECT_EQ(Read(""),
            std::vector<std::string>{"TOLVANE.CFG: only the first 1048576 bytes are read"});
  EXPECT_EQ(settings_.COPIES, 2);
}

}  // namespace
}  // namespace tv::tolvane
