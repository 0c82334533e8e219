// Test support: a page reader set up on given bytes and settings.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tolvane/text/page_reader.h"

namespace tv::tolvane::testing {

// A file holding the given bytes, removed when done.
using TempFile = tv::test::ScratchFile;

struct ReaderSetup {
  uint8_t pagesize = 44;
  uint8_t linewidth = 84;
  uint8_t hpsoft = 8;
  bool hzskip = false;
};

// Everything a page reader needs, on a file of the given bytes.
class ReaderHarness {
 public:
  ReaderHarness(const std::string& bytes, ReaderSetup setup) : file_(bytes) {
    state.options.hz_skip = setup.hzskip;
    page.Create(setup.pagesize, setup.linewidth);
    list.Create(static_cast<uint16_t>(setup.hpsoft * 94));
    if (!input.Open(file_.path())) std::abort();
  }

  // The lines of the page, trailing empty lines left out.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int n = 1; n <= page.PageSize(); ++n) {
      const auto line = page.Line(n);
      lines.emplace_back(line.begin(), line.end());
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }
  std::vector<GbCode> Codes() const {
    return {list.gb_codes.begin(), list.gb_codes.begin() + list.count};
  }

  PageBuffer page;
  PageCodeList list;
  InputFile input;
  PageReadState state{input, page, list};
  PageRange range;

 private:
  TempFile file_;
};

}  // namespace tv::tolvane::testing
