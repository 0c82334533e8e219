// Printing through the print scheduler, timed: each document as a job on a
// queue made from the driver's PPD (tolvane-filter) and, for the same text,
// on a queue of the scheduler's own text path (texttopdf, then Ghostscript's
// ljet4 device to PCL at 300 dpi), both into a listener standing in for the
// network printer. Prints per document the pages each path makes, the
// median seconds from lp to the job's completion, the median of the paired
// ratios of the two (jobs alternate, so both see the same machine), and the
// bytes the printer receives per page. A benchmark: it prints figures, it
// checks nothing but that the jobs complete.
//
//   cups_bench FILTER PPD FONT GPCL6 RUNS DOC.txt...   (UTF-8 documents)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/printer_stand_ins.h"
#include "tests/support/private_scheduler.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using tv::test::ConnectionPlan;
using tv::test::NetworkPrinter;
using tv::test::PrivateScheduler;

// A queue for the scheduler's own text path: PDF from texttopdf, and PDF to
// PCL by Ghostscript's LaserJet 4 device.
constexpr const char kTextPathPpd[] = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TEXTPATH.PPD"
*Manufacturer: "Generic"
*Product: "(PCL Laser Printer)"
*ModelName: "Generic PCL Laser Printer through Ghostscript"
*ShortNickName: "PCL Laser via Ghostscript"
*NickName: "Generic PCL Laser Printer through Ghostscript"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "8"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/vnd.cups-pdf application/vnd.cups-raw 0 gs-ljet4"
*OpenUI *PageSize/Media Size: PickOne
*DefaultPageSize: Letter
*PageSize Letter/US Letter: ""
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*DefaultPageRegion: Letter
*PageRegion Letter/US Letter: ""
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/US Letter: "18 36 594 756"
*DefaultPaperDimension: Letter
*PaperDimension Letter/US Letter: "612 792"
)ppd";

constexpr const char kGsFilter[] =
    "#!/bin/sh\n"
    "exec gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ljet4 -r300 -sOutputFile=- \"${6:--}\"\n";

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Pages in a PCL stream, as gpcl6 draws them.
int PagesOf(const std::string& pcl, const std::string& gpcl6, const std::string& dir) {
  tv::test::WriteFile(dir + "/count.pcl", pcl);
  const std::string command = "'" + gpcl6 + "' -dNOPAUSE -dBATCH -dQUIET -sDEVICE=pbmraw -r10 " +
                              "-sOutputFile=" + dir + "/count-%05d.pbm " + dir +
                              "/count.pcl >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return -1;
  int pages = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().rfind("count-", 0) == 0) {
      ++pages;
      fs::remove(e.path());
    }
  }
  return pages;
}

struct Path {
  explicit Path(const char* name) : queue(name), printer(std::vector<ConnectionPlan>{}) {}
  const char* queue;
  NetworkPrinter printer;
  std::vector<double> seconds;
  std::string bytes;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "Usage: %s FILTER PPD FONT GPCL6 RUNS DOC.txt...\n", argv[0]);
    return 2;
  }
  const std::string filter = argv[1], ppd = argv[2], font = argv[3], gpcl6 = argv[4];
  const int runs = std::max(1, std::atoi(argv[5]));
  std::string error;
  auto scheduler = PrivateScheduler::Start(
      {.extra_config = {}, .extra_files_config = {"SetEnv TOLVANE_FONT_DIR {root}/share"}}, &error);
  if (!scheduler) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  tv::test::ScratchDir scratch("tvcupsbench");
  scheduler->InstallFilter(filter, "tolvane-filter");
  tv::test::WriteFile(scratch.path() + "/gs-ljet4", kGsFilter);
  scheduler->InstallFilter(scratch.path() + "/gs-ljet4", "gs-ljet4");
  scheduler->InstallData(font, "CCLIB.24");
  const std::string tolvane_ppd = scheduler->InstallData(ppd, "tolvane.ppd");
  tv::test::WriteFile(scratch.path() + "/textpath.ppd", kTextPathPpd);
  const std::string text_ppd =
      scheduler->InstallData(scratch.path() + "/textpath.ppd", "textpath.ppd");
  Path paths[2] = {Path("tolvane"), Path("textpath")};
  for (Path& p : paths) {
    const auto r = scheduler->AddQueue(p.queue, p.printer.SchedulerUri(),
                                       p.queue == std::string("tolvane") ? tolvane_ppd : text_ppd);
    if (r.exit_code != 0) {
      std::fprintf(stderr, "lpadmin: %s\n", r.output.c_str());
      return 1;
    }
  }
  // The text path set to the driver's layout: 12 characters and 4.8 lines
  // to the inch.
  const std::vector<std::string> text_options = {"-o", "cpi=12", "-o", "lpi=4.8"};

  std::printf(
      "| document | pages, tolvane / text path | s per job, tolvane / text path | "
      "time ratio (paired median) | bytes per page, tolvane / text path | fewer bytes |\n"
      "|---|---:|---:|---:|---:|---:|\n");
  for (int d = 6; d < argc; ++d) {
    const std::string doc = argv[d];
    std::vector<double> ratios;
    for (Path& p : paths) p.seconds.clear();
    for (int run = 0; run < runs; ++run) {
      double taken[2] = {0, 0};
      for (int i = 0; i < 2; ++i) {
        Path& p = paths[(i + run) % 2];  // alternate which goes first
        const size_t before = p.printer.Connections().size();
        const auto start = std::chrono::steady_clock::now();
        const int id =
            scheduler->Submit(p.queue, doc, "bench",
                              &p == &paths[1] ? text_options : std::vector<std::string>{}, &error);
        const tv::test::JobStatus s =
            id > 0 ? scheduler->WaitForJob(id, 600, 5) : tv::test::JobStatus{};
        if (id <= 0 || s.state != tv::test::JobState::kCompleted ||
            !p.printer.WaitForConnections(before + 1, 60)) {
          std::fprintf(stderr, "%s: job on %s did not complete: %s%s\n", doc.c_str(), p.queue,
                       error.c_str(), s.message.c_str());
          return 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        p.seconds.push_back(seconds);
        taken[&p - paths] = seconds;
        p.bytes = p.printer.Connections().back().bytes;
      }
      ratios.push_back(taken[1] / taken[0]);
    }
    const int pages[2] = {PagesOf(paths[0].bytes, gpcl6, scratch.path()),
                          PagesOf(paths[1].bytes, gpcl6, scratch.path())};
    const double per_page[2] = {
        pages[0] > 0 ? static_cast<double>(paths[0].bytes.size()) / pages[0] : 0,
        pages[1] > 0 ? static_cast<double>(paths[1].bytes.size()) / pages[1] : 0};
    std::printf("| %s | %d / %d | %.3f / %.3f | %.1fx | %.0f / %.0f | %.1fx |\n",
                fs::path(doc).stem().c_str(), pages[0], pages[1], Median(paths[0].seconds),
                Median(paths[1].seconds), Median(ratios), per_page[0], per_page[1],
                per_page[0] > 0 ? per_page[1] / per_page[0] : 0);
    std::fflush(stdout);
    if (const char* keep = std::getenv("CUPS_BENCH_KEEP")) {
      tv::test::WriteFile(std::string(keep) + "/" + fs::path(doc).stem().string() + ".tolvane.pcl",
                          paths[0].bytes);
      tv::test::WriteFile(std::string(keep) + "/" + fs::path(doc).stem().string() + ".textpath.pcl",
                          paths[1].bytes);
    }
  }
  return 0;
}
