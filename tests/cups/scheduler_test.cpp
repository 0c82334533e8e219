// Printing through a real print scheduler: a private cupsd with a queue made
// from the driver's PPD, the filter installed in it, and a listener in the
// test as the network printer. Jobs go in with lp; what the printer receives
// is compared with what the print driver writes for the same document, and
// decoded and rendered as the printer would print it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/font_format/unicode_font.h"
#include "common/unicode/utf8.h"
#include "tests/support/printer_stand_ins.h"
#include "tests/support/private_scheduler.h"
#include "tests/support/program_run.h"
#include "tests/support/render.h"
#include "tests/support/synthetic_font.h"
#include "tests/support/test_files.h"
#include "tests/support/text_convert.h"
#include "tools/pcl2png/pcl_decoder.h"

namespace {

namespace fs = std::filesystem;
using tv::test::ConnectionPlan;
using tv::test::JobState;
using tv::test::JobStatus;
using tv::test::NetworkPrinter;
using tv::test::PrivateScheduler;
using tv::test::ReadFile;
using tv::test::WriteFile;

// Runs a program without input, standard output into `out_file`; the exit
// code.
int RunToFile(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& env, const std::string& out_file,
              const std::string& dir = "") {
  tv::test::RunOptions options;
  options.dir = dir;
  options.env = env;
  options.stdin_pipe = false;
  options.stdout_file = out_file;
  return tv::test::RunProgram(program, args, options);
}

std::string Sample(const std::string& name) {
  return ReadFile(std::string(SOURCE_DIR) + "/samples/" + name);
}

// A GB2312 document of random level-1 characters (`seed` chooses them), 38
// to a line, so that every page needs many glyph downloads; a marker line in
// ASCII first.
std::string DenseGbDocument(int lines, int seed, const std::string& marker = "") {
  std::mt19937 random(static_cast<unsigned>(seed));
  std::string text = marker.empty() ? "" : marker + "\n";
  for (int line = 0; line < lines; ++line) {
    for (int i = 0; i < 38; ++i) {
      const int code = static_cast<int>(random() % (0xD7 - 0xB0 + 1)) + 0xB0;
      const int cell = static_cast<int>(random() % 94) + 0xA1;
      text += static_cast<char>(code);
      text += static_cast<char>(code == 0xD7 && cell > 0xF9 ? 0xA1 : cell);
    }
    text += "\n";
  }
  return text;
}

tv::pcl2png::PclDecoder Decoded(const std::string& pcl) {
  tv::pcl2png::PclDecoder decoder(
      [](const tv::pcl2png::Glyph48& g) { return tv::test::IdentifySyntheticGlyph(g, 24, 0); });
  decoder.Decode(pcl);
  return decoder;
}

// The pages gpcl6 draws from the stream, as raw PBM images at `dpi`;
// nothing when gpcl6 is not there (said, and a failure under CI), a
// failure when it does not take the stream.
std::optional<std::vector<std::string>> Rendered(const std::string& pcl, const std::string& dir,
                                                 int dpi = 75) {
  if (!tv::test::RenderCheckCanRun()) return std::nullopt;
  const std::string in = dir + "/render.pcl";
  WriteFile(in, pcl);
  return tv::test::RenderPages(in, dir, dpi);
}

// The leftmost black dot of a raw PBM image, in dots from the paper's left
// edge; -1 on a white page.
int LeftmostBlack(const std::string& pbm) {
  // "P4", the width and the height, each after white space or comment lines.
  size_t at = 2;
  auto number = [&] {
    for (;;) {
      while (at < pbm.size() && std::isspace(static_cast<unsigned char>(pbm[at]))) ++at;
      if (at < pbm.size() && pbm[at] == '#')
        at = pbm.find('\n', at);
      else
        break;
    }
    int v = 0;
    while (at < pbm.size() && std::isdigit(static_cast<unsigned char>(pbm[at])))
      v = v * 10 + (pbm[at++] - '0');
    return v;
  };
  const int width = number();
  const int height = number();
  const size_t start = at + 1;
  if (pbm.compare(0, 2, "P4") != 0 ||
      start + static_cast<size_t>((width + 7) / 8) * height > pbm.size()) {
    return -2;
  }
  const size_t row_bytes = static_cast<size_t>(width + 7) / 8;
  int leftmost = -1;
  for (int y = 0; y < height; ++y) {
    for (size_t i = 0; i < row_bytes; ++i) {
      const auto byte = static_cast<uint8_t>(pbm[start + static_cast<size_t>(y) * row_bytes + i]);
      if (byte == 0) continue;
      const int x = static_cast<int>(i) * 8 + std::countl_zero(byte);
      if (leftmost < 0 || x < leftmost) leftmost = x;
      break;
    }
  }
  return leftmost;
}

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    scheduler_ =
        PrivateScheduler::Start({.extra_config = {"JobRetryInterval 1", "JobRetryLimit 3"},
                                 .extra_files_config = {"SetEnv TOLVANE_FONT_DIR {root}/share"}},
                                &error);
    if (!scheduler_ && error == "cupsd is not installed") GTEST_SKIP() << error;
    ASSERT_TRUE(scheduler_) << error;
    scheduler_->InstallFilter(FILTER_BIN, "tolvane-filter");
    WriteFile(scratch_.path() + "/CCLIB.24", tv::test::SyntheticFontFile(24, false));
    font_ = scheduler_->InstallData(scratch_.path() + "/CCLIB.24", "CCLIB.24");
    ppd_ = scheduler_->InstallData(PPD_FILE, "tolvane.ppd");
  }

  void AddQueue(const std::string& queue, const NetworkPrinter& printer,
                const std::vector<std::string>& options = {}) {
    const tv::test::CommandResult r =
        scheduler_->AddQueue(queue, printer.SchedulerUri(), ppd_, options);
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }

  std::string Document(const std::string& name, const std::string& bytes) {
    const std::string path = scratch_.path() + "/" + name;
    WriteFile(path, bytes);
    return path;
  }

  int Submit(const std::string& queue, const std::string& file, const std::string& user = "alice",
             const std::vector<std::string>& lp_args = {}) {
    std::string error;
    const int id = scheduler_->Submit(queue, file, user, lp_args, &error);
    EXPECT_GT(id, 0) << error;
    return id;
  }

  // Waits for the job's end; the log on failure.
  JobStatus Finished(int id, double seconds = 60) {
    const JobStatus s = scheduler_->WaitForJob(id, seconds);
    if (s.timed_out) {
      // The job's lines of the scheduler's log, for the cause.
      std::string lines;
      std::istringstream log(scheduler_->ErrorLog());
      const std::string tag = "[Job " + std::to_string(id) + "]";
      for (std::string line; std::getline(log, line);) {
        if (line.find(tag) != std::string::npos && line.find("envp[") == std::string::npos) {
          lines += line + "\n";
        }
      }
      ADD_FAILURE() << "job " << id << " still " << testing::PrintToString(s.state) << ": "
                    << s.message << "\n"
                    << lines;
    }
    return s;
  }

  // What the print driver itself writes for the document, configured with
  // `config` (TOLVANE.CFG lines) and given `args` before the file.
  std::string DirectDriver(const std::string& document, const std::string& config,
                           const std::vector<std::string>& args = {}) {
    tv::test::ScratchDir dir;
    // The queues' paper (the PPD's Letter; the scheduler keeps it for new
    // queues).
    WriteFile(dir.path() + "/TOLVANE.CFG",
              "OUTPUT=OUT.PCL\nGLIMRA=" + font_ + "\nPAPERSIZE=LETTER\n" + config);
    std::vector<std::string> all = args;
    all.push_back(document);
    EXPECT_EQ(RunToFile(TOLVANE_BIN, all, {}, dir.path() + "/console.log", dir.path()), 0);
    return ReadFile(dir.path() + "/OUT.PCL");
  }

  // The filter run by hand, as the scheduler runs it.
  std::string DirectFilter(const std::string& document, const std::string& options,
                           const std::string& copies = "1") {
    const std::string out = scratch_.path() + "/direct.pcl";
    EXPECT_EQ(RunToFile(FILTER_BIN, {"0", "alice", "title", copies, options, document},
                        {"PPD=" + ppd_, "TOLVANE_FONT_DIR=" + scheduler_->root() + "/share"}, out),
              0);
    return ReadFile(out);
  }

  tv::test::ScratchDir scratch_;
  std::unique_ptr<PrivateScheduler> scheduler_;
  std::string font_, ppd_;
};

// The bundled samples in each charset the queue takes: the printer gets
// exactly what the print driver writes for the file, its pages decode
// without a fault, are counted by the scheduler and render.
TEST_F(SchedulerTest, EachCharsetPrintsAsTheDriverDoes) {
  struct Case {
    std::string sample;
    std::vector<std::string> lp_args;
    std::string config;
  };
  const std::string utf8 =
      tv::test::ConvertText(Sample("gb-sample.gb"), "GB2312", "UTF-8").value_or("");
  ASSERT_FALSE(utf8.empty());
  WriteFile(scratch_.path() + "/utf8-sample.txt", utf8);
  const Case cases[] = {
      {"gb-sample.gb", {}, ""},
      {"utf8-sample.txt", {}, ""},
      {"utf8-sample.txt", {"-o", "document-format=text/plain;charset=utf-8"}, "ENCODING=UTF8\n"},
      {"gb-sample.gb", {"-o", "document-format=text/plain;charset=gb2312"}, ""},
      {"hz-sample.hz", {"-o", "document-format=text/plain;charset=hz-gb-2312"}, ""},
      {"big5-sample.b5", {"-o", "document-format=text/plain;charset=big5"}, "BIG5=on\n"},
      {"big5-sample.b5", {"-o", "document-charset=big5"}, "BIG5=on\n"},
  };
  NetworkPrinter printer({});
  AddQueue("chinese", printer);
  size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample + (c.lp_args.empty() ? "" : " " + c.lp_args[1]));
    const std::string doc =
        Document(c.sample, c.sample == "utf8-sample.txt" ? utf8 : Sample(c.sample));
    const JobStatus status = Finished(Submit("chinese", doc, "alice", c.lp_args));
    ASSERT_EQ(status.state, JobState::kCompleted) << status.message << scheduler_->ErrorLog();
    ASSERT_TRUE(printer.WaitForConnections(++n, 10));
    const std::string got = printer.Connections()[n - 1].bytes;
    EXPECT_EQ(got, DirectDriver(doc, c.config));
    const tv::pcl2png::PclDecoder decoded = Decoded(got);
    EXPECT_TRUE(decoded.errors().empty()) << decoded.errors().front();
    ASSERT_FALSE(decoded.pages().empty());
    EXPECT_EQ(status.sheets, static_cast<int>(decoded.pages().size()));
    if (const auto rendered = Rendered(got, scratch_.path())) {
      ASSERT_EQ(rendered->size(), decoded.pages().size());
      for (const std::string& page : *rendered) EXPECT_GE(LeftmostBlack(page), 0) << "a white page";
    }
  }
  // The GB text itself: the title line of the sample is the first line
  // printed; the same text in UTF-8 prints the same glyphs on the same lines.
  const tv::pcl2png::PclDecoder gb = Decoded(printer.Connections()[0].bytes);
  const std::string sample = Sample("gb-sample.gb");
  EXPECT_EQ(gb.pages()[0].lines[0] + "\r\n", sample.substr(0, sample.find('\n') + 1));
  EXPECT_EQ(Decoded(printer.Connections()[1].bytes).pages()[0].lines, gb.pages()[0].lines);
}

// Standard and driver options given with lp reach the printer as the
// settings they stand for.
TEST_F(SchedulerTest, JobOptionsReachThePrinter) {
  NetworkPrinter printer({});
  AddQueue("chinese", printer);
  const std::string doc = Document("long.gb", DenseGbDocument(130, 1));
  const JobStatus status =
      Finished(Submit("chinese", doc, "bob",
                      {"-n", "2", "-o", "page-ranges=2", "-o", "lpi=6", "-o", "page-left=72", "-o",
                       "TolvanePageNumbers=None", "-o", "TolvaneSoftFonts=16"}));
  ASSERT_EQ(status.state, JobState::kCompleted) << status.message;
  ASSERT_TRUE(printer.WaitForConnections(1, 10));
  const std::string got = printer.Connections()[0].bytes;
  // The same settings given to the driver by hand.
  const std::string config =
      "COPIES=2\nLINESPACING=6\nPAGESIZE=55\nLEFTMARGIN=8\nLINEWIDTH=80\nPAGENUM=off\nHPSOFT=16\n";
  EXPECT_EQ(got, DirectDriver(doc, config, {"/r2-2"}));
  const tv::pcl2png::PclDecoder decoded = Decoded(got);
  ASSERT_EQ(decoded.pages().size(), 1u);
  // The second page of the whole document.
  const tv::pcl2png::PclDecoder all = Decoded(DirectDriver(doc, config, {"/g+"}));
  ASSERT_GE(all.pages().size(), 2u);
  EXPECT_EQ(decoded.pages()[0].lines, all.pages()[1].lines);
  EXPECT_EQ(status.sheets, 2);  // one page, two copies
  // page-left=72: the text starts an inch from the paper's edge, to the
  // nearest margin column (a tenth of an inch).
  if (const auto rendered = Rendered(got, scratch_.path(), 300)) {
    ASSERT_FALSE(rendered->empty());
    EXPECT_NEAR(LeftmostBlack(rendered->front()), 300, 20);
  }
}

// TolvaneTitle: the job's title beside each page number, read as text (a
// Chinese title in its glyphs, downloaded with the page's), cut to the line
// and without control characters, so a long title never takes a second
// sheet; in a Unicode font too.
TEST_F(SchedulerTest, TitlePrintsInChineseOnTheNumberLine) {
  NetworkPrinter printer({});
  AddQueue("titled", printer, {"TolvaneTitle=True"});
  const std::string memo = Document("memo.gb", Sample("gb-sample.gb"));
  // Pages that fill the printer's one soft font: the title's glyphs still
  // have room, and the eviction order that looks ahead copes with glyphs
  // its record does not hold.
  const std::string dense = Document("dense.gb", DenseGbDocument(60, 3));
  const auto gb = [](const std::string& utf8) {
    return tv::test::ConvertText(utf8, "UTF-8", "GB2312").value_or("?");
  };
  std::string long_title;
  for (int i = 0; i < 13; ++i) long_title += "会议记录-";  // 169 bytes of UTF-8
  const struct {
    std::string title;
    std::string doc;
    std::vector<std::string> options;
    std::string shown;  // the number line's text after "N - ", as GB2312
  } cases[] = {
      {"会议记录-第一季度", memo, {}, gb("会议记录-第一季度")},
      {long_title, memo, {}, gb(long_title).substr(0, 80)},  // 84 bytes less "1 - "
      {"季度报告",
       dense,
       {"-o", "TolvaneSoftFonts=1", "-o", "TolvaneEviction=Farthest"},
       gb("季度报告")},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title.substr(0, 30));
    std::vector<std::string> args = {"-t", c.title};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const JobStatus status = Finished(Submit("titled", c.doc, "alice", args));
    ASSERT_EQ(status.state, JobState::kCompleted) << status.message;
    ASSERT_TRUE(printer.WaitForConnections(++n, 10));
    const std::string got = printer.Connections()[n - 1].bytes;
    const tv::pcl2png::PclDecoder decoded = Decoded(got);
    EXPECT_TRUE(decoded.errors().empty()) << decoded.errors().front();
    ASSERT_FALSE(decoded.pages().empty());
    for (size_t page = 0; page < decoded.pages().size(); ++page) {
      const std::string number_line = decoded.pages()[page].lines.back();
      EXPECT_EQ(number_line.substr(number_line.find_first_not_of(' ')),
                std::to_string(page + 1) + " - " + c.shown);
    }
    EXPECT_EQ(status.sheets, static_cast<int>(decoded.pages().size()));
    if (const auto rendered = Rendered(got, scratch_.path())) {
      EXPECT_EQ(rendered->size(), decoded.pages().size());
    }
  }
}

// The paper of the job (media) or of the queue (PageSize, set with
// lpadmin): the printer is told it, and the pages hold the lines that fit
// it, as the driver prints them with PAPERSIZE.
TEST_F(SchedulerTest, PaperSizeOfTheJobOrTheQueueReachesThePrinter) {
  NetworkPrinter printer({});
  AddQueue("letter", printer);
  AddQueue("a4", printer, {"PageSize=A4"});
  const std::string doc = Document("long.gb", DenseGbDocument(100, 2));
  const struct {
    std::string queue;
    std::vector<std::string> lp_args;
    std::string config;
    std::string command;
    int width, height;  // the sheet at 75 dpi
  } cases[] = {
      {"letter", {"-o", "media=A4"}, "PAPERSIZE=A4\n", "\x1b&l26A", 620, 877},
      {"a4", {}, "PAPERSIZE=A4\n", "\x1b&l26A", 620, 877},
      {"a4", {"-o", "media=Legal"}, "PAPERSIZE=LEGAL\n", "\x1b&l3A", 637, 1050},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue + " " + c.config);
    const JobStatus status = Finished(Submit(c.queue, doc, "alice", c.lp_args));
    ASSERT_EQ(status.state, JobState::kCompleted) << status.message;
    ASSERT_TRUE(printer.WaitForConnections(++n, 10));
    const std::string got = printer.Connections()[n - 1].bytes;
    EXPECT_NE(got.substr(0, 20).find(c.command), std::string::npos);
    // DirectDriver's PAPERSIZE=LETTER comes first; this one wins.
    EXPECT_EQ(got, DirectDriver(doc, c.config));
    if (const auto rendered = Rendered(got, scratch_.path())) {
      ASSERT_FALSE(rendered->empty());
      std::smatch size;
      ASSERT_TRUE(std::regex_search(rendered->front(), size, std::regex("\n(\\d+) (\\d+)\n")));
      EXPECT_NEAR(std::stoi(size[1]), c.width, 1);
      EXPECT_NEAR(std::stoi(size[2]), c.height, 1);
    }
  }
}

// The queue's own defaults, set with lpadmin, apply to jobs that name none.
TEST_F(SchedulerTest, QueueDefaultsApplyToEveryJob) {
  NetworkPrinter printer({});
  AddQueue("traditional", printer, {"TolvaneCharset=Big5", "TolvaneAsciiFont=LetterGothic"});
  const std::string doc = Document("story.b5", Sample("big5-sample.b5"));
  const JobStatus status = Finished(Submit("traditional", doc));
  ASSERT_EQ(status.state, JobState::kCompleted) << status.message;
  ASSERT_TRUE(printer.WaitForConnections(1, 10));
  const std::string got = printer.Connections()[0].bytes;
  EXPECT_NE(got.find("\x1b(s0p12h0s0b6T"), std::string::npos) << "Letter Gothic not selected";
  EXPECT_EQ(Decoded(got).pages()[0].lines,
            Decoded(DirectDriver(doc, "BIG5=on\n")).pages()[0].lines);
}

// Twenty jobs from five users at once: each arrives whole, exactly once.
TEST_F(SchedulerTest, ConcurrentJobsArriveWholeAndOnce) {
  NetworkPrinter printer({});
  AddQueue("chinese", printer);
  constexpr int kJobs = 20;
  std::vector<std::string> docs, expected;
  for (int i = 0; i < kJobs; ++i) {
    docs.push_back(Document("job" + std::to_string(i) + ".gb",
                            DenseGbDocument(20 + i * 3, 100 + i, "JOB " + std::to_string(i))));
    expected.push_back(DirectFilter(docs.back(), ""));
  }
  std::vector<int> ids(kJobs);
  std::vector<std::thread> clients;
  for (int i = 0; i < kJobs; ++i) {
    clients.emplace_back(
        [&, i] { ids[i] = Submit("chinese", docs[i], "user" + std::to_string(i % 5)); });
  }
  for (std::thread& t : clients) t.join();
  for (int i = 0; i < kJobs; ++i) {
    EXPECT_EQ(Finished(ids[i], 120).state, JobState::kCompleted) << "job " << i;
  }
  ASSERT_TRUE(printer.WaitForConnections(kJobs, 20));
  const auto connections = printer.Connections();
  ASSERT_EQ(connections.size(), static_cast<size_t>(kJobs));
  std::multiset<int> seen;
  for (const auto& c : connections) {
    const auto it = std::find(expected.begin(), expected.end(), c.bytes);
    ASSERT_NE(it, expected.end()) << "a job arrived cut or mixed (" << c.bytes.size() << " bytes)";
    seen.insert(static_cast<int>(it - expected.begin()));
  }
  for (int i = 0; i < kJobs; ++i) EXPECT_EQ(seen.count(i), 1u) << "job " << i;
}

// A job cancelled while the printer is taking it: the queue goes on, the
// next job arrives whole, and the filter leaves no files behind.
TEST_F(SchedulerTest, CancelledJobLeavesTheQueueUsable) {
  NetworkPrinter printer({});
  AddQueue("chinese", printer);
  printer.HoldReading(true);
  const std::string big = Document("big.gb", DenseGbDocument(1500, 7));
  const int first = Submit("chinese", big);
  ASSERT_TRUE(scheduler_->WaitUntilProcessing(first, 30));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const tv::test::CommandResult cancel = scheduler_->Run({"cancel", std::to_string(first)});
  ASSERT_EQ(cancel.exit_code, 0) << cancel.output;
  EXPECT_EQ(Finished(first).state, JobState::kCanceled);
  printer.HoldReading(false);

  const std::string small = Document("small.gb", Sample("gb-sample.gb"));
  const JobStatus next = Finished(Submit("chinese", small));
  EXPECT_EQ(next.state, JobState::kCompleted) << next.message;
  ASSERT_TRUE(printer.WaitForConnections(2, 20));
  EXPECT_EQ(printer.Connections().back().bytes, DirectFilter(small, ""));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(scheduler_->root() + "/tmp")) {
    if (e.path().filename().string().rfind("tolvane", 0) == 0) left.push_back(e.path());
  }
  EXPECT_TRUE(left.empty()) << left.front();
}

// The printer drops the connection part-way: the scheduler's retry sends
// the job again, and it completes only when a whole copy arrived.
TEST_F(SchedulerTest, DroppedConnectionIsRetriedNeverASilentPartialSuccess) {
  NetworkPrinter printer({{ConnectionPlan::kDropAfter, 100000}, {ConnectionPlan::kReadAll, 0}});
  AddQueue("chinese", printer, {"printer-error-policy=retry-job"});
  const std::string doc = Document("dense.gb", DenseGbDocument(600, 3));
  const std::string whole = DirectFilter(doc, "");
  ASSERT_GT(whole.size(), 4u << 20) << "more than the socket buffers hold";
  const JobStatus status = Finished(Submit("chinese", doc), 120);
  const auto connections = printer.Connections();
  ASSERT_FALSE(connections.empty());
  EXPECT_TRUE(connections[0].dropped);
  const bool whole_copy_arrived = std::any_of(
      connections.begin(), connections.end(),
      [&](const NetworkPrinter::Connection& c) { return c.finished && c.bytes == whole; });
  if (status.state == JobState::kCompleted) {
    EXPECT_TRUE(whole_copy_arrived) << "completed without a whole copy at the printer";
    EXPECT_GE(connections.size(), 2u);
  } else {
    EXPECT_FALSE(status.message.empty()) << "failed without a message";
  }
}

// Input the driver cannot read as asked ends with a message or a clean
// page, and the queue goes on to the next job.
TEST_F(SchedulerTest, BadInputEndsVisiblyAndTheQueueGoesOn) {
  NetworkPrinter printer({});
  AddQueue("chinese", printer);
  std::string garbage;
  std::mt19937 random(5);
  for (int i = 0; i < 20000; ++i) garbage += static_cast<char>(random());
  const std::string garbage_doc = Document("garbage.bin", garbage);
  const std::string text_doc = Document("memo.gb", Sample("gb-sample.gb"));

  // Binary garbage: printed as text, a clean stream of pages.
  JobStatus s =
      Finished(Submit("chinese", garbage_doc, "alice", {"-o", "document-format=text/plain"}));
  EXPECT_EQ(s.state, JobState::kCompleted) << s.message;
  ASSERT_TRUE(printer.WaitForConnections(1, 10));
  const tv::pcl2png::PclDecoder decoded = Decoded(printer.Connections()[0].bytes);
  EXPECT_TRUE(decoded.errors().empty()) << decoded.errors().front();
  EXPECT_TRUE(decoded.pending_line().empty());

  // An unknown charset: the job stops with the filter's message.
  s = Finished(
      Submit("chinese", text_doc, "alice", {"-o", "document-format=text/plain;charset=koi8-r"}));
  EXPECT_EQ(s.state, JobState::kStopped);
  EXPECT_TRUE(std::regex_search(scheduler_->ErrorLog(), std::regex("\nE [^\n]* charset=koi8-r: ")))
      << "no ERROR: line from the filter";

  // An empty file (lp refuses one; the filter may still be handed one):
  // at most a clean, empty page.
  const tv::pcl2png::PclDecoder nothing = Decoded(DirectFilter(Document("empty.gb", ""), ""));
  EXPECT_TRUE(nothing.errors().empty());
  EXPECT_LE(nothing.pages().size(), 1u);

  // The queue is still there for the next job.
  s = Finished(Submit("chinese", text_doc));
  EXPECT_EQ(s.state, JobState::kCompleted) << s.message;
  const auto connections = printer.Connections();
  ASSERT_FALSE(connections.empty());
  EXPECT_EQ(connections.back().bytes, DirectFilter(text_doc, ""));
}

// The filter run by hand on standard input, as a filter later in a chain
// is: the same PCL as from the file; a SIGTERM while the input is still
// coming ends it with 1 and leaves nothing in its TMPDIR.
TEST(FilterProgram, StandardInputIsCopiedAndRemovedOnEveryWayOut) {
  tv::test::ScratchDir dir;
  WriteFile(dir.path() + "/CCLIB.24", tv::test::SyntheticFontFile(24, false));
  const std::string tmp = dir.path() + "/tmp";
  fs::create_directory(tmp);
  const std::vector<std::string> env = {"TOLVANE_FONT_DIR=" + dir.path(), "TMPDIR=" + tmp,
                                        "PPD=" + std::string(PPD_FILE)};
  const std::string doc = dir.path() + "/memo.gb";
  WriteFile(doc, Sample("gb-sample.gb"));
  ASSERT_EQ(RunToFile(FILTER_BIN, {"0", "u", "memo", "1", "", doc}, env, dir.path() + "/file.pcl"),
            0);

  tv::test::RunOptions options;
  options.env = env;
  options.stdout_file = dir.path() + "/stdin.pcl";
  tv::test::ProgramRun piped(FILTER_BIN, {"0", "u", "memo", "1", ""}, options);
  piped.Feed(Sample("gb-sample.gb"));
  EXPECT_EQ(piped.Wait(), 0) << piped.err;
  EXPECT_EQ(ReadFile(dir.path() + "/stdin.pcl"), ReadFile(dir.path() + "/file.pcl"));
  EXPECT_NE(piped.err.find("PAGE: 1 1"), std::string::npos) << piped.err;

  options.stdout_file = dir.path() + "/cut.pcl";
  tv::test::ProgramRun cancelled(FILTER_BIN, {"0", "u", "memo", "1", ""}, options);
  cancelled.Feed(Sample("gb-sample.gb").substr(0, 500));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  cancelled.Signal(SIGTERM);
  EXPECT_EQ(cancelled.Wait(), 1);
  EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
}

// A font name in the font directory that is a FIFO or a directory is said
// to be so (before, "not found"), and nothing waits on the FIFO.
TEST(FilterProgram, AFontThatIsNoRegularFileIsNamedSo) {
  tv::test::ScratchDir dir;
  const std::string doc = dir.path() + "/memo.gb";
  WriteFile(doc, Sample("gb-sample.gb"));
  const struct {
    std::string name, what;
    bool fifo;
  } cases[] = {{"fifo", "not a regular file", true}, {"dir", "a directory", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fonts = dir.path() + "/" + c.name;
    fs::create_directory(fonts);
    if (c.fifo) {
      ASSERT_EQ(mkfifo((fonts + "/CCLIB.24").c_str(), 0644), 0);
    } else {
      fs::create_directory(fonts + "/CCLIB.24");
    }
    tv::test::RunOptions options;
    options.env = {"TOLVANE_FONT_DIR=" + fonts, "PPD=" + std::string(PPD_FILE)};
    options.stdin_pipe = false;
    options.stdout_file = dir.path() + "/out.pcl";
    tv::test::ProgramRun run(FILTER_BIN, {"0", "u", "memo", "1", "", doc}, options);
    EXPECT_NE(run.Wait(std::chrono::seconds(10)), 0);
    EXPECT_NE(run.err.find("font file " + fonts + "/CCLIB.24: " + c.what), std::string::npos)
        << run.err;
  }
}

// ENCODING=AUTO in the filter: a choice in doubt and the bytes printed as
// "??" are WARNING: lines for the scheduler's log.
TEST(FilterProgram, AChoiceInDoubtAndInvalidBytesAreWarnings) {
  tv::test::ScratchDir dir;
  WriteFile(dir.path() + "/CCLIB.24", tv::test::SyntheticFontFile(24, false));
  const std::vector<std::string> env = {"TOLVANE_FONT_DIR=" + dir.path(),
                                        "PPD=" + std::string(PPD_FILE)};
  std::string chinese;
  for (int i = 0; i < 50; ++i) chinese += "\xE4\xBD\xA0\xE5\xA5\xBD";
  struct Case {
    const char* what;
    std::string text;
    const char* warning;  // nullptr: none
  };
  const Case cases[] = {
      {"an accented word, or a hanzi after letters", "caf\xC3\xA9\n",
       "WARNING: the text was read as UTF-8"},
      {"a stray byte in UTF-8", chinese + "It\x92s\n", "WARNING: 1 invalid byte sequences"},
      {"plain UTF-8 Chinese", chinese + "\n", nullptr},
  };
  for (const Case& c : cases) {
    const std::string doc = dir.path() + "/doc.txt";
    WriteFile(doc, c.text);
    tv::test::RunOptions options;
    options.env = env;
    options.stdin_pipe = false;
    options.stdout_file = dir.path() + "/out.pcl";
    tv::test::ProgramRun run(FILTER_BIN, {"0", "u", "memo", "1", "", doc}, options);
    EXPECT_EQ(run.Wait(), 0) << c.what << run.err;
    if (c.warning != nullptr) {
      EXPECT_NE(run.err.find(c.warning), std::string::npos) << c.what << run.err;
    } else {
      EXPECT_EQ(run.err.find("WARNING"), std::string::npos) << c.what << run.err;
    }
  }
}

// A job that names a Unicode font file: the filter reads the text for
// that font's glyphs, as the print driver does, and the printer gets the
// same bytes (every glyph its character's own, traditional and kana and
// hangul alike).
TEST(FilterProgram, UnicodeFontPrintsAsTheDriverDoes) {
  tv::test::ScratchDir dir;
  const std::string text = Sample("utf8-sample.txt");
  // A font of every character of the sample, each glyph its own dots.
  std::set<char32_t> chars = {0x25A1};
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const tv::unicode::Decoded d = tv::unicode::DecodeUtf8AtEnd(p, end);
    if (d.valid && d.code >= 0x80) chars.insert(d.code);
    p += d.length;
  }
  const std::vector<char32_t> points(chars.begin(), chars.end());
  const auto prologue = tv::font_format::UnicodeFontPrologue(24, points);
  ASSERT_TRUE(prologue);
  std::string font(prologue->begin(), prologue->end());
  std::mt19937 random(7);
  for (size_t i = 0; i < points.size() * 72; ++i) font += static_cast<char>(random());
  WriteFile(dir.path() + "/CCLIBU.24", font);
  const std::string doc = dir.path() + "/utf8.txt";
  WriteFile(doc, text);

  const std::vector<std::string> env = {"TOLVANE_FONT_DIR=" + dir.path(),
                                        "PPD=" + std::string(PPD_FILE)};
  ASSERT_EQ(RunToFile(FILTER_BIN, {"0", "u", "memo", "1", "TolvaneFont=CCLIBU.24", doc}, env,
                      dir.path() + "/filter.pcl"),
            0);
  // The PPD's paper, Letter.
  WriteFile(dir.path() + "/TOLVANE.CFG",
            "OUTPUT=OUT.PCL\nPAPERSIZE=LETTER\nGLIMRA=" + dir.path() + "/CCLIBU.24\n");
  ASSERT_EQ(RunToFile(TOLVANE_BIN, {doc}, {}, dir.path() + "/console.log", dir.path()), 0);
  const std::string direct = ReadFile(dir.path() + "/OUT.PCL");
  ASSERT_FALSE(direct.empty());
  EXPECT_EQ(ReadFile(dir.path() + "/filter.pcl"), direct);
  EXPECT_EQ(ReadFile(dir.path() + "/console.log").find("not in the font"), std::string::npos);
}

}  // namespace
