#include "common/printer_port/pjl.h"

#include <gtest/gtest.h>

#include <string>

namespace tv::printer_port {
namespace {

// The reports as printers send them: in pieces of any size, in any case,
// with blanks around '=', after an echo, and interleaved with another
// job's end, which is not ours.
TEST(PjlStatus, ReadsPageCountsAndOurJobsEnd) {
  struct Case {
    const char* what;
    std::string stream;
    uint64_t pages;
    bool ended;
  };
  const Case cases[] = {
      {"pages", "@PJL USTATUS PAGE\r\n1\r\n\f@PJL USTATUS PAGE\r\n2\r\n\f", 2, false},
      {"a report not yet ended", "@PJL USTATUS PAGE\r\n1\r\n\f@PJL USTATUS PAGE\r\n2\r\n", 1,
       false},
      {"our end",
       "@PJL USTATUS PAGE\r\n4\r\n\f@PJL USTATUS JOB\r\nEND\r\nNAME=\"tolvane\"\r\nPAGES=4\r\n\f",
       4, true},
      {"an end without a name", "@PJL USTATUS JOB\nEND\nPAGES=1\n\f", 0, true},
      {"another job's end", "@PJL USTATUS JOB\r\nEND\r\nNAME=\"other\"\r\n\f", 0, false},
      {"the start is no end", "@PJL USTATUS JOB\r\nSTART\r\nNAME=\"tolvane\"\r\n\f", 0, false},
      {"case and blanks",
       "@pjl  ustatus page \r\n 3 \r\n\f@pjl ustatus job\r\nend\r\nname = \"TOLVANE\"\r\n\f", 3,
       true},
      {"after an echo", "@PJL ECHO 12:00\r\n\f@PJL USTATUS PAGE\r\n1\r\n\f", 1, false},
      {"a count that is no number", "@PJL USTATUS PAGE\r\n1x\r\n\f", 0, false},
      {"counts never go back", "@PJL USTATUS PAGE\r\n3\r\n\f@PJL USTATUS PAGE\r\n2\r\n\f", 3,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t piece : {size_t{1}, size_t{7}, c.stream.size()}) {
      PjlStatus status;
      for (size_t at = 0; at < c.stream.size(); at += piece) {
        status.Feed(std::string_view(c.stream).substr(at, piece));
      }
      EXPECT_EQ(status.PagesPrinted(), c.pages) << piece;
      EXPECT_EQ(status.JobEnded(), c.ended) << piece;
    }
  }
  PjlStatus status;
  status.Feed("@PJL USTATUS PAGE\r\n2\r\n\f@PJL USTATUS JOB\r\nEND\r\n");
  status.Reset();  // a new connection: the rest of a report is gone too
  status.Feed("\f");
  EXPECT_EQ(status.PagesPrinted(), 0u);
  EXPECT_FALSE(status.JobEnded());
}

// A job name the printer would misread loses its quotes and control bytes.
TEST(PjlJob, NameKeepsToWhatPjlTakes) {
  PjlJob job;
  job.name = "a\"b\r\nc";
  EXPECT_NE(PjlJobStart(job).find("@PJL JOB NAME=\"abc\"\r\n"), std::string::npos);
  EXPECT_EQ(PjlJobEnd(job), "\x1b%-12345X@PJL EOJ NAME=\"abc\"\r\n\x1b%-12345X");
}

}  // namespace
}  // namespace tv::printer_port
