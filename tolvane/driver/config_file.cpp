/*
 * Finds the configuration file, splits it into lines and stores each KEY = value in the settings.
 * ReadStartupConfig calls ReadConfigFile, which picks the file and hands its descriptor to
 * ReadConfigLines; that function counts and cuts the lines and passes each one to ApplyConfigLine.
 * The setting table decides what a key means and which values it takes. A bad line produces a
 * message and reading goes on; only a failing read gives an error status, and the lines applied
 * before it stay in force.
 */
#include "tolvane/driver/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "common/platform/files.h"
#include "common/platform/program_exit.h"
#include "common/text_util.h"
#include "tolvane/core/setting_table.h"

namespace tv::tolvane {
namespace {

// Expects the value in capitals. Anything else counts as off, the empty value included, so
// "PAUSE=" switches the pause off.
bool FlagValue(std::string_view value) { return value == "ON" || value == "YES" || value == "1"; }

std::string LinePrefix(std::string_view file_name, int line_number) {
  return std::string(file_name) + ": line " + std::to_string(line_number);
}

}  // namespace

void ApplyConfigLine(std::string_view line, std::string_view file_name, int line_number,
                     PrintSettings& settings, const MessageSink& message) {
  // Trimming comes before the comment is cut off, so that "  ;x=1" becomes empty and is passed
  // over. Otherwise the leading blanks would remain and be reported as an unknown line.
  line = tv::TrimSpaces(line);
  if (size_t semicolon = line.find(';'); semicolon != std::string_view::npos) {
    line = line.substr(0, semicolon);
  }
  if (line.empty()) return;
  // Only the first "=" divides the line, so a value may contain more of them. It cannot contain a
  // ";", which has already ended the line.
  size_t equals = line.find('=');
  if (equals == std::string_view::npos || equals == 0) {
    message(LinePrefix(file_name, line_number) + " unknown");
    return;
  }
  const std::string key = tv::UpperCase(tv::TrimSpaces(line.substr(0, equals)));
  // Text settings such as file names take this spelling; the other types compare or parse the copy
  // in capitals.
  const std::string_view written = tv::TrimSpaces(line.substr(equals + 1));
  const std::string value = tv::UpperCase(written);
  const SettingDescriptor* setting = SettingOfKey(key);
  if (setting == nullptr) return;  // a key of no setting is ignored
  const SettingDescriptor& d = *setting;
  SetOutcome outcome = SetOutcome::kSet;
  switch (d.type) {
    case SettingType::kText:
      StoreText(d, settings, written);
      break;
    case SettingType::kFlag:
      StoreFlag(d, settings, FlagValue(value));
      break;
    case SettingType::kNumber:
      // Numbers that set this flag refuse text that does not parse, as with "STALLTIME=2s". For
      // the others it counts as 0, so "COPIES=two" stores 0.
      if (d.unreadable_refused && !tv::ParseInteger(value)) {
        outcome = SetOutcome::kRefused;
        break;
      }
      outcome = StoreNumber(d, settings, NumberValue(value));
      break;
    case SettingType::kDecimal:
      outcome = StoreDecimal(d, settings, tv::ParseDecimal(value));
      break;
    case SettingType::kChoice:
      outcome = StoreChoice(d, settings, value);
      break;
  }
  const std::string must =
      LinePrefix(file_name, line_number) + " " + key + " must be " + RangeText(d);
  // ShownValue reads the field after the attempt to store. After a refusal that is the old value,
  // after a replacement the fallback, so both messages name what is now in force.
  if (outcome == SetOutcome::kRefused) {
    message(must + ", kept " + ShownValue(d, settings));
  } else if (outcome == SetOutcome::kReplaced && d.tell_fallback) {
    message(must + ", " + ShownValue(d, settings) + " used");
  }
}

tv::Status ReadConfigLines(int fd, std::string_view file_name, PrintSettings& settings,
                           const MessageSink& message) {
  char block[4096];
  // The line and the flags live outside the read loop, because a line, or a CR and its LF, may be
  // split between two blocks.
  std::string line;
  size_t total = 0;       // bytes read so far
  bool skipping = false;  // past the first 255 bytes of a long line
  bool after_cr = false;  // a LF right after a CR ends no further line
  int line_number = 0;
  // Counts every line, blank ones and comments too, so the numbers in messages agree with those in
  // an editor.
  auto end_line = [&] {
    ++line_number;
    ApplyConfigLine(line, file_name, line_number, settings, message);
    line.clear();
    skipping = false;
  };
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tv::RunTimeError(platform::kDiskReadError, std::string(file_name));
    }
    if (n == 0) break;
    ssize_t i = 0;
    // Editors on some systems begin a UTF-8 file with a byte-order mark.
    if (total == 0 && n >= 3 && std::memcmp(block, "\xEF\xBB\xBF", 3) == 0) i = 3;
    if (total + static_cast<size_t>(n) > kConfigSizeLimit) {
      n = static_cast<ssize_t>(kConfigSizeLimit - total);
      total = kConfigSizeLimit;
    } else {
      total += static_cast<size_t>(n);
    }
    for (; i < n; ++i) {
      char c = block[i];
      if (c == 0x1A) {  // SUB: the end of a DOS text file
        // A last line without a line end still counts, here as at the end of the file.
        if (!line.empty() || skipping) end_line();
        return {};
      }
      if (c == '\n' && after_cr) {
        after_cr = false;
        continue;
      }
      after_cr = c == '\r';
      if (c == '\n' || c == '\r') {
        end_line();
      } else if (!skipping) {
        line.push_back(c);
        // The line is full at 255 bytes. The bytes up to its end are dropped, but the line is
        // applied and counted as one.
        if (line.size() == kConfigLineLimit) skipping = true;
      }
    }
    if (total == kConfigSizeLimit) {
      char more;
      // Tries one byte more to tell a file of exactly the limit, which needs no message, from a
      // longer one.
      if (read(fd, &more, 1) > 0) {
        if (!line.empty() || skipping) end_line();
        message(std::string(file_name) + ": only the first " + std::to_string(kConfigSizeLimit) +
                " bytes are read");
        return {};
      }
      break;
    }
  }
  if (!line.empty() || skipping) end_line();
  return {};
}

tv::Status ReadConfigFile(PrintSettings& settings, std::string_view program_path,
                          const MessageSink& message, std::string_view current_dir,
                          std::string* read_path) {
  // A FIFO or device of the name is not read (it could block or never
  // end); a directory of the name is no configuration file.
  auto open = [&message](const std::string& path, const std::string& shown) {
    tv::Expected<int> fd = platform::OpenRegularFile(path);
    if (fd) return *fd;
    struct stat st;
    if (fd.failure().kind == tv::ErrorKind::kNotRegularFile &&
        stat(platform::ResolveExistingPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      message(shown + ": " + platform::kNotRegularText + ", not read");
    }
    return -1;
  };
  std::string shown = kConfigFileName;
  std::string path = std::string(current_dir) + kConfigFileName;
  int fd = open(path, shown);
  if (fd < 0) {
    // The second place is shown with its whole path, so a message tells which of the two files it
    // means.
    shown = path = std::string(platform::DirectoryPart(program_path)) + kConfigFileName;
    fd = open(path, shown);
  }
  if (fd < 0) return {};
  if (read_path != nullptr) *read_path = path;
  tv::Status read = ReadConfigLines(fd, shown, settings, message);
  close(fd);
  return read;
}

StartupConfig ReadStartupConfig(std::string_view program_path, std::string_view current_dir) {
  StartupConfig config;
  config.status = ReadConfigFile(
      config.settings, program_path,
      [&config](std::string_view m) { config.messages.emplace_back(m); }, current_dir,
      &config.path);
  return config;
}

}  // namespace tv::tolvane
