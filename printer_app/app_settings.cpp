/*
 * Holds one table of printer settings and uses it in two directions: into IPP attributes when a
 * printer is set up, and back into job options when a job prints. AddSettingAttributes writes a
 * row's name, supported values and default; JobOptionsOf later asks for the job's value of each
 * row and has JobValueOf turn it into the driver's spelling. Font files are not in the table, so
 * both directions take the list of file names and agree through FontKeyword, the one rule for how
 * a file name becomes a keyword.
 */
#include "printer_app/app_settings.h"

#include <algorithm>

#include "printer_app/vendor_options.h"

namespace tv::printer_app {

// Built at the first call and shared by reference afterwards. The order of the rows is also the
// order of the vendor names and of the job options.
const std::vector<AppSetting>& AppSettings() {
  using K = AppSetting::Kind;
  // The two numbers of a row count only for kInteger. The default is text for every kind: it must
  // parse as a number for kInteger, be exactly "true" to switch a kBoolean on, and be one of the
  // row's own keywords for kKeyword.
  static const std::vector<AppSetting> kSettings = {
      {"tolvane-font-file", "TolvaneFont", K::kFontFile, {}, 0, 0, "cclib.24", "Font file"},
      {"tolvane-soft-fonts",
       "TolvaneSoftFonts",
       K::kInteger,
       {},
       1,
       87,
       "8",
       "Soft fonts the printer holds (1-87)"},
      {"tolvane-charset",
       "TolvaneCharset",
       K::kKeyword,
       {{"auto", "Auto", "Told from the text"},
        {"utf-8", "UTF-8", "UTF-8"},
        {"gb2312", "GB2312", "GB2312 or HZ"},
        {"gb18030", "GB18030", "GB18030"},
        {"big5", "Big5", "BIG5"}},
       0,
       0,
       "auto",
       "Text encoding"},
      {"tolvane-eviction",
       "TolvaneEviction",
       K::kKeyword,
       {{"queue", "Queue", "The one loaded first"},
        {"farthest", "Farthest", "The one needed again last (LaserJet III and later)"}},
       0,
       0,
       "queue",
       "Glyph replaced when the printer is full"},
      {"tolvane-glyph-compression",
       "TolvaneCompress",
       K::kBoolean,
       {},
       0,
       0,
       "false",
       "Compressed glyphs (LaserJet III and later)"},
      // The glyphs of a 96-dot font file at 600 dpi, or halved to 300.
      {"tolvane-resolution",
       "TolvaneResolution",
       K::kKeyword,
       {{"600dpi", "600", "600 dpi"}, {"300dpi", "300", "300 dpi"}},
       0,
       0,
       "600dpi",
       "Resolution of 96-dot glyphs"},
      {"tolvane-ascii-font",
       "TolvaneAsciiFont",
       K::kKeyword,
       {{"courier", "Courier", "Courier"}, {"letter-gothic", "LetterGothic", "Letter Gothic"}},
       0,
       0,
       "courier",
       "Typeface of Latin text"},
      {"tolvane-page-numbers",
       "TolvanePageNumbers",
       K::kKeyword,
       {{"none", "None", "None"},
        {"bottom-left", "BottomLeft", "Bottom left"},
        {"bottom-center", "BottomCenter", "Bottom centre"},
        {"bottom-right", "BottomRight", "Bottom right"},
        {"top-left", "TopLeft", "Top left"},
        {"top-center", "TopCenter", "Top centre"},
        {"top-right", "TopRight", "Top right"}},
       0,
       0,
       "bottom-center",
       "Page numbers"},
      {"tolvane-title",
       "TolvaneTitle",
       K::kBoolean,
       {},
       0,
       0,
       "false",
       "Job title beside the page number"},
      {"tolvane-header",
       "TolvaneHeader",
       K::kBoolean,
       {},
       0,
       0,
       "false",
       "Name, date and page number above the text"},
      {"tolvane-line-break",
       "TolvaneLineBreak",
       K::kKeyword,
       {{"off", "Off", "Wherever the line is full"},
        {"rules", "Rules", "By the rules of Chinese text"}},
       0,
       0,
       "off",
       "Line breaking"},
      // Two text pages a sheet, each at half size.
      {"number-up", "number-up", K::kInteger, {}, 1, 2, "1", "Text pages per sheet"},
      {kRasterCompressionAttribute,
       nullptr,
       K::kKeyword,
       {{"delta-row", "3", "Delta rows (LaserJet III and later)"},
        {"run-length", "2", "Run lengths (LaserJet IIP and later)"}},
       0,
       0,
       "delta-row",
       "Compression of pictures"},
  };
  return kSettings;
}

void AddSettingAttributes(pappl_pr_driver_data_t* data, ipp_t* attrs,
                          const std::vector<std::string>& font_names) {
  for (const AppSetting& s : AppSettings()) {
    // The vendor array has a fixed size. Stopping before the name is stored also leaves out the
    // setting's two attributes, so names and attributes stay in step.
    if (data->num_vendor >= PAPPL_MAX_VENDOR) break;
    // Only the pointer is stored; it stays valid because the attribute names are literals.
    data->vendor[data->num_vendor++] = s.attribute;
    const std::string supported = std::string(s.attribute) + "-supported";
    const std::string default_name = std::string(s.attribute) + "-default";
    switch (s.kind) {
      case AppSetting::Kind::kKeyword: {
        std::vector<const char*> names;
        for (const SettingKeyword& k : s.keywords) names.push_back(k.ipp);
        ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, supported.c_str(),
                      static_cast<int>(names.size()), nullptr, names.data());
        ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, default_name.c_str(), nullptr,
                     s.default_value);
        break;
      }
      case AppSetting::Kind::kInteger:
        ippAddRange(attrs, IPP_TAG_PRINTER, supported.c_str(), s.min, s.max);
        // The default is kept as text, so "8" becomes the integer 8 here; text that is no number
        // would make std::stoi throw.
        ippAddInteger(attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, default_name.c_str(),
                      std::stoi(s.default_value));
        break;
      case AppSetting::Kind::kBoolean:
        ippAddBoolean(attrs, IPP_TAG_PRINTER, supported.c_str(), 1);
        ippAddBoolean(attrs, IPP_TAG_PRINTER, default_name.c_str(),
                      std::string_view(s.default_value) == "true");
        break;
      case AppSetting::Kind::kFontFile: {
        // Keywords are lower case: a file is offered by its name in lower
        // case, and found again by it.
        std::vector<std::string> keywords;
        // A file whose name makes no keyword is passed over, so it cannot be chosen through the
        // attribute.
        for (const std::string& n : font_names) {
          if (const std::optional<std::string> k = FontKeyword(n)) keywords.push_back(*k);
        }
        // With no usable file the usual name is offered all the same, which also guarantees that
        // names.front() below exists.
        if (keywords.empty()) keywords.push_back(s.default_value);
        const bool has_default =
            std::find(keywords.begin(), keywords.end(), s.default_value) != keywords.end();
        std::vector<const char*> names;
        // These pointers lead into the strings of `keywords`, so that vector must be complete
        // before this loop and stay unchanged until the attributes are added.
        for (const std::string& k : keywords) names.push_back(k.c_str());
        ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, supported.c_str(),
                      static_cast<int>(names.size()), nullptr, names.data());
        // With only SONG.24 and KAI.24 in the directory, "cclib.24" is not among the keywords and
        // the default becomes "song.24", the first one.
        ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, default_name.c_str(), nullptr,
                     has_default ? s.default_value : names.front());
        break;
      }
    }
  }
}

std::optional<std::string> FontKeyword(std::string_view file_name) {
  std::string keyword;
  for (const char c : file_name) {
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    // Lowering is done by hand for ASCII alone, so the result does not depend on the locale. One
    // space or non-ASCII byte refuses the whole name, as dropping it could give two files the same
    // keyword.
    const bool allowed = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') ||
                         lower == '.' || lower == '-' || lower == '_';
    if (!allowed) return std::nullopt;
    keyword += lower;
  }
  // A keyword starts with a letter: "CCLIB.24" gives "cclib.24", while "24.FNT" and an empty name
  // give nothing.
  if (keyword.empty() || keyword.front() < 'a' || keyword.front() > 'z') return std::nullopt;
  return keyword;
}

std::string JobValueOf(const AppSetting& setting, std::string_view ipp_value,
                       const std::vector<std::string>& font_names) {
  if (setting.kind == AppSetting::Kind::kFontFile) {
    for (const std::string& n : font_names) {
      // A name without a keyword is an empty optional here and equals no value. Where two names
      // differ only in case, the first in the list is taken.
      if (FontKeyword(n) == ipp_value) return n;
    }
    return std::string(ipp_value);  // no such file: the job says so
  }
  for (const SettingKeyword& k : setting.keywords) {
    if (ipp_value == k.ipp) return k.job_value;
  }
  // Reached by integers and booleans, whose keyword list is empty, and by a keyword that the table
  // does not know.
  return std::string(ipp_value);
}

std::vector<cups::JobOption> JobOptionsOf(pappl_job_t* job,
                                          const std::vector<std::string>& font_names) {
  std::vector<cups::JobOption> options;
  for (const AppSetting& s : AppSettings()) {
    // The raster compression has no job option; the raster callbacks of the driver read that
    // attribute themselves.
    if (s.job_option == nullptr) continue;
    // A setting without a value is left out of the options rather than passed on as empty text.
    if (const std::optional<std::string> v = VendorValue(job, s.attribute)) {
      options.push_back({s.job_option, JobValueOf(s, *v, font_names)});
    }
  }
  return options;
}

}  // namespace tv::printer_app
