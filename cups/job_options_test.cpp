/*
 * Feeds lists of job options to MapJobOptions and checks the settings, font name and warnings that
 * come back, or the text of the error. Accepted values go through Mapped, which records a failure
 * when the mapping is refused; refused values call MapJobOptions directly, because there an error
 * is the expected result. The larger tests are tables whose rows are each mapped from a fresh
 * JobRequest, so rows share no state and their order does not matter.
 */
#include "cups/job_options.h"

#include <gtest/gtest.h>

#include <functional>

namespace tv::cups {
namespace {

using tolvane::PrintSettings;

// The ASSERT macros work only in functions returning void, so a refused mapping is recorded with
// EXPECT and a default FilterJob is returned for the caller's checks to go on with. A check that
// expects a default value may then still hold, but the test has already failed here.
FilterJob Mapped(std::vector<JobOption> options, std::string copies = "1") {
  JobRequest job;
  job.options = std::move(options);
  job.copies = std::move(copies);
  auto mapped = MapJobOptions(job);
  EXPECT_TRUE(mapped.ok()) << mapped.error();
  return mapped.ok() ? *mapped : FilterJob{};
}

TEST(JobOptions, NoOptionsKeepTheDriverDefaults) {
  const FilterJob job = Mapped({});
  // MapJobOptions starts from this same value when it is given no defaults, so these expectations
  // follow a change to PrintSettings by themselves. The tables further down hold absolute numbers
  // and have to be worked out again after such a change.
  const PrintSettings d;
  // Spelled out instead of taken from kDefaultFontName, so that a change to that constant shows up
  // here.
  EXPECT_EQ(job.font_name, "CCLIB.24");
  EXPECT_TRUE(job.warnings.empty());
  EXPECT_EQ(job.settings.COPIES, d.COPIES);
  EXPECT_EQ(job.settings.LEFTMARGIN, d.LEFTMARGIN);
  EXPECT_EQ(job.settings.TOPMARGIN, d.TOPMARGIN);
  EXPECT_EQ(job.settings.PAGESIZE, d.PAGESIZE);
  EXPECT_EQ(job.settings.LINEWIDTH, d.LINEWIDTH);
  EXPECT_EQ(job.settings.PrintFrom, d.PrintFrom);
  EXPECT_EQ(job.settings.PrintTo, d.PrintTo);
  EXPECT_EQ(job.settings.AsciiFontMacro, d.AsciiFontMacro);
  EXPECT_FALSE(job.settings.BIG5);
  EXPECT_EQ(job.settings.ENCODING,
            tolvane::TextEncoding::kAuto);  // UTF-8 files as UTF-8, else GB/HZ
}

TEST(JobOptions, EachOptionSetsItsSetting) {
  struct Case {
    std::vector<JobOption> options;
    std::function<bool(const FilterJob&)> check;
    // Printed when the check fails, since a lambda that returns false does not say which row it
    // belongs to.
    const char* what;
  };
  // The portrait numbers start from 44 lines of 84 bytes and a left margin of 5 columns. At 300
  // dots and 12 characters to the inch a byte takes 25 dots, so page-left=72 costs 90 / 25 = 3.6,
  // rounded up to 4 bytes (84 to 80). With page-left=0 the 5 columns come back as 150 dots, 6
  // bytes, and the line grows to 90. A top margin of 72 points leaves 40 of the 44 lines.
  const Case cases[] = {
      {{{"page-ranges", "3-7"}},
       [](auto& j) { return j.settings.PrintFrom == 3 && j.settings.PrintTo == 7; },
       "a range"},
      {{{"page-ranges", "4"}},
       [](auto& j) { return j.settings.PrintFrom == 4 && j.settings.PrintTo == 4; },
       "one page"},
      {{{"page-ranges", "5-"}},
       [](auto& j) {
         // A range without an end keeps its first page and takes the kNoLastPage marker as its
         // last, so code that reads PrintTo must not take it for an ordinary page number.
         return j.settings.PrintFrom == 5 && j.settings.PrintTo == tolvane::kNoLastPage;
       },
       "open end"},
      {{{"page-ranges", "4-6,1-3,7"}},
       [](auto& j) { return j.settings.PrintFrom == 1 && j.settings.PrintTo == 7; },
       "touching ranges joined"},
      // 72 points from the paper's edge are 300 dots: 7.5 columns of 30 dots after the 75-dot
      // offset; 3 columns more than the default take 90 dots, 4 bytes of the line.
      {{{"page-left", "72"}},
       [](auto& j) { return j.settings.LEFTMARGIN == 8 && j.settings.LINEWIDTH == 80; },
       "left margin keeps the right end"},
      {{{"page-left", "0"}},
       [](auto& j) { return j.settings.LEFTMARGIN == 0 && j.settings.LINEWIDTH == 90; },
       "no left margin"},
      {{{"page-top", "72"}},
       [](auto& j) { return j.settings.TOPMARGIN == 300 && j.settings.PAGESIZE == 40; },
       "top margin keeps the bottom end"},
      {{{"lpi", "6"}},
       [](auto& j) { return j.settings.LINESPACING == 6 && j.settings.PAGESIZE == 55; },
       "more lines per inch, more lines"},
      {{{"cpi", "12"}}, [](auto& j) { return j.warnings.empty(); }, "12 cpi is the font's"},
      {{{"cpi", "10"}},
       [](auto& j) {
         // Another pitch does not stop the job: it is mapped with exactly one warning. The size is
         // tested before warnings[0] is read, and only part of the text is compared, so the rest
         // of the message may be reworded.
         return j.warnings.size() == 1 && j.warnings[0].find("12 characters") != std::string::npos;
       },
       "other cpi warned"},
      {{{"TolvaneSoftFonts", "32"}}, [](auto& j) { return j.settings.HPSOFT == 32; }, "soft fonts"},
      {{{"TolvaneFont", "CCLIB.48"}},
       [](auto& j) { return j.font_name == "CCLIB.48"; },
       "font file"},
      {{{"TolvaneEviction", "Farthest"}},
       [](auto& j) { return j.settings.EVICTION == tolvane::Eviction::kFarthest; },
       "eviction"},
      {{{"TolvaneAsciiFont", "LetterGothic"}},
       [](auto& j) {
         // The typeface is kept twice, as its own setting and as one character inside the macro
         // string, and the two have to agree.
         return j.settings.AsciiTypeface == '6' &&
                j.settings.AsciiFontMacro[pcl::kMacroTypefaceIndex] == '6';
       },
       "typeface in the macro"},
      {{{"TolvanePageNumbers", "None"}},
       [](auto& j) { return !j.settings.PAGENUM; },
       "no page numbers"},
      {{{"TolvanePageNumbers", "TopRight"}},
       [](auto& j) { return j.settings.PAGENUM && j.settings.PAGEPOS == 6; },
       "page number position"},
      {{{"TolvaneTitle", "True"}},
       [](auto& j) { return j.settings.FILENAME; },
       "title beside the page number"},
      {{{"TolvaneSoftFonts", "8"}, {"tolvanesoftfonts", "16"}},
       [](auto& j) { return j.settings.HPSOFT == 16; },
       "the job's value after the queue's wins, any case"},
      {{{"TolvaneCharset", "Big5"}}, [](auto& j) { return j.settings.BIG5; }, "queue's charset"},
      {{{"TolvaneCharset", "Big5"}, {"document-charset", "hz-gb-2312"}},
       [](auto& j) {
         // Big5 has a flag of its own beside ENCODING. When the job's charset replaces the queue's
         // Big5, the flag has to be cleared as well as the encoding set, hence both are checked.
         return !j.settings.BIG5 && j.settings.ENCODING == tolvane::TextEncoding::kGbHz;
       },
       "job's charset over the queue's"},
      {{{"document-charset", "utf-8"}},
       [](auto& j) { return j.settings.ENCODING == tolvane::TextEncoding::kUtf8; },
       "UTF-8"},
      {{{"document-charset", "GBK"}},
       [](auto& j) { return j.settings.ENCODING == tolvane::TextEncoding::kGb18030; },
       "GBK read as GB18030"},
      {{{"document-charset", "Shift_JIS"}},
       [](auto& j) { return j.settings.ENCODING == tolvane::TextEncoding::kShiftJis; },
       "Shift_JIS"},
      {{{"document-charset", "windows-949"}},
       [](auto& j) { return j.settings.ENCODING == tolvane::TextEncoding::kEucKr; },
       "code page 949 read as EUC-KR"},
      {{{"document-charset", "utf-16le"}},
       [](auto& j) { return j.settings.ENCODING == tolvane::TextEncoding::kUtf16Le; },
       "UTF-16LE"},
      {{{"TolvaneCompress", "True"}},
       [](auto& j) { return j.settings.COMPRESS; },
       "compressed downloads"},
      {{{"number-up", "1"}, {"job-uuid", "urn:uuid:x"}, {"orientation-requested", "3"}},
       [](auto& j) { return j.warnings.empty(); },
       "other options left alone"},
      {{{"number-up", "4"}},
       [](auto& j) {
         // An unsupported number-up is only a warning, while the queue's own TolvaneNup=4 is
         // refused with an error in RefusedValuesNameTheOption.
         return j.warnings.size() == 1 &&
                j.warnings[0].find("one page to a sheet") != std::string::npos;
       },
       "number-up 4 warned"},
      {{{"number-up", "2"}},
       [](auto& j) { return j.warnings.empty() && j.settings.NUP == 2; },
       "two pages a sheet"},
      // Landscape: the landscape page's lines, no warning; 5 (reverse
      // landscape) prints as landscape, 3 after landscape is portrait.
      {{{"landscape", "true"}},
       [](auto& j) {
         // Turning the page changes both measures: 44 lines of 84 bytes become 32 lines of 114.
         return j.warnings.empty() && j.settings.ORIENTATION == tolvane::Orientation::kLandscape &&
                j.settings.PAGESIZE == 32 && j.settings.LINEWIDTH == 114;
       },
       "landscape"},
      {{{"landscape", ""}},
       [](auto& j) { return j.settings.ORIENTATION == tolvane::Orientation::kLandscape; },
       "landscape without a value"},
      {{{"landscape", "false"}},
       [](auto& j) { return j.settings.ORIENTATION == tolvane::Orientation::kPortrait; },
       "landscape=false"},
      {{{"orientation-requested", "4"}},
       [](auto& j) { return j.settings.ORIENTATION == tolvane::Orientation::kLandscape; },
       "orientation-requested landscape"},
      {{{"orientation-requested", "5"}},
       [](auto& j) { return j.settings.ORIENTATION == tolvane::Orientation::kLandscape; },
       "reverse landscape"},
      {{{"landscape", "true"}, {"orientation-requested", "3"}},
       [](auto& j) {
         // The line counts have to return to the portrait 44 and 84 too. A mapping that fitted the
         // lines as soon as it met landscape=true and never fitted them again would leave 32 and
         // 114 here.
         return j.settings.ORIENTATION == tolvane::Orientation::kPortrait &&
                j.settings.PAGESIZE == 44 && j.settings.LINEWIDTH == 84;
       },
       "orientation-requested portrait wins"},
      // The queue's choices in the PPD; the job's own orientation wins, and
      // the number-up=1 every job is given leaves two pages a sheet alone.
      {{{"TolvaneOrientation", "Landscape"}},
       [](auto& j) {
         // The same 32 by 114 as for the job's landscape=true: the queue's keyword has to refit
         // the lines, not just set ORIENTATION.
         return j.settings.ORIENTATION == tolvane::Orientation::kLandscape &&
                j.settings.PAGESIZE == 32 && j.settings.LINEWIDTH == 114;
       },
       "the queue's landscape"},
      {{{"TolvaneOrientation", "Landscape"}, {"orientation-requested", "3"}},
       [](auto& j) { return j.settings.ORIENTATION == tolvane::Orientation::kPortrait; },
       "the job's portrait over the queue's landscape"},
      {{{"TolvaneOrientation", "Portrait"}, {"landscape", "true"}},
       [](auto& j) { return j.settings.ORIENTATION == tolvane::Orientation::kLandscape; },
       "the job's landscape over the queue's portrait"},
      {{{"TolvaneNup", "2"}, {"number-up", "1"}},
       [](auto& j) { return j.settings.NUP == 2; },
       "the queue's two pages a sheet"},
      {{{"TolvaneNup", "1"}, {"number-up", "2"}},
       [](auto& j) { return j.settings.NUP == 2; },
       "the job's number-up=2"},
      {{{"TolvaneHeader", "False"}, {"prettyprint", "true"}},
       [](auto& j) { return j.settings.HEADER; },
       "prettyprint over the queue's TolvaneHeader"},
      {{{"TolvaneHeader", "True"}},
       [](auto& j) { return j.settings.HEADER; },
       "the queue's header"},
      {{{"TolvaneLineBreak", "Rules"}},
       [](auto& j) { return j.settings.LINEBREAK == tolvane::LineBreak::kRules; },
       "lines broken by the rules"},
      {{{"TolvaneLineBreak", "Off"}},
       [](auto& j) { return j.settings.LINEBREAK == tolvane::LineBreak::kOff; },
       "lines cut at the width"},
      // The margins of the landscape page keep its right and bottom ends.
      {{{"landscape", "true"}, {"page-left", "72"}, {"page-top", "72"}},
       [](auto& j) {
         // The margins cost as much as in portrait, 4 bytes and 4 lines, but are taken from the
         // landscape page: 114 - 4 = 110 and 32 - 4 = 28. Taking them from the portrait page would
         // give 80 and 40.
         return j.settings.LEFTMARGIN == 8 && j.settings.LINEWIDTH == 110 &&
                j.settings.TOPMARGIN == 300 && j.settings.PAGESIZE == 28;
       },
       "landscape margins"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.check(Mapped(c.options))) << c.what;
  }
}

// The paper by the PPD's name or the media's: the lines fitted to it (the
// job's media over the queue's PageSize); another size is printed on the
// printer's paper with a warning.
TEST(JobOptions, PaperSizeFitsTheLines) {
  const struct {
    std::vector<JobOption> options;
    tolvane::PaperSize paper;
    // PAGESIZE counts lines and LINEWIDTH counts bytes. A4 is taller than Letter, so it holds 47
    // lines against 44 at the same 84 bytes; turned to landscape it is the shorter page, with 30
    // lines against the 32 of the default paper.
    int page_size, line_width;
    // An unknown paper name leaves PAPERSIZE unset and the default 44 by 84 in place, and this
    // warning is the only sign of it.
    bool warned;
  } cases[] = {
      {{{"PageSize", "A4"}}, tolvane::PaperSize::kA4, 47, 84, false},
      {{{"PageSize", "Letter"}}, tolvane::PaperSize::kLetter, 44, 84, false},
      {{{"media", "iso_a5_148x210mm"}}, tolvane::PaperSize::kA5, 30, 54, false},
      {{{"PageSize", "Letter"}, {"media", "B5"}}, tolvane::PaperSize::kB5, 38, 68, false},
      {{{"media", "A4,tray1"}}, tolvane::PaperSize::kA4, 47, 84, false},
      {{{"PageSize", "A4"}, {"landscape", "true"}}, tolvane::PaperSize::kA4, 30, 114, false},
      {{{"media", "Tabloid"}}, tolvane::PaperSize::kUnset, 44, 84, true},
  };
  for (const auto& c : cases) {
    // Names the row in each failure by the value of its last option, for example "B5" for Letter
    // followed by media B5. back() needs a row to have at least one option.
    SCOPED_TRACE(c.options.back().value);
    const FilterJob job = Mapped(c.options);
    EXPECT_EQ(job.settings.PAPERSIZE, c.paper);
    EXPECT_EQ(job.settings.PAGESIZE, c.page_size);
    EXPECT_EQ(job.settings.LINEWIDTH, c.line_width);
    EXPECT_EQ(job.warnings.size(), c.warned ? 1u : 0u);
  }
}

TEST(JobOptions, CopiesComeFromTheCopiesArgument) {
  EXPECT_EQ(Mapped({}, "3").settings.COPIES, 3);
  // Collating matters only from the second copy on: two copies bring a warning, one copy none.
  const FilterJob collated = Mapped({{"collate", "true"}}, "2");
  // ASSERT, because warnings[0] on the next line must not be read from an empty list.
  ASSERT_EQ(collated.warnings.size(), 1u);
  EXPECT_NE(collated.warnings[0].find("not collated"), std::string::npos);
  EXPECT_TRUE(Mapped({{"collate", "true"}}, "1").warnings.empty());
}

TEST(JobOptions, RefusedValuesNameTheOption) {
  // The expected text is the option and its value as the job gave them, with two exceptions. A top
  // margin that leaves no room for lines depends on the line spacing as well, so that message
  // names page-top and lpi together, and an unknown charset is reported as charset= whichever
  // option it came from. The range 1-2,5 is refused because PrintFrom and PrintTo describe a
  // single span and pages 3 and 4 are missing, whereas 4-6,1-3,7 above joins into 1 to 7.
  const std::vector<std::pair<std::vector<JobOption>, const char*>> cases = {
      {{{"page-ranges", "1-2,5"}}, "page-ranges=1-2,5"},
      {{{"page-ranges", "7-3"}}, "page-ranges=7-3"},
      {{{"page-ranges", "0"}}, "page-ranges=0"},
      {{{"page-ranges", "a-b"}}, "page-ranges=a-b"},
      {{{"page-left", "600"}}, "page-left=600"},
      {{{"page-left", "-5"}}, "page-left=-5"},
      {{{"page-top", "1000"}}, "page-top and lpi"},
      {{{"lpi", "0"}}, "lpi=0"},
      {{{"lpi", "six"}}, "lpi=six"},
      {{{"TolvaneSoftFonts", "88"}}, "TolvaneSoftFonts=88"},
      {{{"TolvaneFont", "../etc/passwd"}}, "TolvaneFont=../etc/passwd"},
      {{{"TolvaneFont", "/etc/passwd"}}, "TolvaneFont=/etc/passwd"},
      {{{"TolvaneEviction", "LRU"}}, "TolvaneEviction=LRU"},
      {{{"TolvaneAsciiFont", "Times"}}, "TolvaneAsciiFont=Times"},
      {{{"TolvanePageNumbers", "Middle"}}, "TolvanePageNumbers=Middle"},
      {{{"TolvaneOrientation", "Upside"}}, "TolvaneOrientation=Upside"},
      {{{"TolvaneNup", "4"}}, "TolvaneNup=4"},
      {{{"TolvaneLineBreak", "Word"}}, "TolvaneLineBreak=Word"},
      {{{"document-charset", "koi8-r"}}, "charset=koi8-r"},
  };
  for (const auto& [options, message] : cases) {
    JobRequest job;
    job.options = options;
    const auto mapped = MapJobOptions(job);
    // Stops the test at the first value that is accepted, since there would be no error text to
    // search on the next line.
    ASSERT_FALSE(mapped.ok()) << message;
    EXPECT_NE(mapped.error().find(message), std::string::npos) << mapped.error();
  }
  // 0 and 256 lie just outside 1 to 255, and "x" is no number. The message is not compared here,
  // only the refusal.
  for (const char* copies : {"0", "256", "x"}) {
    JobRequest job;
    job.copies = copies;
    EXPECT_FALSE(MapJobOptions(job).ok()) << copies;
  }
}

TEST(JobOptions, TheDocumentsCharsetComesFirst) {
  JobRequest job;
  job.options = {{"document-charset", "gb2312"}};
  job.document_charset = "BIG5";
  auto mapped = MapJobOptions(job);
  ASSERT_TRUE(mapped.ok());
  EXPECT_TRUE(mapped->settings.BIG5);
  // The gb2312 option is still in the job, so this also shows that an unknown charset from the
  // document is an error and does not fall back to the option.
  job.document_charset = "x-unknown";
  EXPECT_FALSE(MapJobOptions(job).ok());
}

TEST(JobOptions, CharsetOfMediaType) {
  EXPECT_EQ(CharsetOfMediaType("text/plain;charset=big5"), "big5");
  // The charset is found after another parameter and under a differently cased name; its quotes
  // are dropped, but the case of the value is kept.
  EXPECT_EQ(CharsetOfMediaType("text/plain; format=flowed; Charset=\"HZ-GB-2312\""), "HZ-GB-2312");
  EXPECT_EQ(CharsetOfMediaType("text/plain"), std::nullopt);
  // An empty value counts as no charset at all, so the caller can go on to the next source instead
  // of failing on an empty name.
  EXPECT_EQ(CharsetOfMediaType("text/plain;charset="), std::nullopt);
}

}  // namespace
}  // namespace tv::cups
