// The suite tested where `cmake --install` put it, not in the build tree:
// a staging tree (DESTDIR) for the prefix /usr, whose filter a private
// scheduler runs, and a prefix given only when installing. Neither the
// filter nor the driver is told where the font files are (no
// TOLVANE_FONT_DIR): each finds the installed ones from where it lies.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/printer_stand_ins.h"
#include "tests/support/private_scheduler.h"
#include "tests/support/program_run.h"
#include "tests/support/test_files.h"
#include "tools/pcl2png/pcl_decoder.h"

namespace {

namespace fs = std::filesystem;
using tv::test::JobState;
using tv::test::NetworkPrinter;
using tv::test::PrivateScheduler;
using tv::test::ReadFile;
using tv::test::WriteFile;

const std::string kServerBin = SERVERBIN;  // relative to the prefix
const std::string kDataDir = DATADIR;

std::string Sample(const std::string& name) {
  return ReadFile(std::string(SOURCE_DIR) + "/samples/" + name);
}

tv::test::RunOptions InDirectory(const std::string& dir) {
  tv::test::RunOptions options;
  options.dir = dir;
  options.stdin_pipe = false;
  return options;
}

// cmake --install of this build; `destdir` empty for none. The output of a
// failure in `*log`.
bool Install(const std::string& prefix, const std::string& destdir, std::string* log) {
  tv::test::RunOptions options;
  options.env = {"DESTDIR=" + destdir};
  options.stdin_pipe = false;
  options.merge_stderr = true;
  tv::test::ProgramRun run(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", prefix}, options);
  const int code = run.Wait(std::chrono::seconds(120));
  *log = run.out;
  return code == 0;
}

// The installed driver run in a directory of its own whose TOLVANE.CFG
// names no font file: the PCL it wrote, or "" with the console in `*console`.
std::string InstalledDriver(const std::string& program, const std::string& document,
                            const std::string& config, std::string* console) {
  tv::test::ScratchDir dir;
  WriteFile(dir.File("TOLVANE.CFG"), "OUTPUT=OUT.PCL\nPAPERSIZE=LETTER\n" + config);
  WriteFile(dir.File("DOC.TXT"), document);
  tv::test::ProgramRun run(program, {"DOC.TXT"}, InDirectory(dir.path()));
  const int code = run.Wait();
  *console = run.out + run.err;
  return code == 0 ? ReadFile(dir.File("OUT.PCL")) : "";
}

// The pages gpcl6 draws from `pcl`, as raw PBM images (none without gpcl6).
std::vector<std::string> Rendered(const std::string& pcl, const tv::test::ScratchDir& dir) {
  std::vector<std::string> pages;
  if (access(GPCL6, X_OK) != 0) return pages;
  WriteFile(dir.File("render.pcl"), pcl);
  tv::test::RunOptions options = InDirectory(dir.path());
  options.stdout_file = dir.File("gpcl6.out");
  EXPECT_EQ(tv::test::RunProgram(GPCL6,
                                 {"-dNOPAUSE", "-dBATCH", "-dQUIET", "-sDEVICE=pbmraw", "-r75",
                                  "-sOutputFile=page-%03d.pbm", "render.pcl"},
                                 options),
            0);
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%03d.pbm", n);
    std::string page = ReadFile(dir.File(name));
    if (page.empty()) break;
    pages.push_back(std::move(page));
  }
  return pages;
}

// The share of black bytes in a raw PBM image (any dot in a byte counts).
double BlackShare(const std::string& pbm) {
  // "P4", width, height, then one byte of white space before the dots.
  size_t at = 2;
  for (int fields = 0; fields < 2; ++fields) {
    while (at < pbm.size() && std::isspace(static_cast<unsigned char>(pbm[at]))) ++at;
    while (at < pbm.size() && std::isdigit(static_cast<unsigned char>(pbm[at]))) ++at;
  }
  ++at;
  if (at >= pbm.size()) return 0;
  const size_t black =
      std::count_if(pbm.begin() + static_cast<long>(at), pbm.end(), [](char b) { return b != 0; });
  return static_cast<double>(black) / static_cast<double>(pbm.size() - at);
}

class InstalledTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(std::string(BUILD_DIR) + "/share/CCLIB.24")) {
      GTEST_SKIP() << "this build has no font files to install";
    }
    std::string error;
    scheduler_ = PrivateScheduler::Start({}, &error);
    if (!scheduler_ && error == "cupsd is not installed") GTEST_SKIP() << error;
    ASSERT_TRUE(scheduler_) << error;
    // Inside the scheduler's directory, which its user can reach.
    stage_ = scheduler_->root() + "/stage";
    std::string log;
    ASSERT_TRUE(Install("/usr", stage_, &log)) << log;
    usr_ = stage_ + "/usr";
    scheduler_->LinkFilter(usr_ + "/" + kServerBin + "/filter/tolvane-filter", "tolvane-filter");
  }

  std::string InstalledPpd() const { return usr_ + "/" + kDataDir + "/model/tolvane.ppd"; }

  std::string Document(const std::string& name, const std::string& bytes) {
    WriteFile(scratch_.File(name), bytes);
    return scratch_.File(name);
  }

  tv::test::ScratchDir scratch_;
  std::unique_ptr<PrivateScheduler> scheduler_;
  std::string stage_, usr_;
};

// Queues made from the installed PPD, with the queue's settings given as
// the README gives them: every job prints with the installed font files,
// and the printer gets what the installed driver writes for the same
// settings. lpadmin keeps each value in the queue's PPD.
TEST_F(InstalledTest, QueueOfTheInstalledPpdPrintsWithTheInstalledFonts) {
  const struct {
    std::string queue_option;  // lpadmin -o
    std::string config;        // the same for the driver
  } cases[] = {
      {"TolvaneSoftFonts=8", ""},
      {"TolvaneSoftFonts=5", "HPSOFT=5\n"},
      {"TolvaneSoftFonts=87", "HPSOFT=87\n"},
      {"TolvaneFont=CCLIB.48", "GLIMRA=CCLIB.48\nHZSIZE=48\n"},
      {"TolvaneFont=CCLIBU.24", "GLIMRA=CCLIBU.24\n"},
      {"TolvaneFont=CCLIBU.96", "GLIMRA=CCLIBU.96\n"},
      {"TolvaneOrientation=Landscape", "ORIENTATION=LANDSCAPE\n"},
      {"TolvaneNup=2", "NUP=2\n"},
      {"TolvaneLineBreak=Rules", "LINEBREAK=RULES\n"},
  };
  const std::string doc = Document("gb-sample.gb", Sample("gb-sample.gb"));
  NetworkPrinter printer({});
  size_t jobs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue_option);
    const std::string queue = "q" + std::to_string(jobs);
    const tv::test::CommandResult added =
        scheduler_->AddQueue(queue, printer.SchedulerUri(), InstalledPpd(), {c.queue_option});
    ASSERT_EQ(added.exit_code, 0) << added.output;
    const std::string name = c.queue_option.substr(0, c.queue_option.find('='));
    const std::string value = c.queue_option.substr(name.size() + 1);
    EXPECT_NE(ReadFile(scheduler_->root() + "/etc/ppd/" + queue + ".ppd")
                  .find("*Default" + name + ": " + value + "\n"),
              std::string::npos)
        << "lpadmin dropped the value";

    std::string error;
    const int id = scheduler_->Submit(queue, doc, "alice", {}, &error);
    ASSERT_GT(id, 0) << error;
    const tv::test::JobStatus status = scheduler_->WaitForJob(id, 60);
    ASSERT_EQ(status.state, JobState::kCompleted) << status.message << scheduler_->ErrorLog();
    ASSERT_TRUE(printer.WaitForConnections(++jobs, 10));
    std::string console;
    const std::string direct =
        InstalledDriver(usr_ + "/bin/tolvane", Sample("gb-sample.gb"), c.config, &console);
    ASSERT_FALSE(direct.empty()) << console;
    EXPECT_EQ(printer.Connections()[jobs - 1].bytes, direct);
  }
}

// One queue prints everything: text through the filter, a PDF and the
// banner pages through the scheduler's raster path, as PCL pages that an
// independent PCL interpreter draws.
TEST_F(InstalledTest, PdfAndBannerPagesPrintOnTheTextQueue) {
  NetworkPrinter printer({});
  const tv::test::CommandResult added = scheduler_->AddQueue(
      "all", printer.SchedulerUri(), InstalledPpd(), {"job-sheets-default=standard,none"});
  ASSERT_EQ(added.exit_code, 0) << added.output;
  std::string error;
  const int id = scheduler_->Submit("all", "/usr/share/cups/data/default-testpage.pdf", "alice",
                                    {"-o", "job-sheets=none"}, &error);
  ASSERT_GT(id, 0) << error;
  tv::test::JobStatus status = scheduler_->WaitForJob(id, 120);
  ASSERT_EQ(status.state, JobState::kCompleted) << status.message << scheduler_->ErrorLog();
  // A text job with the queue's banner page before it.
  const std::string doc = Document("gb-sample.gb", Sample("gb-sample.gb"));
  const int text_id = scheduler_->Submit("all", doc, "alice", {}, &error);
  ASSERT_GT(text_id, 0) << error;
  status = scheduler_->WaitForJob(text_id, 120);
  ASSERT_EQ(status.state, JobState::kCompleted) << status.message << scheduler_->ErrorLog();
  // The banner page and the text go to the printer in one connection.
  ASSERT_TRUE(printer.WaitForConnections(2, 10));
  const std::vector<NetworkPrinter::Connection> got = printer.Connections();
  ASSERT_EQ(got.size(), 2u);
  std::string console;
  const std::string text =
      InstalledDriver(usr_ + "/bin/tolvane", Sample("gb-sample.gb"), "", &console);
  ASSERT_FALSE(text.empty()) << console;
  ASSERT_GT(got[1].bytes.size(), text.size());
  EXPECT_EQ(got[1].bytes.substr(got[1].bytes.size() - text.size()), text);
  const std::string pdf = got[0].bytes;
  const std::string banner = got[1].bytes.substr(0, got[1].bytes.size() - text.size());
  for (const std::string* pcl : {&pdf, &banner}) {
    SCOPED_TRACE(pcl == &pdf ? "PDF" : "banner");
    EXPECT_EQ(pcl->substr(0, 2),
              "\x1b"
              "E");  // a PCL job of its own
    const std::vector<std::string> pages = Rendered(*pcl, scratch_);
    if (access(GPCL6, X_OK) != 0) continue;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_GT(BlackShare(pages[0]), 0.01);  // drawn, not a white sheet
  }
}

// The driver and the filter installed under another prefix, given only to
// cmake --install, find the font files installed under it; the staged
// driver finds those of the staging tree. The driver still prefers a font
// file in the current directory.
TEST_F(InstalledTest, DriverAndFilterFindTheFontsWhereverInstalled) {
  const std::string opt = scheduler_->root() + "/opt/tolvane";
  std::string log;
  ASSERT_TRUE(Install(opt, "", &log)) << log;
  const std::string gb = Sample("gb-sample.gb");
  for (const std::string& prefix : {usr_, opt}) {
    SCOPED_TRACE(prefix);
    std::string console;
    const std::string pcl = InstalledDriver(prefix + "/bin/tolvane", gb, "", &console);
    ASSERT_FALSE(pcl.empty()) << console;
    tv::pcl2png::PclDecoder decoded;
    decoded.Decode(pcl);
    EXPECT_TRUE(decoded.errors().empty());
    ASSERT_FALSE(decoded.pages().empty());

    // The filter as the scheduler runs it, its PPD in the environment.
    const std::string out = scratch_.File("filter.pcl");
    tv::test::RunOptions options;
    options.env = {"PPD=" + prefix + "/" + kDataDir + "/model/tolvane.ppd", "TOLVANE_FONT_DIR="};
    options.stdin_pipe = false;
    options.stdout_file = out;
    const int code =
        tv::test::RunProgram(prefix + "/" + kServerBin + "/filter/tolvane-filter",
                             {"0", "alice", "title", "1", "", Document("doc.gb", gb)}, options);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(out), pcl);
  }
  // A font file here is the one used (a FIFO: refused by its name).
  tv::test::ScratchDir here;
  WriteFile(here.File("TOLVANE.CFG"), "OUTPUT=OUT.PCL\n");
  ASSERT_EQ(mkfifo(here.File("CCLIB.24").c_str(), 0644), 0);
  WriteFile(here.File("DOC.GB"), gb);
  tv::test::ProgramRun run(opt + "/bin/tolvane", {"DOC.GB"}, InDirectory(here.path()));
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_NE(run.out.find("Error: Can't open font: CCLIB.24: not a regular file"), std::string::npos)
      << run.out << run.err;
}

}  // namespace
