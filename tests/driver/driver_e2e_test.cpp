// End-to-end tests of the print driver: the built program run in a scratch
// directory with its own TOLVANE.CFG, the printer output going to a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/terminal_model.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using tv::test::ReadFile;
using tv::test::WriteFile;

size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

// The set-up with the defaults: reset and page set-up, the ASCII font
// macro, the line spacing, and eight empty soft fonts.
std::string DefaultSetup() {
  std::string setup =
      "\x1b"
      "E\x1b&l0O\x1b&s0C\x1b*c0F\x1b(8U\x1b&k12H\x1b&a5L\x1b&l1X";
  setup += "\x1b&f6x1y0X\x1b(s0p12h0s0b3T\x1b&f1X";
  setup += "\x1b&l10.00C";
  const std::string header(
      "\x00\x1a\x00\x01\x00\x00\x00\x7f\x00\x7f\x00\xff\x00\x01\x01\x15"
      "\x00\x78\x00\xa6\x00\x00\x00\x00\x00\x04",
      26);
  for (int id = 1; id <= 8; ++id) {
    setup += "\x1b*c" + std::to_string(id) + "D\x1b)s26W" + header;
  }
  return setup;
}

// One run of the program in `dir`, standard input from a pipe, in a
// session of its own: no controlling terminal, so keys read as ESC.
class Tolvane : public tv::test::ProgramRun {
 public:
  Tolvane(const fs::path& dir, const std::vector<std::string>& args,
          const std::vector<std::string>& extra_env = {})
      : ProgramRun(TOLVANE_BIN, args, Options(dir, extra_env)) {}

 private:
  static tv::test::RunOptions Options(const fs::path& dir, const std::vector<std::string>& env) {
    tv::test::RunOptions options;
    options.dir = dir.string();
    options.env = env;
    return options;
  }
};

class DriverTest : public ::testing::Test {
 protected:
  DriverTest() : dir_(scratch_.path()) {
    // An empty 24 x 24 font of the full size, and output to a file.
    WriteFile(dir_ / "CCLIB.24", std::string(588816, '\0'));
    WriteFile(dir_ / "TOLVANE.CFG", "OUTPUT=out.prn\n");
  }

  int Run(const std::vector<std::string>& args, const std::string& input = {},
          const std::vector<std::string>& env = {}) {
    Tolvane run(dir_, args, env);
    if (!input.empty()) run.Feed(input);
    const int code = run.Wait();
    out_ = run.out;
    err_ = run.err;
    return code;
  }
  // The printer output (created with the name as written).
  std::string Printed() { return ReadFile(dir_ / "out.prn"); }
  bool PrinterTouched() { return fs::exists(dir_ / "out.prn"); }

  tv::test::ScratchDir scratch_{"tvdrive"};
  fs::path dir_;
  std::string out_, err_;
};

TEST_F(DriverTest, NoArgumentsShowsTheUsageOnly) {
  WriteFile(dir_ / "TOLVANE.CFG", "OUTPUT=out.prn\nnot a setting\n");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(
      out_,
      "Tolvane v2.6\n"
      "Print Chinese GB/HZ/BIG5 files on a HP LaserJet plus/II/III/IV printer\n"
      "\n"
      "Usage: Tolvane [options] file1 [[options] file2 ...]\n"
      "       (*,? are accepted in filenames; default file extension=.gb|.hz)\n"
      "\n"
      "To customize TOLVANE, please modify the file \"tolvane.cfg\",\n"
      "Or, use the following command line options:\n"
      "  /l# = left margin                  /t# = top margin in dots\n"
      "  /w# = line width                   /s# = page size in lines\n"
      "  /c# = number of copies             /g$ = switch Courier/Gothic(+|-)\n"
      "  /f$ = print filename switch(+|-)   /b$ = speaker beeping switch(+|-) \n"  // as written
      "  /z$ = set new Chinese font ($=fontfile,header,size(24|48),skip(0|1))\n"
      "  /5$ = toggle BIG5 and GB/HZ file print(+|-)\n"
      "  /p$ = pause between pages(+|-), or page position(1..6)\n"
      "  /n$ = new initial page number(#), or page number switch(+|-)\n"
      "  /h# = line spacing in LPI          /! = take input via pipe/redirection\n"
      "  /k$ = continous page numbering switch(+|-)\n"
      "  /r$ = print specific page(s), valid patterns: #-# or -# or #- or #\n"
      "\n"
      "Note: An option begins with a / or -; No space is allowed within an option.\n"
      "      Options must be separated in space(s).\n");
  EXPECT_FALSE(PrinterTouched());  // and no configuration message
}

TEST_F(DriverTest, OptionsOnlySendTheirCommandsInOrder) {
  EXPECT_EQ(Run({"/c3", "-L7", "/g+", "/h6", "/h0", "/x", "/t50"}), 0);
  EXPECT_EQ(Printed(),
            DefaultSetup() +
                "\x1b&l3X\x1b&k12H\x1b&a7L\x1b&f1y2X\x1b&f6x1y0X\x1b(s0p12h0s0b6T\x1b&f1X" +
                "\x1b&l8.00C\x1b&l10.00C");
  EXPECT_EQ(out_.find('\x1b'), std::string::npos);  // plain lines, no cursor codes
}

TEST_F(DriverTest, CopiesCommandBeforeEachFile) {
  WriteFile(dir_ / "a.gb", "first file\r\n");
  WriteFile(dir_ / "b.gb", "second file\r\n");
  EXPECT_EQ(Run({"/c3", "a.gb", "/c1", "b.gb"}), 0);
  const std::string printed = Printed();
  const size_t copies3 = printed.find("\x1b&l3X");
  const size_t a = printed.find("first file");
  const size_t copies1 = printed.find("\x1b&l1X", copies3);
  const size_t b = printed.find("second file");
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(copies3, a);
  EXPECT_LT(a, copies1);
  EXPECT_LT(copies1, b);
  EXPECT_NE(out_.find("Printing a.gb (1 pages in "), std::string::npos) << out_;
  EXPECT_NE(out_.find("Printing b.gb (1 pages in "), std::string::npos) << out_;
}

TEST_F(DriverTest, PrintsChineseText) {
  // Two characters: two glyph downloads into the first slots, each printed
  // from soft font 1.
  WriteFile(dir_ / "memo.gb", "Hi \xc4\xe3\xba\xc3\r\n");
  EXPECT_EQ(Run({"memo"}), 0);
  const std::string printed = Printed();
  EXPECT_EQ(printed.rfind(DefaultSetup(), 0), 0u);
  EXPECT_EQ(Count(printed, "\x1b(s304W"), 2u);
  EXPECT_NE(printed.find("\x1b*c1d33E"), std::string::npos);
  EXPECT_NE(printed.find("\x1b*c1d34E"), std::string::npos);
  EXPECT_NE(printed.find("Hi \x1b(1X!\""), std::string::npos);
  EXPECT_EQ(printed.back(), '\f');
  EXPECT_NE(out_.find("Printing memo.gb (1 pages in 0 sec)"), std::string::npos) << out_;
}

TEST_F(DriverTest, FileArgumentsThatMatchNothing) {
  WriteFile(dir_ / "memo.gb", "x");
  EXPECT_EQ(Run({"note", "memo.txt", "-", "memo"}), 0);
  EXPECT_NE(out_.find("note.HZ : no such file(s)\n"), std::string::npos) << out_;
  EXPECT_NE(out_.find("memo.txt : no such file(s)\n"), std::string::npos);
  EXPECT_NE(out_.find("-.HZ : no such file(s)\n"), std::string::npos);
  EXPECT_NE(out_.find("Printing memo.gb"), std::string::npos);
}

TEST_F(DriverTest, WildcardsPrintEveryMatchInNameOrder) {
  WriteFile(dir_ / "b.gb", "B");
  WriteFile(dir_ / "a.GB", "A");
  WriteFile(dir_ / "c.hz", "C");
  EXPECT_EQ(Run({"*"}), 0);
  const size_t a = out_.find("Printing a.GB");
  const size_t b = out_.find("Printing b.gb");
  EXPECT_NE(a, std::string::npos) << out_;
  EXPECT_LT(a, b);
  EXPECT_EQ(out_.find("c.hz"), std::string::npos);
}

TEST_F(DriverTest, StandardInputIsPrintedAsStdin) {
  const fs::path tmp = dir_ / "tmp";
  fs::create_directory(tmp);
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(Run({"/s100", "/!"}, text, {"TMPDIR=" + tmp.string()}), 0);
  EXPECT_NE(out_.find("Printing stdin (20 pages in "), std::string::npos) << out_;
  EXPECT_NE(Printed().find("line 1999\r\n"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(tmp));
}

TEST_F(DriverTest, MessagesForRefusedValues) {
  WriteFile(dir_ / "TOLVANE.CFG", "OUTPUT=out.prn\nHPSOFT=0\nPAGESIZE=0\n");
  EXPECT_EQ(Run({"/r9-2", "/w0"}), 0);
  EXPECT_NE(out_.find("TOLVANE.CFG: line 2 HPSOFT must be 1..87, kept 8\n"), std::string::npos)
      << out_;
  EXPECT_NE(out_.find("TOLVANE.CFG: line 3 PAGESIZE must be 1..255, kept 44\n"), std::string::npos);
  EXPECT_NE(out_.find("/r9-2: page range must be"), std::string::npos);
  EXPECT_NE(out_.find("/w0: line width must be 1..254 bytes, kept 84\n"), std::string::npos);
  EXPECT_EQ(Printed(), DefaultSetup());
}

TEST_F(DriverTest, MissingFontIsFatalBeforeThePrinterIsOpened) {
  fs::remove(dir_ / "CCLIB.24");
  EXPECT_EQ(Run({"memo"}), 1);
  EXPECT_NE(out_.find("\nError: Can't open font: CCLIB.24\n"), std::string::npos) << out_;
  EXPECT_FALSE(PrinterTouched());
}

TEST_F(DriverTest, PrinterThatCannotBeOpenedIsFatal) {
  WriteFile(dir_ / "TOLVANE.CFG", "OUTPUT=no/such/dir/out.prn\n");
  EXPECT_EQ(Run({"memo"}), 1);
  // The reason on its own line, an empty line, then the error.
  EXPECT_NE(out_.find("No such file or directory\n\nError: can't initialize NO/SUCH/DIR/OUT.PRN\n"),
            std::string::npos)
      << out_;
}

TEST_F(DriverTest, PrinterBytesOnStandardOutputConsoleOnStandardError) {
  WriteFile(dir_ / "TOLVANE.CFG", "OUTPUT=-\n");
  WriteFile(dir_ / "memo.gb", "to stdout\r\n");
  EXPECT_EQ(Run({"memo"}), 0);
  EXPECT_EQ(out_.rfind(DefaultSetup(), 0), 0u);
  EXPECT_NE(out_.find("to stdout\r\n"), std::string::npos);
  EXPECT_EQ(out_.find("Printing"), std::string::npos);
  EXPECT_NE(err_.find("Printing memo.gb (1 pages in 0 sec)"), std::string::npos) << err_;
}

// A new OUTPUT file is created with the name as written, in directories
// found ignoring case; before, its upper-cased name missed every
// lower-case directory ("can't initialize /HOME/...") and out.pcl became
// OUT.PCL.
TEST_F(DriverTest, OutputKeepsTheCaseWritten) {
  WriteFile(dir_ / "memo.gb", "text\r\n");
  fs::create_directory(dir_ / "out");
  const struct {
    std::string output;  // as written in TOLVANE.CFG
    fs::path made;       // the file that must then hold the PCL
  } cases[] = {
      {"out.pcl", dir_ / "out.pcl"},
      {"out/new.pcl", dir_ / "out" / "new.pcl"},
      {"OUT/Other.pcl", dir_ / "out" / "Other.pcl"},
      {(dir_ / "out" / "abs.pcl").string(), dir_ / "out" / "abs.pcl"},
  };
  for (const auto& c : cases) {
    WriteFile(dir_ / "TOLVANE.CFG", "OUTPUT=" + c.output + "\n");
    EXPECT_EQ(Run({"memo.gb"}), 0) << c.output << out_;
    EXPECT_NE(ReadFile(c.made).find("text"), std::string::npos) << c.output;
  }
  EXPECT_FALSE(fs::exists(dir_ / "OUT.PCL"));
}

// One exact name prints that file only (before, every file differing from
// it only in case was printed too); a name that matches no file exactly
// finds the one that differs only in case; wildcards match ignoring case.
TEST_F(DriverTest, AnExactNamePrintsThatFileOnly) {
  WriteFile(dir_ / "a.gb", "lower\r\n");
  WriteFile(dir_ / "A.GB", "upper\r\n");
  WriteFile(dir_ / "A.gb", "mixed\r\n");
  WriteFile(dir_ / "b.gb", "bee\r\n");
  EXPECT_EQ(Run({"a.gb"}), 0);
  EXPECT_EQ(Count(out_, "Printing "), 1u) << out_;
  EXPECT_NE(Printed().find("lower"), std::string::npos);
  EXPECT_EQ(Printed().find("upper"), std::string::npos);
  EXPECT_EQ(Run({"B.GB", "B"}), 0);
  EXPECT_EQ(Count(out_, "Printing b.gb"), 2u) << out_;
  EXPECT_EQ(Run({"?.gb"}), 0);
  EXPECT_EQ(Count(out_, "Printing "), 4u) << out_;
}

// Paths longer than the old limits of 79 and 80 bytes: the file argument,
// OUTPUT and the font of "/z" are taken whole, so two names that differ
// only after byte 79 are two files.
TEST_F(DriverTest, LongPathsAreTakenWhole) {
  const std::string stem(90, 'r');
  WriteFile(dir_ / (stem + ".gb"), "first\r\n");
  WriteFile(dir_ / (stem + "x.gb"), "second\r\n");
  fs::create_directories(dir_ / std::string(70, 'd'));
  const fs::path output = dir_ / std::string(70, 'd') / "out.prn";
  fs::copy_file(dir_ / "CCLIB.24", dir_ / std::string(70, 'd') / (std::string(70, 'f') + ".24"));
  WriteFile(dir_ / "TOLVANE.CFG", "OUTPUT=" + output.string() + "\n");
  EXPECT_EQ(Run({(dir_ / (stem + ".gb")).string(),
                 "/z" + std::string(70, 'd') + "/" + std::string(70, 'f') + ".24", stem + "x.gb"}),
            0)
      << out_;
  const std::string printed = ReadFile(output);
  EXPECT_NE(printed.find("first"), std::string::npos) << out_;
  EXPECT_NE(printed.find("second"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("Can't open new font"), std::string::npos) << out_;
}

// An OUTPUT that is the file to print, the font or the configuration file
// is refused before anything is written: before, the text or the font was
// replaced by PCL and the job reported success.
TEST_F(DriverTest, OutputThatIsAFileReadIsRefused) {
  const std::string memo = "memo text\r\n";
  WriteFile(dir_ / "memo.gb", memo);
  const std::string font = ReadFile(dir_ / "CCLIB.24");
  const struct {
    std::string config;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"OUTPUT=memo.gb\n", {"memo.gb"}, "OUTPUT MEMO.GB is a file to read (MEMO.GB)"},
      {"OUTPUT=MEMO.GB\n", {"m*"}, "OUTPUT MEMO.GB is a file to read (MEMO.GB)"},
      {"OUTPUT=cclib.24\n", {"memo.gb"}, "OUTPUT CCLIB.24 is the font file"},
      {"OUTPUT=memo.gb\n", {"/zmemo.gb", "x"}, "OUTPUT MEMO.GB is a file to read (MEMO.GB)"},
      {"OUTPUT=tolvane.cfg\n", {"memo.gb"}, "OUTPUT TOLVANE.CFG is the configuration file"},
  };
  for (const auto& c : cases) {
    WriteFile(dir_ / "TOLVANE.CFG", c.config);
    const std::string config = ReadFile(dir_ / "TOLVANE.CFG");
    EXPECT_EQ(Run(c.args), 1) << c.config;
    EXPECT_NE(out_.find("Error: " + c.message + "; it would be overwritten"), std::string::npos)
        << out_;
    EXPECT_EQ(ReadFile(dir_ / "memo.gb"), memo);
    EXPECT_EQ(ReadFile(dir_ / "CCLIB.24"), font);
    EXPECT_EQ(ReadFile(dir_ / "TOLVANE.CFG"), config);
  }
}

// The same for a file that reaches the program as a redirection: the
// output named as the file on standard input of "/!", and "OUTPUT=-"
// appended to the font or the configuration. Before, the file was
// overwritten or appended to, and the run ended as a success.
TEST_F(DriverTest, OutputThatIsARedirectedFileIsRefused) {
  const std::string memo = "memo text\r\n";
  WriteFile(dir_ / "memo.gb", memo);
  const std::string font = ReadFile(dir_ / "CCLIB.24");
  const struct {
    std::string config, stdin_file, stdout_file, message;
  } cases[] = {
      {"OUTPUT=memo.gb\n", "memo.gb", "", "OUTPUT MEMO.GB is the standard input (/!)"},
      {"OUTPUT=-\n", "memo.gb", "CCLIB.24", "OUTPUT - is the font file"},
      {"OUTPUT=-\n", "memo.gb", "TOLVANE.CFG", "OUTPUT - is the configuration file"},
      {"OUTPUT=-\n", "memo.gb", "memo.gb", "OUTPUT - is the standard input (/!)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config + " > " + c.stdout_file);
    WriteFile(dir_ / "TOLVANE.CFG", c.config);
    const std::string config = ReadFile(dir_ / "TOLVANE.CFG");
    tv::test::RunOptions options;
    options.dir = dir_.string();
    options.stdin_file = (dir_ / c.stdin_file).string();
    if (!c.stdout_file.empty()) {
      options.stdout_file = (dir_ / c.stdout_file).string();
      options.stdout_append = true;
    }
    tv::test::ProgramRun run(TOLVANE_BIN, {"/!"}, options);
    EXPECT_EQ(run.Wait(), 1);
    const std::string console = run.out + run.err;
    EXPECT_NE(console.find("Error: " + c.message + "; it would be overwritten"), std::string::npos)
        << console;
    EXPECT_EQ(ReadFile(dir_ / "memo.gb"), memo);
    EXPECT_EQ(ReadFile(dir_ / "CCLIB.24"), font);
    EXPECT_EQ(ReadFile(dir_ / "TOLVANE.CFG"), config);
  }
}

// "/z" naming the printer output this run made is refused before it is
// used as a font (before: "Font file appears too small", then a read error
// of the font in the middle of the next job).
TEST_F(DriverTest, TheOutputThisRunMadeIsNoFont) {
  WriteFile(dir_ / "memo.gb", "text\r\n");
  EXPECT_EQ(Run({"memo.gb", "/zout.prn", "memo.gb"}), 0) << out_;
  EXPECT_NE(out_.find("Can't open new font: OUT.PRN"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("too small"), std::string::npos) << out_;
  EXPECT_EQ(Count(out_, "Printing memo.gb (1 pages"), 2u) << out_;
}

// Nothing that is read blocks: a FIFO given as the file to print, as the
// font of "/z" or as GLIMRA gets a message instead of a wait for a writer,
// and a directory as GLIMRA is refused at the start, not in mid-job.
TEST_F(DriverTest, FifoOrDirectoryWhereAFileIsExpected) {
  ASSERT_EQ(mkfifo((dir_ / "pipe.gb").c_str(), 0644), 0);
  WriteFile(dir_ / "memo.gb", "text\r\n");
  EXPECT_EQ(Run({"pipe.gb", "/zpipe.gb", "memo.gb"}), 0);
  EXPECT_NE(out_.find("Can't open file pipe.gb to print: not a regular file"), std::string::npos)
      << out_;
  EXPECT_NE(out_.find("Can't open new font: PIPE.GB"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Printing memo.gb (1 pages"), std::string::npos) << out_;

  fs::create_directory(dir_ / "fonts");
  for (const char* font : {"FONTS", "PIPE.GB"}) {  // as the configuration shows them
    WriteFile(dir_ / "TOLVANE.CFG", std::string("OUTPUT=out.prn\nGLIMRA=") + font + "\n");
    EXPECT_EQ(Run({"memo.gb"}), 1) << font;
    EXPECT_NE(out_.find(std::string("Error: Can't open font: ") + font + ": not a regular file"),
              std::string::npos)
        << out_;
    EXPECT_EQ(out_.find("Printing"), std::string::npos) << out_;
  }
}

// A read error of the input (the program's own memory, which cannot be read
// at offset 0) ends the program as a disk read error, after the job line.
TEST_F(DriverTest, ReadErrorOfTheInputIsRuntimeError100) {
  fs::create_symlink("/proc/self/mem", dir_ / "mem.gb");
  EXPECT_EQ(Run({"mem.gb"}), 100);
  EXPECT_NE(out_.find("Printing mem.gb"), std::string::npos) << out_;
  EXPECT_NE(err_.find("Runtime error 100: reading the input file"), std::string::npos) << err_;
}

// The run-time error message stays where the user sees it: at a terminal
// on the row below the job line, after the program's last repaint (before,
// the repaint wrote the job line over it); in a log after the job line.
TEST_F(DriverTest, RunTimeErrorMessageFollowsTheJobLine) {
  fs::create_symlink("/proc/self/mem", dir_ / "mem.gb");
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "log");
    tv::test::RunOptions options;
    options.dir = dir_.string();
    options.env = {"TERM=xterm"};
    options.terminal = terminal;
    options.output_terminal = terminal;
    options.stdin_pipe = false;
    options.merge_stderr = true;
    tv::test::ProgramRun run(TOLVANE_BIN, {"mem.gb"}, options);
    EXPECT_EQ(run.Wait(), 100);
    std::string shown = run.out;
    if (terminal) {
      tv::test::TerminalModel screen;
      screen.Feed(run.screen);
      const int job = screen.Find("Printing mem.gb");
      ASSERT_NE(job, 0) << screen.Dump();
      shown = screen.Row(job) + "\n" + screen.Row(job + 1);
    }
    const size_t job = shown.find("Printing mem.gb");
    const size_t error = shown.find("\nRuntime error 100: reading the input file");
    ASSERT_NE(job, std::string::npos) << shown;
    EXPECT_NE(error, std::string::npos) << shown;
    EXPECT_LT(job, error) << shown;
  }
}

// A job line that wraps into the next row, at a terminal: each shorter
// text written over a longer one (the download status, then the time
// taken) leaves nothing of it behind, on its row or on the row the longer
// one wrapped into (before, only the first row was cleared).
TEST_F(DriverTest, AWrappedJobLineLeavesNoStaleText) {
  std::string text;
  for (int i = 0; i < 40; ++i) {
    text += static_cast<char>(0xB0 + i / 94);
    text += static_cast<char>(0xA1 + i % 94);
  }
  text += "\r\n";
  for (size_t length = 40; length <= 76; ++length) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 3, 'n') + ".gb";
    WriteFile(dir_ / name, text);
    tv::test::RunOptions options;
    options.dir = dir_.string();
    options.env = {"TERM=xterm"};
    options.terminal = true;
    options.output_terminal = true;
    options.stdin_pipe = false;
    options.merge_stderr = true;
    tv::test::ProgramRun run(TOLVANE_BIN, {name}, options);
    ASSERT_EQ(run.Wait(), 0);
    tv::test::TerminalModel screen;
    screen.Feed(run.screen);
    const int job = screen.Find("Printing nnn");
    ASSERT_NE(job, 0) << screen.Dump();
    const std::string line = "Printing " + name + " (1 pages in 0 sec)";
    std::string first = line.substr(0, 80);
    first.erase(first.find_last_not_of(' ') + 1);
    EXPECT_EQ(screen.Row(job), first) << screen.Dump();
    EXPECT_EQ(screen.Row(job + 1), line.size() > 80 ? line.substr(80) : "") << screen.Dump();
    fs::remove(dir_ / name);
  }
}

// A TOLVANE.CFG that is a FIFO is not read (it would block the start-up
// until some writer came): a message, and the defaults (whose LPT1 this
// machine lacks).
TEST_F(DriverTest, ConfigurationFifoIsNotRead) {
  if (fs::exists("/dev/lp0")) GTEST_SKIP() << "the default output is a printer here";
  fs::remove(dir_ / "TOLVANE.CFG");
  ASSERT_EQ(mkfifo((dir_ / "TOLVANE.CFG").c_str(), 0644), 0);
  WriteFile(dir_ / "memo.gb", "text\r\n");
  Run({"memo"});
  EXPECT_NE(out_.find("TOLVANE.CFG: not a regular file, not read"), std::string::npos) << out_;
}

// "/!" with standard input at the terminal: a prompt, and the terminal in
// its line mode with echo, so that Ctrl-D ends the text (before, the
// keyboard's key mode read Ctrl-D as a byte and nothing could end it).
TEST_F(DriverTest, StandardInputAtTheTerminalIsTypedText) {
  tv::test::RunOptions options;
  options.dir = dir_.string();
  options.terminal = true;
  options.stdin_terminal = true;
  tv::test::ProgramRun run(TOLVANE_BIN, {"/!"}, options);
  ASSERT_TRUE(run.WaitForOutput("Type the text; end it with Ctrl-D")) << run.out;
  run.Type("typed line\n");
  run.Type("\x04");
  EXPECT_EQ(run.Wait(std::chrono::seconds(10)), 0) << run.out;
  EXPECT_NE(Printed().find("typed line"), std::string::npos);
  EXPECT_NE(run.out.find("Printing stdin (1 pages"), std::string::npos) << run.out;
}

// "/!" typed at a terminal that shows the screen: the hint and the status
// line show while the program waits for the text (before, nothing showed
// until Ctrl-D), and the terminal is back in key mode before the text
// prints, so the page pause takes one key, unechoed (before, the line mode
// stayed on: the key showed as "^[" and waited for Enter).
TEST_F(DriverTest, TypedTextThenThePauseTakesOneKey) {
  tv::test::RunOptions options;
  options.dir = dir_.string();
  options.env = {"TERM=xterm"};
  options.terminal = true;
  options.output_terminal = true;
  options.stdin_terminal = true;
  tv::test::ProgramRun run(TOLVANE_BIN, {"/p+", "/!"}, options);
  ASSERT_TRUE(run.WaitForScreen("Type the text; end it with Ctrl-D", std::chrono::seconds(10)))
      << run.screen;
  ASSERT_TRUE(run.WaitForScreen("To stop printing, press CTRL-BREAK", std::chrono::seconds(2)))
      << run.screen;
  run.Type("typed line\n\x04");
  ASSERT_TRUE(run.WaitForScreen("Press any key to continue...")) << run.screen;
  ASSERT_TRUE(run.WaitForKeyMode());
  run.Type("\x1b");
  EXPECT_EQ(run.Wait(std::chrono::seconds(10)), 0);
  tv::test::TerminalModel screen;
  screen.Feed(run.screen);
  EXPECT_EQ(screen.Find("^["), 0) << screen.Dump();
  EXPECT_NE(screen.Find("Printing stdin (1 pages"), 0) << screen.Dump();
  EXPECT_NE(Printed().find("typed line"), std::string::npos);
}

// Standard input found closed reads as empty (before, the font file was
// opened as descriptor 0 and printed as "stdin").
TEST_F(DriverTest, ClosedStandardInputIsEmpty) {
  WriteFile(dir_ / "CCLIB.24", std::string(588816, 'F'));
  tv::test::RunOptions options;
  options.dir = dir_.string();
  options.stdin_closed = true;
  tv::test::ProgramRun run(TOLVANE_BIN, {"/!"}, options);
  EXPECT_EQ(run.Wait(std::chrono::seconds(10)), 0) << run.out;
  EXPECT_NE(run.out.find("Printing stdin (1 pages"), std::string::npos) << run.out;
  EXPECT_EQ(Printed().find("FFFF"), std::string::npos);
}

// The temporary copy of standard input goes on SIGTERM, SIGHUP and SIGQUIT
// too (before, it stayed behind every time).
TEST_F(DriverTest, TemporaryCopyGoesOnEveryWayOut) {
  const fs::path tmp = dir_ / "tmp";
  fs::create_directory(tmp);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    Tolvane run(dir_, {"/!"}, {"TMPDIR=" + tmp.string()});
    run.Feed("some text");
    // A start-up under a sanitizer on a busy machine may take seconds.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fs::is_empty(tmp) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(fs::is_empty(tmp)) << sig;
    run.Signal(sig);
    EXPECT_EQ(run.Wait(), -1) << sig;
    EXPECT_TRUE(fs::is_empty(tmp)) << sig;
  }
}

TEST_F(DriverTest, CtrlBreakAfterStartUpEndsWithCaretC) {
  // The program waits for standard input ("/!"), past the start-up.
  const fs::path tmp = dir_ / "tmp";
  fs::create_directory(tmp);
  Tolvane run(dir_, {"/!"}, {"TMPDIR=" + tmp.string()});
  run.Feed("some text");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 255);
  EXPECT_NE(run.out.find("^C\n"), std::string::npos) << run.out;
  EXPECT_TRUE(fs::is_empty(tmp));  // the temporary file went too
}

}  // namespace
