/*
 * Runs CommandLine over made-up argument lists and checks three results of each run: the settings
 * left behind, the calls made to the rest of the program, and the text on the console.
 * RecordingActions stands in for the rest of the program and turns each call into a line of text,
 * so that order and content can be compared with a plain list. Two tables drive the option
 * letters, and fixtures with a scratch directory drive file names, wildcards and standard input.
 * Expected settings are written as differences from the defaults, so an option that touches a
 * field it should leave alone fails as well.
 */
#include "tolvane/driver/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/console_harness.h"
#include "tests/support/test_files.h"

namespace tv::tolvane {
namespace {

using testing::ConsoleHarness;
using tv::test::ReadFile;
using tv::test::ScratchDir;
using Events = std::vector<std::string>;
using Fields = std::map<std::string, std::string>;

// Records what the argument loop asks of the rest of the program.
class RecordingActions : public ArgumentActions {
 public:
  void SendCommand(std::string_view bytes) override { events.push_back("send " + Show(bytes)); }
  void SendLineSpacing() override { events.push_back("spacing"); }
  void RecreateLines() override { events.push_back("lines"); }
  void ReopenFont() override { events.push_back("font"); }
  // A negative `fd` means that the file is to be read by its path. With any other value the callee
  // owns the descriptor: it reads the content through it and closes it.
  void PrintFile(const std::string& path, const std::string& shown_name, int fd) override {
    events.push_back("print " + path + " as " + shown_name);
    printed_paths.push_back(path);
    if (fd < 0) {
      printed_content.push_back(ReadFile(path));
      return;
    }
    // Read through the descriptor: the name is gone first.
    ++printed_by_descriptor;
    // On POSIX the data of an unlinked file stay readable through a descriptor that is still open.
    // Content recorded after this line therefore cannot have come from opening the path again. It
    // also takes the temporary copy out of the directory that TempDirEmpty() looks at.
    unlink(path.c_str());
    std::string content;
    char buffer[4096];
    ssize_t n;
    // pread starts at offset 0 whatever the file position is. That matters because a descriptor
    // that has just been used to write the copy stands at its end, where a plain read would return
    // nothing.
    for (off_t at = 0; (n = pread(fd, buffer, sizeof buffer, at)) > 0; at += n) {
      content.append(buffer, static_cast<size_t>(n));
    }
    printed_content.push_back(content);
    close(fd);
  }
  // Answers from the set and not from the disk, so a font name in a test needs no real file. With
  // the empty default set every name is refused.
  bool CanOpenForReading(const std::string& path) override { return openable.count(path) > 0; }

  // Writes the escape byte as the two characters \e and leaves other bytes alone, so the expected
  // printer commands can be typed and read as text.
  static std::string Show(std::string_view bytes) {
    std::string out;
    for (char c : bytes) out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
    return out;
  }

  Events events;
  std::set<std::string> openable;
  std::vector<std::string> printed_content;
  std::vector<std::string> printed_paths;
  int printed_by_descriptor = 0;
};

// Gives the settings as a map from name to text. Two runs can then be compared as a whole, and a
// failure prints the names of the fields that differ.
Fields Dump(const PrintSettings& s) {
  // std::to_string shows a bool as 0 or 1 and a floating-point value with six decimals, 6 as
  // "6.000000". That is why the tables build the expected LINESPACING with std::to_string(6.0) and
  // do not write "6".
  auto num = [](auto v) { return std::to_string(v); };
  return {{"BIG5", num(s.BIG5)},
          {"ENCODING", num(static_cast<int>(s.ENCODING))},
          {"BEEP", num(s.BEEP)},
          {"COPIES", num(s.COPIES)},
          {"FILENAME", num(s.FILENAME)},
          {"AsciiTypeface", std::string(1, s.AsciiTypeface)},
          {"AsciiFontMacro", RecordingActions::Show(s.AsciiFontMacro)},
          {"LINESPACING", num(s.LINESPACING)},
          {"ContinuousNumbering", num(s.ContinuousNumbering)},
          {"LEFTMARGIN", num(s.LEFTMARGIN)},
          {"PAGENUM", num(s.PAGENUM)},
          {"FirstPageNumber", num(s.FirstPageNumber)},
          {"PAUSE", num(s.PAUSE)},
          {"PAGEPOS", num(s.PAGEPOS)},
          {"PrintFrom", num(s.PrintFrom)},
          {"PrintTo", num(s.PrintTo)},
          {"PAGESIZE", num(s.PAGESIZE)},
          {"TOPMARGIN", num(s.TOPMARGIN)},
          {"LINEWIDTH", num(s.LINEWIDTH)},
          {"FontFileName", s.FontFileName},
          {"HZHEADER", num(s.HZHEADER)},
          {"HZSIZE", num(s.HZSIZE)},
          {"HZSKIP", num(s.HZSKIP)}};
}

// Does the whole run in its constructor, so a test only has to look at the members afterwards. The
// member order matters: `console` is built from `settings`, which must therefore be declared
// first.
struct ArgRun {
  explicit ArgRun(std::vector<std::string> args, std::set<std::string> openable = {}) {
    // The set has to be in place before Run, because a font option asks CanOpenForReading while
    // the arguments are being worked through.
    actions.openable = std::move(openable);
    CommandLine(settings, console.console, actions).Run(args);
  }
  PrintSettings settings;
  ConsoleHarness console{settings};
  RecordingActions actions;
};

// One row of a table. `changed` holds the fields that differ from the defaults after the last
// argument, so a switch turned on and off again has an empty list, while `events` still holds
// every call made on the way.
struct OptionCase {
  std::vector<std::string> args;
  Fields changed;
  Events events;
  std::string console;  // what the console shows afterwards
};

const std::string kMax = std::to_string(kNoLastPage);
// Follows the argument exactly as it was given: "/r7-3" is reported as "/r7-3: page range must be
// ...".
const std::string kRangeMessage =
    ": page range must be #-#, -#, #- or # (from page 1, first <= last)";

// Oversized numbers lose their high bits: 300 copies become 300 - 256 = 44, a top margin of 70000
// becomes 70000 - 65536 = 4464 and -1 becomes 65535. A first page of 65542 becomes 6, while 0,
// 40000 and unreadable text leave the old number. Page ranges are not cut this way: 65536-70000 is
// kept whole, and 4294967295, the largest 32-bit value, is refused. A refused range leaves the one
// set before it.
TEST(OptionTest, Table) {
  // The two macros differ only in the digit before "T", which is the typeface. The one with 3 goes
  // with the default settings, so "/g-" sends a command although no field ends up changed.
  const std::string macro6 = "\\e&f6x1y0X\\e(s0p12h0s0b6T\\e&f1X";
  const std::string macro3 = "\\e&f6x1y0X\\e(s0p12h0s0b3T\\e&f1X";
  // Some rows with an empty `changed` still test something. "/h6" then "/h0" ends at the default
  // spacing of 4.8, yet sends the spacing twice. "/w84" and "/s44" repeat the sizes already in
  // force, so the lines are not created again, which "/s50" does cause. In the last row the
  // argument has 2 + 76 + 2 = 80 bytes; cutting it to 79 drops the final 4 and leaves a 3 after
  // the zeros.
  const OptionCase cases[] = {
      // Numbers, and the commands sent at once.
      {{"/c3"}, {{"COPIES", "3"}}, {"send \\e&l3X"}, ""},
      {{"-C2"}, {{"COPIES", "2"}}, {"send \\e&l2X"}, ""},
      {{"/cabc"}, {{"COPIES", "0"}}, {"send \\e&l0X"}, ""},
      {{"/c"}, {{"COPIES", "0"}}, {"send \\e&l0X"}, ""},
      {{"/c300"}, {{"COPIES", "44"}}, {"send \\e&l44X"}, ""},
      {{"/l$a"}, {{"LEFTMARGIN", "10"}}, {"send \\e&k12H\\e&a10L\\e&f1y2X"}, ""},
      {{"/t70000"}, {{"TOPMARGIN", "4464"}}, {}, ""},
      {{"/t-1"}, {{"TOPMARGIN", "65535"}}, {}, ""},
      {{"/h6"}, {{"LINESPACING", std::to_string(6.0)}}, {"spacing"}, ""},
      // Not above 0: 4.8 with a message, as in the configuration file.
      {{"/h6", "/h0"}, {}, {"spacing", "spacing"}, "/h0: line spacing must be above 0, 4.8 used"},
      {{"/h-2"}, {}, {"spacing"}, "/h-2: line spacing must be above 0, 4.8 used"},
      {{"/habc"}, {}, {"spacing"}, "/habc: line spacing must be above 0, 4.8 used"},
      // Switches: only "+" and "-" exactly.
      {{"/b+"}, {{"BEEP", "1"}}, {}, ""},
      {{"/b+", "/b"}, {{"BEEP", "1"}}, {}, ""},
      {{"/f+"}, {{"FILENAME", "1"}}, {}, ""},
      {{"/f"}, {}, {}, ""},
      {{"/fx"}, {}, {}, ""},
      {{"/f++"}, {}, {}, ""},
      {{"/k+"}, {{"ContinuousNumbering", "1"}}, {}, ""},
      {{"/k+", "/k-"}, {}, {}, ""},
      {{"/5+"}, {{"BIG5", "1"}}, {}, ""},
      {{"/5x"}, {}, {}, ""},
      {{"/5++"}, {}, {}, ""},
      {{"/5"}, {}, {}, ""},
      {{"/eutf8"}, {{"ENCODING", "2"}}, {}, ""},
      {{"/5+", "-eGB18030"}, {{"ENCODING", "3"}}, {}, ""},
      {{"/eBig5"}, {{"BIG5", "1"}}, {}, ""},
      {{"/eutf8", "/5+", "/5-"}, {{"ENCODING", "2"}}, {}, ""},  // off goes back to ENCODING
      {{"/eutf8", "/eauto"}, {}, {}, ""},
      {{"/eutf32"},
       {},
       {},
       // The console breaks the message at its 80 columns.
       "/eutf32: the encoding is one of AUTO, GB, BIG5, UTF8, GB18030, UTF16, UTF16LE, U\n"
       "TF16BE, SJIS, EUCJP or EUCKR"},
      // Unknown letters and malformed options do nothing at all.
      {{"/x"}, {}, {}, ""},
      {{"/!x"}, {}, {}, ""},
      {{"/p0"}, {}, {}, ""},
      {{"/p7"}, {}, {}, ""},
      {{"/p+"}, {{"PAUSE", "1"}}, {}, ""},
      {{"/p5"}, {{"PAGEPOS", "5"}}, {}, ""},
      {{"/p55"}, {}, {}, ""},
      // Typeface.
      {{"/g+"}, {{"AsciiTypeface", "6"}, {"AsciiFontMacro", macro6}}, {"send " + macro6}, ""},
      {{"/G+", "/g+"},
       {{"AsciiTypeface", "6"}, {"AsciiFontMacro", macro6}},
       {"send " + macro6, "send " + macro6},
       ""},
      {{"/g-", "/g-"}, {}, {"send " + macro3, "send " + macro3}, ""},
      {{"/g+", "/g-"}, {}, {"send " + macro6, "send " + macro3}, ""},
      {{"/gx"}, {}, {"send " + macro3}, ""},
      {{"/g"}, {}, {}, ""},
      {{"/g++"}, {}, {}, ""},
      // Page numbers.
      {{"/n0"}, {}, {}, ""},
      {{"/n-3"}, {}, {}, ""},
      {{"/n40000"}, {}, {}, ""},
      {{"/nabc"}, {}, {}, ""},
      {{"/n7"}, {{"FirstPageNumber", "7"}}, {}, ""},
      {{"/n32767"}, {{"FirstPageNumber", "32767"}}, {}, ""},
      {{"/n65542"}, {{"FirstPageNumber", "6"}}, {}, ""},  // low 16 bits
      {{"/n-", "/n+"}, {}, {}, ""},
      {{"/n-"}, {{"PAGENUM", "0"}}, {}, ""},
      // Page ranges.
      {{"/r3-7"}, {{"PrintFrom", "3"}, {"PrintTo", "7"}}, {}, ""},
      {{"/r-5"}, {{"PrintTo", "5"}}, {}, ""},
      {{"/r4-"}, {{"PrintFrom", "4"}}, {}, ""},
      {{"/r9"}, {{"PrintFrom", "9"}, {"PrintTo", "9"}}, {}, ""},
      {{"/r1-65535"}, {{"PrintTo", "65535"}}, {}, ""},
      {{"/r5-5"}, {{"PrintFrom", "5"}, {"PrintTo", "5"}}, {}, ""},
      {{"/r3-7", "/r0"}, {{"PrintFrom", "3"}, {"PrintTo", "7"}}, {}, "/r0" + kRangeMessage},
      // Pages past 65535 print with their numbers, and are named so.
      {{"/r65536-70000"}, {{"PrintFrom", "65536"}, {"PrintTo", "70000"}}, {}, ""},
      {{"/r4294967294"}, {{"PrintFrom", "4294967294"}, {"PrintTo", "4294967294"}}, {}, ""},
      {{"/r4294967295"}, {}, {}, "/r4294967295" + kRangeMessage},
      {{"/r7-3"}, {}, {}, "/r7-3" + kRangeMessage},
      {{"/r0-5"}, {}, {}, "/r0-5" + kRangeMessage},
      {{"/rabc"}, {}, {}, "/rabc" + kRangeMessage},
      {{"/r"}, {}, {}, "/r" + kRangeMessage},
      {{"/r-"}, {}, {}, "/r-" + kRangeMessage},
      {{"/r1-2-3"}, {}, {}, "/r1-2-3" + kRangeMessage},
      {{"/r+5"}, {}, {}, "/r+5" + kRangeMessage},
      // Page size and line width.
      {{"/s44"}, {}, {}, ""},
      {{"/w84", "/s44"}, {}, {}, ""},
      {{"/s50"}, {{"PAGESIZE", "50"}}, {"lines"}, ""},
      {{"/w60"}, {{"LINEWIDTH", "60"}}, {"lines"}, ""},
      {{"/w255"}, {{"LINEWIDTH", "254"}}, {"lines"}, ""},
      {{"/s0"}, {}, {}, "/s0: page size must be 1..255 lines, kept 44"},
      {{"/s256"}, {}, {}, "/s256: page size must be 1..255 lines, kept 44"},
      {{"/sx"}, {}, {}, "/sx: page size must be 1..255 lines, kept 44"},
      {{"/w0"}, {}, {}, "/w0: line width must be 1..254 bytes, kept 84"},
      // Any bytes: what does not parse counts as 0.
      {{"/c\xff\xfe"}, {{"COPIES", "0"}}, {"send \\e&l0X"}, ""},
      {{"/t\t5"}, {{"TOPMARGIN", "0"}}, {}, ""},
      // Arguments are cut to 79 bytes.
      {{"/c" + std::string(76, '0') + "34"}, {{"COPIES", "3"}}, {"send \\e&l3X"}, ""},
  };
  // Each case gets a fresh ArgRun, so nothing carries over from one row to the next; arguments
  // that should act on each other belong in one row.
  for (const OptionCase& c : cases) {
    ArgRun run(c.args);
    Fields expected = Dump(PrintSettings{});
    // operator[] adds a key that the map does not have, so a misspelt field name in a row makes
    // the comparison fail and does not go unnoticed.
    for (const auto& [key, value] : c.changed) expected[key] = value;
    EXPECT_EQ(Dump(run.settings), expected) << c.args.back();
    EXPECT_EQ(run.actions.events, c.events) << c.args.back();
    EXPECT_EQ(run.console.Text(), c.console) << c.args.back();
  }
}

// The fields after "/z" are name, header, size and skip, separated by commas. An empty field keeps
// its value: after "/z,16,48,1" the option "/z,,24,n" still has the header 16. "$20" is
// hexadecimal and gives 32, and fields after the fourth are ignored. The message for a missing
// font shows the name in capitals, though a name that is stored keeps its case.
TEST(FontOptionTest, Fields) {
  const OptionCase cases[] = {
      {{"/z"}, {}, {"font"}, ""},
      {{"/z,,48"}, {{"HZSIZE", "48"}}, {"font"}, ""},
      {{"/z,16,48,y"}, {{"HZHEADER", "16"}, {"HZSIZE", "48"}, {"HZSKIP", "1"}}, {"font"}, ""},
      {{"/z,16,48,1", "/z,,24,n"}, {{"HZHEADER", "16"}}, {"font", "font"}, ""},
      {{"/z,-5,36,x"}, {}, {"font"}, ""},
      {{"/z,$20,48"}, {{"HZHEADER", "32"}, {"HZSIZE", "48"}}, {"font"}, ""},
      // The font name keeps the case written.
      {{"/zgood.fnt"}, {{"FontFileName", "good.fnt"}}, {"font"}, ""},
      {{"/zgood.fnt,1,48,1,9,9,9"},
       {{"FontFileName", "good.fnt"}, {"HZHEADER", "1"}, {"HZSIZE", "48"}, {"HZSKIP", "1"}},
       {"font"},
       ""},
      // A font file that cannot be opened leaves every field and the font.
      {{"/zmissing.fnt,10,48,1"}, {}, {}, "Can't open new font: MISSING.FNT"},
      // A font name with directories is still an option.
      {{"/z/no/such/dir/x.fnt"}, {}, {}, "Can't open new font: /NO/SUCH/DIR/X.FNT"},
      // A long path is not cut.
      {{"/z" + std::string(300, 'g')}, {{"FontFileName", std::string(300, 'g')}}, {"font"}, ""},
  };
  for (const OptionCase& c : cases) {
    // Only these two names can be opened, so the other names in the table take the refused path. A
    // "/z" without a name is not refused, although the empty name is not in the set.
    ArgRun run(c.args, {"good.fnt", std::string(300, 'g')});
    Fields expected = Dump(PrintSettings{});
    for (const auto& [key, value] : c.changed) expected[key] = value;
    EXPECT_EQ(Dump(run.settings), expected) << c.args.back();
    EXPECT_EQ(run.actions.events, c.events) << c.args.back();
    EXPECT_EQ(run.console.Text(), c.console) << c.args.back();
  }
}

// In the option table "/r4-" can only show that PrintTo equals its default. Here `to` starts at 0,
// so the parser has to write the open end itself.
TEST(PageRangeTest, OpenEndIsUnbounded) {
  uint32_t from = 0, to = 0;
  ASSERT_TRUE(ParsePageRange("7-", from, to));
  EXPECT_EQ(from, 7u);
  EXPECT_EQ(to, kNoLastPage);
}

// Each test has its own directory, and each call of Files() starts from default settings. Calls
// within one test share nothing but the files on disk.
class FileArgumentTest : public ::testing::Test {
 protected:
  // Returns the events and keeps the console text of this call in `console_`. The next call
  // overwrites it, so a test must check it first.
  Events Files(const std::vector<std::string>& args) {
    ArgRun run(args);
    console_ = run.console.Text();
    return run.actions.events;
  }
  std::string P(const std::string& name) { return dir_.File(name); }
  ScratchDir dir_;
  std::string console_;
};

TEST_F(FileArgumentTest, DefaultExtensionGbThenHz) {
  dir_.Write("memo.hz", "x");
  EXPECT_EQ(Files({P("memo")}), Events{"print " + P("memo.hz") + " as memo.hz"});
  dir_.Write("memo.gb", "x");
  EXPECT_EQ(Files({P("memo")}), Events{"print " + P("memo.gb") + " as memo.gb"});
  dir_.Write("NOTE.GB", "x");
  EXPECT_EQ(Files({P("note")}), Events{"print " + P("NOTE.GB") + " as NOTE.GB"});
}

// The message names the last pattern tried, which is the one with .HZ added. A name with an
// extension of its own gets no other, so memo.gb is not taken for memo.txt. A lone "-" counts as a
// file name and not as an option.
TEST_F(FileArgumentTest, NothingMatches) {
  EXPECT_TRUE(Files({P("memo")}).empty());
  EXPECT_EQ(console_, P("memo.HZ") + " : no such file(s)");
  dir_.Write("memo.gb", "x");
  EXPECT_TRUE(Files({P("memo.txt")}).empty());
  EXPECT_EQ(console_, P("memo.txt") + " : no such file(s)");
  EXPECT_TRUE(Files({"-"}).empty());
  EXPECT_EQ(console_, "-.HZ : no such file(s)");
}

TEST_F(FileArgumentTest, Wildcards) {
  dir_.Write("b.gb", "x");
  dir_.Write("a.gb", "x");
  dir_.Write("c.hz", "x");
  dir_.Write("long.gb", "x");
  EXPECT_EQ(Files({P("*")}),
            (Events{"print " + P("a.gb") + " as a.gb", "print " + P("b.gb") + " as b.gb",
                    "print " + P("long.gb") + " as long.gb"}));
  EXPECT_EQ(Files({P("?.*")}),
            (Events{"print " + P("a.gb") + " as a.gb", "print " + P("b.gb") + " as b.gb",
                    "print " + P("c.hz") + " as c.hz"}));
  EXPECT_EQ(Files({P("*.hz")}), Events{"print " + P("c.hz") + " as c.hz"});
}

// A second "/" makes the argument a path. "/z" is the exception: the font table expects
// "/z/no/such/dir/x.fnt" to stay an option.
TEST_F(FileArgumentTest, AbsolutePathsAreFileArguments) {
  // P() gives absolute paths; "/h6", with no further "/", stays an option.
  dir_.Write("a.gb", "x");
  EXPECT_EQ(Files({"/h6", P("a")}), (Events{"spacing", "print " + P("a.gb") + " as a.gb"}));
}

// Arguments are worked through once, from left to right. The command for one copy is sent after
// a.gb has been printed, so it cannot affect that file.
TEST_F(FileArgumentTest, OptionsApplyToTheFilesAfterThem) {
  dir_.Write("a.gb", "x");
  dir_.Write("b.gb", "x");
  EXPECT_EQ(Files({"/c3", P("a.gb"), "/c1", P("b.gb")}),
            (Events{"send \\e&l3X", "print " + P("a.gb") + " as a.gb", "send \\e&l1X",
                    "print " + P("b.gb") + " as b.gb"}));
}

// "/!" with standard input from a pipe.
class StdinTest : public ::testing::Test {
 protected:
  // Feeds `data` through a pipe in pieces of `chunk` bytes while the command line reads the other
  // end. `chunk` must be above 0 unless `data` is empty, or the loop would never advance. The
  // events gather in `actions_`, so a second call in one test would return those of the first as
  // well.
  Events RunStdin(const std::string& data, size_t chunk) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::thread writer([&] {
      // Short writes with pauses: reads return less than a block long
      // before the end.
      for (size_t i = 0; i < data.size(); i += chunk) {
        EXPECT_GT(write(fds[1], data.data() + i, std::min(chunk, data.size() - i)), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // The reader sees the end of the input only when the write end is closed; without this Run
      // would wait for ever.
      close(fds[1]);
    });
    PrintSettings settings;
    ConsoleHarness console(settings);
    CommandLine(settings, console.console, actions_, {fds[0], tmp_.path()})
        .Run(std::vector<std::string>{"/!"});
    // The writer has to finish before the read end is closed: writing to a pipe without a reader
    // raises SIGPIPE, which by default ends the whole process.
    writer.join();
    close(fds[0]);
    console_ = console.Text();
    return actions_.events;
  }
  bool TempDirEmpty() { return std::filesystem::is_empty(tmp_.path()); }
  ScratchDir tmp_;
  RecordingActions actions_;
  std::string console_;
};

// The data are 28890 bytes, written as 28 pieces of 1000 and one of 890. A reader that took a
// short read for the end would lose nearly all of them.
TEST_F(StdinTest, ReadsToTheVeryEnd) {
  std::string data;
  for (int i = 0; i < 3000; ++i) data += "line " + std::to_string(i) + "\n";
  Events events = RunStdin(data, 1000);
  ASSERT_EQ(events.size(), 1u);
  // rfind with position 0 can match only at the start, so this tests a prefix. The rest of the
  // file name differs from run to run and is not compared.
  EXPECT_EQ(events[0].rfind("print " + tmp_.File("TOLVANE.TMP."), 0), 0u) << events[0];
  // " as stdin" is 9 characters long: the user sees this name and not that of the temporary file.
  EXPECT_EQ(events[0].substr(events[0].size() - 9), " as stdin");
  // The copy is read through the descriptor that made it, not by name.
  EXPECT_EQ(actions_.printed_by_descriptor, 1);
  EXPECT_EQ(actions_.printed_content[0], data);
  EXPECT_TRUE(TempDirEmpty());
}

// The writer closes the pipe without writing a byte. No input is still a document: it is printed
// once, with empty content.
TEST_F(StdinTest, EmptyInputStillPrints) {
  Events events = RunStdin("", 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(actions_.printed_content[0], "");
  EXPECT_TRUE(TempDirEmpty());
}

// A directory can be opened for reading, but read() on it fails, which gives a read error without
// any special device. The system's own error text follows the prefix and is not compared.
TEST_F(StdinTest, ReadErrorPrintsNothingAndRemovesTheFile) {
  PrintSettings settings;
  ConsoleHarness console(settings);
  int dir_fd = open(tmp_.path().c_str(), O_RDONLY | O_DIRECTORY);  // read() fails
  CommandLine(settings, console.console, actions_, {dir_fd, tmp_.path()})
      .Run(std::vector<std::string>{"-!"});
  close(dir_fd);
  EXPECT_TRUE(actions_.events.empty());
  EXPECT_EQ(console.Text().rfind("Can't read stdin: ", 0), 0u) << console.Text();
  EXPECT_TRUE(TempDirEmpty());
}

// The directory for the copy does not exist, so the file cannot be created. The failure costs only
// this argument: "/c2" after it is still carried out.
TEST_F(StdinTest, NoTemporaryFile) {
  PrintSettings settings;
  ConsoleHarness console(settings);
  const std::string missing = tmp_.File("no/such/dir");
  CommandLine(settings, console.console, actions_, {0, missing})
      .Run(std::vector<std::string>{"/!", "/c2"});
  EXPECT_EQ(actions_.events, Events{"send \\e&l2X"});
  EXPECT_EQ(console.Text(), "Can't create tmpfile: " + missing + "/TOLVANE.TMP.XXXXXX");
}

}  // namespace
}  // namespace tv::tolvane
