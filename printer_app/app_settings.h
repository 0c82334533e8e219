// The per-printer settings of the printer application, as IPP attributes
// of the printer ("NAME-default", "NAME-supported") that the library's web
// page of printing defaults shows, Set-Printer-Attributes changes and the
// state file keeps; a job may give its own value of each ("NAME"). A text
// job hands them to the print server's job options (MapJobOptions) under
// the driver's job option names, so that it prints as the filter prints.
#pragma once

#include <pappl/pappl.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cups/job_options.h"

namespace tv::printer_app {

// One keyword of an attribute, the value of the job option it stands for,
// and what the web page calls it.
struct SettingKeyword {
  const char* ipp;
  const char* job_value;
  const char* label;
};

struct AppSetting {
  enum class Kind { kKeyword, kInteger, kBoolean, kFontFile };
  const char* attribute;   // without "-default"
  const char* job_option;  // the driver's job option; nullptr: the application's own
  Kind kind;
  std::vector<SettingKeyword> keywords;  // kKeyword
  int min = 0, max = 0;                  // kInteger
  const char* default_value;             // as IPP text ("8", "true", "queue")
  const char* label;                     // on the web page of printing defaults
};

const std::vector<AppSetting>& AppSettings();

// The attribute that chooses the raster compression ("delta-row",
// "run-length").
inline constexpr const char kRasterCompressionAttribute[] = "tolvane-raster-compression";

// Adds the settings to a new printer: their names to the driver data's
// vendor attributes, their "-supported" and "-default" values to `attrs`.
// `font_names` are the font files the font directory holds (the first is
// the default when the usual one is missing).
void AddSettingAttributes(pappl_pr_driver_data_t* data, ipp_t* attrs,
                          const std::vector<std::string>& font_names);

// The keyword a font file is offered by: its name in lower case; nothing
// for a name that is no keyword.
std::optional<std::string> FontKeyword(std::string_view file_name);

// The job option of a setting's IPP value ("bottom-center" gives
// "BottomCenter", "cclib.24" the file CCLIB.24 of `font_names`); the value
// as it is where the setting has no keywords.
std::string JobValueOf(const AppSetting& setting, std::string_view ipp_value,
                       const std::vector<std::string>& font_names);

// The job options of a job: each setting's value for the job (its own, else
// the printer's default).
std::vector<cups::JobOption> JobOptionsOf(pappl_job_t* job,
                                          const std::vector<std::string>& font_names);

}  // namespace tv::printer_app
