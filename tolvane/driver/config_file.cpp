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
#include "tolvane/driver/setting_rules.h"

namespace tolvane {
namespace {

uint8_t Low8(int32_t v) { return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFF); }

bool FlagValue(std::string_view value) { return value == "ON" || value == "YES" || value == "1"; }

std::string LinePrefix(std::string_view file_name, int line_number) {
  return std::string(file_name) + ": line " + std::to_string(line_number);
}

}  // namespace

void ApplyConfigLine(std::string_view line, std::string_view file_name, int line_number,
                     PrintSettings& settings, const MessageSink& message) {
  line = tv::TrimSpaces(line);
  if (size_t semicolon = line.find(';'); semicolon != std::string_view::npos) {
    line = line.substr(0, semicolon);
  }
  if (line.empty()) return;
  size_t equals = line.find('=');
  if (equals == std::string_view::npos || equals == 0) {
    message(LinePrefix(file_name, line_number) + " unknown");
    return;
  }
  const std::string key = tv::UpperCase(tv::TrimSpaces(line.substr(0, equals)));
  const std::string_view written = tv::TrimSpaces(line.substr(equals + 1));
  const std::string value = tv::UpperCase(written);
  PrintSettings& s = settings;

  if (key == "OUTPUT") {
    s.OutputName = std::string(written);
  } else if (key == "GLIMRA") {
    s.FontFileName = std::string(written);
  } else if (key == "HZHEADER") {
    s.HZHEADER = NumberValue(value);
  } else if (key == "HZSIZE") {
    std::optional<int32_t> v = tv::ParseInteger(value);
    uint8_t size = v ? Low8(*v) : 0;
    s.HZSIZE = (size == 24 || size == 48) ? size : 24;
  } else if (key == "HZSKIP") {
    s.HZSKIP = FlagValue(value);
  } else if (key == "HPSOFT") {
    if (SetHpSoft(s, NumberValue(value)) == SetOutcome::kRefused) {
      message(LinePrefix(file_name, line_number) + " HPSOFT must be 1..87, kept " +
              std::to_string(s.HPSOFT));
    }
  } else if (key == "COPIES") {
    SetCopies(s, NumberValue(value));
  } else if (key == "LEFTMARGIN") {
    SetLeftMargin(s, NumberValue(value));
  } else if (key == "TOPMARGIN") {
    SetTopMargin(s, NumberValue(value));
  } else if (key == "LINEWIDTH") {
    if (SetLineWidth(s, NumberValue(value)) == SetOutcome::kRefused) {
      message(LinePrefix(file_name, line_number) + " LINEWIDTH must be 1..254, kept " +
              std::to_string(s.LINEWIDTH));
    }
  } else if (key == "PAGESIZE") {
    if (SetPageSize(s, NumberValue(value)) == SetOutcome::kRefused) {
      message(LinePrefix(file_name, line_number) + " PAGESIZE must be 1..255, kept " +
              std::to_string(s.PAGESIZE));
    }
  } else if (key == "PAGEPOS") {
    uint8_t pos = Low8(NumberValue(value));
    s.PAGEPOS = (pos >= 1 && pos <= 6) ? pos : 2;
  } else if (key == "PAGENUM") {
    s.PAGENUM = FlagValue(value);
  } else if (key == "PAUSE") {
    s.PAUSE = FlagValue(value);
  } else if (key == "FILENAME") {
    s.FILENAME = FlagValue(value);
  } else if (key == "BIG5") {
    s.BIG5 = FlagValue(value);
  } else if (key == "ENCODING") {
    if (!SetEncodingByName(s, value)) {
      message(LinePrefix(file_name, line_number) + " ENCODING must be " + kEncodingNames +
              ", kept");
    }
  } else if (key == "LINESPACING") {
    if (SetLineSpacing(s, tv::ParseDecimal(value)) == SetOutcome::kReplaced) {
      message(LinePrefix(file_name, line_number) + " LINESPACING must be above 0, 4.8 used");
    }
  } else if (key == "BEEP") {
    s.BEEP = FlagValue(value);
  } else if (key == "EVICTION") {
    // FARTHEST, or the queue order for any other value.
    s.EVICTION = value == "FARTHEST" ? Eviction::kFarthest : Eviction::kQueue;
  } else if (key == "COMPRESS") {
    s.COMPRESS = FlagValue(value);
  } else if (key == "STALLTIME") {
    // Seconds; a value that does not parse or is negative counts as 0 (no
    // limit), more than a day is a day.
    const int32_t seconds = NumberValue(value);
    s.STALLTIME = seconds <= 0 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(seconds), 86400);
  }
}

tv::Status ReadConfigLines(int fd, std::string_view file_name, PrintSettings& settings,
                           const MessageSink& message) {
  char block[4096];
  std::string line;
  size_t total = 0;       // bytes read so far
  bool skipping = false;  // past the first 255 bytes of a long line
  bool after_cr = false;  // a LF right after a CR ends no further line
  int line_number = 0;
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
      return tv::Error{std::string(file_name), platform::kDiskReadError};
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
        if (line.size() == kConfigLineLimit) skipping = true;
      }
    }
    if (total == kConfigSizeLimit) {
      char more;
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
    if (fd.error() == platform::kNotRegularText &&
        stat(platform::ResolveExistingPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      message(shown + ": " + platform::kNotRegularText + ", not read");
    }
    return -1;
  };
  std::string shown = kConfigFileName;
  std::string path = std::string(current_dir) + kConfigFileName;
  int fd = open(path, shown);
  if (fd < 0) {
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

}  // namespace tolvane
