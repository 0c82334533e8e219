#include "cups/job_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "common/text_util.h"
#include "tolvane/core/setting_table.h"
#include "tolvane/printer/printer_setup.h"

namespace tv::cups {
namespace {

using tolvane::PrintSettings;

// An option name or keyword value as compared: spaces cut, upper case.
std::string Key(std::string_view s) { return UpperCase(TrimSpaces(s)); }

std::optional<long> WholeNumber(std::string_view s) {
  s = TrimSpaces(s);
  long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::optional<double> RealNumber(std::string_view s) {
  const auto v = ParseDecimal(TrimSpaces(s));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

Error Refused(std::string_view name, std::string_view value, std::string_view why) {
  return Error{std::string(name) + "=" + std::string(value) + ": " + std::string(why)};
}

// The driver's encoding name (SetEncodingByName) of a charset name: the
// IANA names and aliases of the charsets it reads, and AUTO (UTF-8 when the
// file is UTF-8, else GB2312/HZ).
std::optional<std::string_view> EncodingOfCharset(std::string_view name) {
  static const std::map<std::string, std::string_view, std::less<>> kCharsets = {
      {"AUTO", "AUTO"},
      {"UTF-8", "UTF8"},
      {"UTF8", "UTF8"},
      {"CSUTF8", "UTF8"},
      {"GB2312", "GB"},
      {"EUC-CN", "GB"},
      {"X-EUC-CN", "GB"},
      {"CSGB2312", "GB"},
      {"GB_2312-80", "GB"},
      {"HZ-GB-2312", "GB"},
      {"HZ", "GB"},
      {"US-ASCII", "GB"},
      {"ASCII", "GB"},
      {"BIG5", "BIG5"},
      {"CSBIG5", "BIG5"},
      {"X-BIG5", "BIG5"},
      {"CN-BIG5", "BIG5"},
      {"GB18030", "GB18030"},
      {"CSGB18030", "GB18030"},
      {"GBK", "GB18030"},
      {"CP936", "GB18030"},
      {"MS936", "GB18030"},
      {"WINDOWS-936", "GB18030"},
      {"UTF-16", "UTF16"},
      {"CSUTF16", "UTF16"},
      {"UTF-16LE", "UTF16LE"},
      {"CSUTF16LE", "UTF16LE"},
      {"UTF-16BE", "UTF16BE"},
      {"CSUTF16BE", "UTF16BE"},
      {"SHIFT_JIS", "SJIS"},
      {"SHIFT-JIS", "SJIS"},
      {"SJIS", "SJIS"},
      {"CSSHIFTJIS", "SJIS"},
      {"MS_KANJI", "SJIS"},
      {"WINDOWS-31J", "SJIS"},
      {"CSWINDOWS31J", "SJIS"},
      {"CP932", "SJIS"},
      {"MS932", "SJIS"},
      {"EUC-JP", "EUCJP"},
      {"EUCJP", "EUCJP"},
      {"CSEUCPKDFMTJAPANESE", "EUCJP"},
      {"EUC-KR", "EUCKR"},
      {"EUCKR", "EUCKR"},
      {"CSEUCKR", "EUCKR"},
      {"KS_C_5601-1987", "EUCKR"},
      {"CP949", "EUCKR"},
      {"UHC", "EUCKR"},
      {"WINDOWS-949", "EUCKR"},
  };
  const auto it = kCharsets.find(Key(name));
  if (it == kCharsets.end()) return std::nullopt;
  return it->second;
}

// One range of pages "N", "N-M", "N-" or "-M" (pages from 1).
struct PageRange {
  uint32_t from = 1;
  uint32_t to = tolvane::kNoLastPage;
};

std::optional<PageRange> ParseRange(std::string_view s) {
  s = TrimSpaces(s);
  const size_t dash = s.find('-');
  PageRange r;
  auto page = [](std::string_view t) -> std::optional<uint32_t> {
    const auto v = WholeNumber(t);
    if (!v || *v < 1 || *v >= static_cast<long>(tolvane::kNoLastPage)) return std::nullopt;
    return static_cast<uint32_t>(*v);
  };
  if (dash == std::string_view::npos) {
    const auto v = page(s);
    if (!v) return std::nullopt;
    r.from = r.to = *v;
    return r;
  }
  const std::string_view a = TrimSpaces(s.substr(0, dash)), b = TrimSpaces(s.substr(dash + 1));
  if (a.empty() && b.empty()) return std::nullopt;
  if (!a.empty()) {
    const auto v = page(a);
    if (!v) return std::nullopt;
    r.from = *v;
  }
  if (!b.empty()) {
    const auto v = page(b);
    if (!v) return std::nullopt;
    r.to = *v;
  }
  if (r.from > r.to) return std::nullopt;
  return r;
}

// The page ranges as one range: ranges that touch or overlap are joined;
// the driver selects a single run of pages.
Expected<PageRange> ParsePageRanges(std::string_view value) {
  std::vector<PageRange> ranges;
  std::string_view rest = value;
  for (;;) {
    const size_t comma = rest.find(',');
    const auto r = ParseRange(rest.substr(0, comma));
    if (!r) return Refused("page-ranges", value, "not a list of page ranges such as 1-3,5");
    ranges.push_back(*r);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  std::sort(ranges.begin(), ranges.end(),
            [](const PageRange& a, const PageRange& b) { return a.from < b.from; });
  PageRange joined = ranges.front();
  for (size_t i = 1; i < ranges.size(); ++i) {
    if (joined.to != tolvane::kNoLastPage && ranges[i].from > joined.to + 1) {
      return Refused("page-ranges", value,
                     "this printer driver prints one run of pages; send the ranges as separate "
                     "jobs");
    }
    joined.to = std::max(joined.to, ranges[i].to);
  }
  return joined;
}

bool TrueValue(std::string_view v) {
  const std::string s = Key(v);
  return s == "TRUE" || s == "YES" || s == "ON" || s == "1";
}

// A driver setting's own job option, by the setting's row: a value
// outside its range or choices is refused, not capped.
Status SetFromJobOption(const tolvane::SettingDescriptor& d, std::string_view v, PrintSettings& s) {
  using tolvane::SettingType;
  auto refused = [&](std::string why) { return Refused(d.job_option, v, why); };
  switch (d.type) {
    case SettingType::kFlag:
      tolvane::StoreFlag(d, s, TrueValue(v));
      break;
    case SettingType::kText:
      tolvane::StoreText(d, s, TrimSpaces(v));
      break;
    case SettingType::kChoice:
      if (!tolvane::ChoiceNamed(d, Key(v))) return refused(tolvane::JobRangeText(d));
      tolvane::StoreChoice(d, s, Key(v));
      break;
    case SettingType::kNumber: {
      const auto n = WholeNumber(v);
      if (!n || !tolvane::InRange(d, static_cast<double>(*n))) {
        return refused(std::string(d.job_what) + ", " + tolvane::JobRangeText(d));
      }
      tolvane::StoreNumber(d, s, *n);
      break;
    }
    case SettingType::kDecimal: {
      const auto n = RealNumber(v);
      if (!n || !tolvane::InRange(d, *n)) {
        return refused(std::string(d.job_what) + ", " + tolvane::RangeText(d));
      }
      tolvane::StoreDecimal(d, s, *n);
      break;
    }
  }
  return {};
}

// The left margin is set in columns of the printer's default pitch, 10 to
// the inch (30 dots), counted from its logical page, which starts a quarter
// inch in from the paper's edge; the line width counts bytes of the 12-cpi
// ASCII font (25 dots).
constexpr double kDotsPerPoint = 300.0 / 72.0;
constexpr double kLogicalPageLeftDots = 75;
constexpr double kMarginColumnDots = 30;
constexpr double kByteDots = 25;
constexpr int kAsciiCpi = 12;

}  // namespace

std::optional<std::string> CharsetOfMediaType(std::string_view media_type) {
  constexpr size_t npos = std::string_view::npos;
  for (size_t start = media_type.find(';'); start != npos;) {
    const size_t end = media_type.find(';', start + 1);
    const std::string_view param =
        TrimSpaces(media_type.substr(start + 1, end == npos ? npos : end - start - 1));
    const size_t eq = param.find('=');
    if (eq != npos && Key(param.substr(0, eq)) == "CHARSET") {
      std::string_view v = TrimSpaces(param.substr(eq + 1));
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      if (!v.empty()) return std::string(v);
    }
    start = end;
  }
  return std::nullopt;
}

namespace {

// The job's options by name (upper-cased), the last value of each winning.
class OptionValues {
 public:
  explicit OptionValues(const std::vector<JobOption>& options) {
    for (const JobOption& o : options) last_[Key(o.name)] = o.value;
  }
  // The value of the option of this upper-case name; null when not given.
  const std::string* operator()(std::string_view name) const {
    const auto it = last_.find(name);
    return it == last_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, std::string, std::less<>> last_;
};

Status MapCopies(const JobRequest& job, const OptionValues& value, FilterJob& out) {
  const auto copies = WholeNumber(job.copies);
  if (!copies || *copies < 1 || *copies > 255) {
    return Refused("copies", job.copies, "the printer makes 1 to 255 copies of a page");
  }
  out.settings.COPIES = static_cast<uint8_t>(*copies);
  if (const std::string* v = value("COLLATE"); v && *copies > 1 && TrueValue(*v)) {
    out.warnings.push_back("collate=" + *v +
                           ": the printer makes the copies of each page "
                           "together; they are not collated");
  }
  return {};
}

// The charset: the document's own, else the job's option, else the queue's.
Status MapCharset(const JobRequest& job, const OptionValues& value, PrintSettings& s) {
  std::string charset = "AUTO";
  if (const std::string* v = value("TOLVANECHARSET")) charset = *v;
  if (const std::string* v = value("DOCUMENT-CHARSET")) charset = *v;
  if (job.document_charset) charset = *job.document_charset;
  const auto encoding = EncodingOfCharset(charset);
  if (!encoding || !tolvane::SetEncodingByName(s, *encoding)) {
    return Refused("charset", charset,
                   "not a charset this printer driver reads (UTF-8, GB2312, HZ-GB-2312, Big5, "
                   "GB18030)");
  }
  return {};
}

Status MapPageRanges(const OptionValues& value, PrintSettings& s) {
  if (const std::string* v = value("PAGE-RANGES")) {
    auto range = ParsePageRanges(*v);
    if (!range) return Error{range.error()};
    s.PrintFrom = range->from;
    s.PrintTo = range->to;
  }
  return {};
}

// Margins and line spacing; the text keeps its right and bottom ends.
Status MapPageGeometry(const OptionValues& value, const PrintSettings& defaults, PrintSettings& s) {
  bool page_height_changed = false;
  if (const std::string* v = value("PAGE-LEFT")) {
    const auto points = RealNumber(*v);
    if (!points || *points < 0 || *points > 612)
      return Refused("page-left", *v, "not a margin in points");
    const long columns = std::lround(
        std::max(0.0, (*points * kDotsPerPoint - kLogicalPageLeftDots) / kMarginColumnDots));
    const double moved_dots =
        static_cast<double>(columns - long{defaults.LEFTMARGIN}) * kMarginColumnDots;
    const long width = long{defaults.LINEWIDTH} - std::lround(std::ceil(moved_dots / kByteDots));
    if (columns > 255 || width < 1) return Refused("page-left", *v, "leaves no room for text");
    s.LEFTMARGIN = static_cast<uint8_t>(columns);
    s.LINEWIDTH = static_cast<uint8_t>(std::min(width, 254L));
  }
  if (const std::string* v = value("PAGE-TOP")) {
    const auto points = RealNumber(*v);
    if (!points || *points < 0 || *points > 1008)
      return Refused("page-top", *v, "not a margin in points");
    s.TOPMARGIN = static_cast<uint16_t>(std::lround(*points * kDotsPerPoint));
    page_height_changed = true;
  }
  if (const std::string* v = value("LPI")) {
    const auto lpi = RealNumber(*v);
    if (!lpi || *lpi <= 0 || *lpi > 48)
      return Refused("lpi", *v, "lines per inch must be above 0 and at most 48");
    s.LINESPACING = *lpi;
    page_height_changed = true;
  }
  if (page_height_changed) {
    const double inches =
        defaults.PAGESIZE / defaults.LINESPACING +
        (static_cast<double>(defaults.TOPMARGIN) - static_cast<double>(s.TOPMARGIN)) / 300.0;
    const double lines = std::floor(inches * s.LINESPACING + 1e-9);
    if (lines < 1) return Error{"page-top and lpi leave no room for a line of text"};
    s.PAGESIZE = static_cast<uint8_t>(std::min(lines, 255.0));
  }
  return {};
}

// Options that the driver cannot honour as asked: printed as it prints,
// with a word.
void WarnOfUnhonoured(const OptionValues& value, std::vector<std::string>& warnings) {
  if (const std::string* v = value("CPI")) {
    const auto cpi = RealNumber(*v);
    if (!cpi || *cpi != kAsciiCpi) {
      warnings.push_back("cpi=" + *v +
                         ": the printer's ASCII font has 12 characters per "
                         "inch (Chinese characters take two); printing at 12");
    }
  }
  if (const std::string* v = value("NUMBER-UP"); v && Key(*v) != "1" && Key(*v) != "2") {
    warnings.push_back("number-up=" + *v + ": printed one page to a sheet");
  }
}

// The page across the long side: orientation-requested 4 (landscape) or 5
// (reverse landscape, printed as landscape), else the landscape option
// (CUPS's short form of 4) unless it says false; 3 and 6 are portrait.
// Nothing when the job names no orientation.
std::optional<bool> LandscapeRequested(const OptionValues& value) {
  if (const std::string* o = value("ORIENTATION-REQUESTED")) {
    const std::string v = Key(*o);
    if (v == "4" || v == "5") return true;
    if (v == "3" || v == "6") return false;
  }
  const std::string* landscape = value("LANDSCAPE");
  if (landscape == nullptr) return std::nullopt;
  const std::string v = Key(*landscape);
  return !(v == "FALSE" || v == "NO" || v == "OFF" || v == "0");
}

// The page's orientation: the job's own, else TolvaneOrientation (the
// queue's choice in the PPD, or the job's).
Expected<bool> Landscape(const OptionValues& value) {
  if (const std::optional<bool> asked = LandscapeRequested(value)) return *asked;
  const std::string* v = value("TOLVANEORIENTATION");
  if (v == nullptr || Key(*v) == "PORTRAIT") return false;
  if (Key(*v) == "LANDSCAPE") return true;
  return Refused("TolvaneOrientation", *v, "Portrait or Landscape");
}

// Pages a sheet: number-up=2, else TolvaneNup (the queue's choice, or the
// job's); number-up=1, which a job may carry without asking for it, leaves
// the queue's choice in place.
Expected<uint8_t> PagesASheet(const OptionValues& value) {
  if (const std::string* v = value("NUMBER-UP"); v && Key(*v) == "2") return uint8_t{2};
  const std::string* v = value("TOLVANENUP");
  if (v == nullptr || Key(*v) == "1") return uint8_t{1};
  if (Key(*v) == "2") return uint8_t{2};
  return Refused("TolvaneNup", *v, "1 or 2");
}

// The paper: the job's media, else the PageSize of the job or of the
// queue's PPD, by the PPD's name or the media's self-describing name
// (iso_a4_210x297mm). Another size prints on the paper the printer has,
// with a word.
std::optional<tolvane::PaperSize> PaperRequested(const OptionValues& value,
                                                 std::vector<std::string>& warnings) {
  static constexpr std::pair<tolvane::PaperSize, std::string_view> kMediaNames[] = {
      {tolvane::PaperSize::kA4, "ISO_A4_210X297MM"},
      {tolvane::PaperSize::kLetter, "NA_LETTER_8.5X11IN"},
      {tolvane::PaperSize::kLegal, "NA_LEGAL_8.5X14IN"},
      {tolvane::PaperSize::kExecutive, "NA_EXECUTIVE_7.25X10.5IN"},
      {tolvane::PaperSize::kA5, "ISO_A5_148X210MM"},
      {tolvane::PaperSize::kB5, "ISO_B5_176X250MM"},
      {tolvane::PaperSize::kB5, "ISOB5"},  // the PPD's name of the ISO size
  };
  const char* option = "media";
  const std::string* v = value("MEDIA");
  if (v == nullptr) {
    option = "PageSize";
    v = value("PAGESIZE");
  }
  if (v == nullptr) return std::nullopt;
  // A media value may list more than the size ("A4,tray1").
  const std::string name = Key(TrimSpaces(std::string_view(*v).substr(0, v->find(','))));
  for (const tolvane::PaperSheet& p : tolvane::kPaperSheets) {
    if (name == p.name) return p.size;
  }
  for (const auto& [size, media] : kMediaNames) {
    if (name == media) return size;
  }
  warnings.push_back(std::string(option) + "=" + *v +
                     ": not a paper size of this driver (A4, Letter, Legal, Executive, A5, "
                     "B5); printed on the paper the printer has");
  return std::nullopt;
}

// The driver's own options (the Tolvane* keywords of the PPD): those of one
// setting by its row of the settings table, then the font file, the ASCII
// font and the page numbers' place.
Status MapDriverOptions(const OptionValues& value, FilterJob& out) {
  PrintSettings& s = out.settings;
  for (const tolvane::SettingDescriptor& d : tolvane::SettingTable()) {
    if (d.job_option.empty()) continue;
    if (const std::string* v = value(Key(d.job_option))) {
      if (Status set = SetFromJobOption(d, *v, s); !set) return set;
    }
  }
  if (const std::string* v = value("TOLVANEFONT")) {
    const std::string_view name = TrimSpaces(*v);
    if (name.empty() || name.size() > tolvane::kNameLimit || name.front() == '.' ||
        name.find('/') != std::string_view::npos) {
      return Refused("TolvaneFont", *v, "not the name of a font file in the font directory");
    }
    out.font_name = std::string(name);
  }
  if (const std::string* v = value("TOLVANEASCIIFONT")) {
    const std::string f = Key(*v);
    if (f == "COURIER")
      tolvane::SetAsciiTypeface(s, '3');
    else if (f == "LETTERGOTHIC")
      tolvane::SetAsciiTypeface(s, '6');
    else
      return Refused("TolvaneAsciiFont", *v, "Courier or LetterGothic");
  }
  if (const std::string* v = value("TOLVANEPAGENUMBERS")) {
    static const std::map<std::string, int, std::less<>> kPositions = {
        {"NONE", 0},    {"BOTTOMLEFT", 1}, {"BOTTOMCENTER", 2}, {"BOTTOMRIGHT", 3},
        {"TOPLEFT", 4}, {"TOPCENTER", 5},  {"TOPRIGHT", 6}};
    const auto it = kPositions.find(Key(*v));
    if (it == kPositions.end())
      return Refused("TolvanePageNumbers", *v,
                     "None, BottomLeft, BottomCenter, BottomRight, TopLeft, TopCenter or TopRight");
    s.PAGENUM = it->second != 0;
    if (it->second != 0) s.PAGEPOS = static_cast<uint8_t>(it->second);
  }
  return {};
}

}  // namespace

Expected<FilterJob> MapJobOptions(const JobRequest& job, const PrintSettings& defaults) {
  const OptionValues value(job.options);
  // The orientation first: the margins, the line width and the lines per
  // page are then those of the landscape page.
  PrintSettings base = defaults;
  std::vector<std::string> paper_warnings;
  if (const auto paper = PaperRequested(value, paper_warnings)) {
    tolvane::FitLinesToPaper(base, *paper);
  }
  const Expected<bool> landscape = Landscape(value);
  if (!landscape) return Error{landscape.error()};
  if (*landscape) tolvane::FitLinesToOrientation(base, tolvane::Orientation::kLandscape);
  // Two pages a sheet: each page as it is, at half size.
  const Expected<uint8_t> nup = PagesASheet(value);
  if (!nup) return Error{nup.error()};
  base.NUP = *nup;
  FilterJob out{base, kDefaultFontName, paper_warnings};
  Status mapped = MapCopies(job, value, out);
  if (mapped) mapped = MapCharset(job, value, out.settings);
  if (mapped) mapped = MapPageRanges(value, out.settings);
  if (mapped) mapped = MapPageGeometry(value, base, out.settings);
  if (mapped) WarnOfUnhonoured(value, out.warnings);
  if (mapped) mapped = MapDriverOptions(value, out);
  if (!mapped) return Error{mapped.error()};
  // The print system's header of text jobs (prettyprint): HEADER, whatever
  // the queue's TolvaneHeader.
  if (const std::string* v = value("PRETTYPRINT"); v && (v->empty() || TrueValue(*v))) {
    out.settings.HEADER = true;
  }
  return out;
}

}  // namespace tv::cups
