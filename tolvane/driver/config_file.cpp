#include "tolvane/driver/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "common/platform/files.h"
#include "common/platform/program_exit.h"
#include "common/text_util.h"

namespace tolvane {
namespace {

// An integer value: what does not parse counts as 0.
int32_t IntegerValue(std::string_view value) { return tv::ParseInteger(value).value_or(0); }

uint8_t Low8(int32_t v) { return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFF); }
uint16_t Low16(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF); }

bool FlagValue(std::string_view value) { return value == "ON" || value == "YES" || value == "1"; }

std::string LinePrefix(std::string_view file_name, int line_number) {
  return std::string(file_name) + ": line " + std::to_string(line_number);
}

// Opens a file for reading only; a directory does not count as a file.
int OpenForReading(const std::string& name) {
  std::string path = platform::ResolveExistingPath(name);
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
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
  const std::string value = tv::UpperCase(tv::TrimSpaces(line.substr(equals + 1)));
  PrintSettings& s = settings;

  if (key == "OUTPUT") {
    s.OutputName = tv::CutTo(value, kNameLimit);
  } else if (key == "GLIMRA") {
    s.FontFileName = tv::CutTo(value, kNameLimit);
  } else if (key == "HZHEADER") {
    s.HZHEADER = IntegerValue(value);
  } else if (key == "HZSIZE") {
    std::optional<int32_t> v = tv::ParseInteger(value);
    uint8_t size = v ? Low8(*v) : 0;
    s.HZSIZE = (size == 24 || size == 48) ? size : 24;
  } else if (key == "HZSKIP") {
    s.HZSKIP = FlagValue(value);
  } else if (key == "HPSOFT") {
    uint8_t fonts = Low8(IntegerValue(value));
    if (fonts == 0) {
      // No soft font at all leaves no slot for a single Chinese character.
      message(LinePrefix(file_name, line_number) + " HPSOFT must be 1..87, kept " +
              std::to_string(s.HPSOFT));
    } else {
      s.HPSOFT = fonts > 87 ? 87 : fonts;
    }
  } else if (key == "COPIES") {
    s.COPIES = Low8(IntegerValue(value));
  } else if (key == "LEFTMARGIN") {
    s.LEFTMARGIN = Low8(IntegerValue(value));
  } else if (key == "TOPMARGIN") {
    s.TOPMARGIN = Low16(IntegerValue(value));
  } else if (key == "LINEWIDTH") {
    uint8_t width = Low8(IntegerValue(value));
    if (width == 0) {
      message(LinePrefix(file_name, line_number) + " LINEWIDTH must be 1..254, kept " +
              std::to_string(s.LINEWIDTH));
    } else {
      s.LINEWIDTH = width > 254 ? 254 : width;
    }
  } else if (key == "PAGESIZE") {
    uint8_t lines = Low8(IntegerValue(value));
    if (lines == 0) {
      message(LinePrefix(file_name, line_number) + " PAGESIZE must be 1..255, kept " +
              std::to_string(s.PAGESIZE));
    } else {
      s.PAGESIZE = lines;
    }
  } else if (key == "PAGEPOS") {
    uint8_t pos = Low8(IntegerValue(value));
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
    std::optional<double> lpi = tv::ParseDecimal(value);
    if (lpi && *lpi > 0) {
      s.LINESPACING = *lpi;
    } else {
      // The line-spacing command divides by it; as the /h option does.
      message(LinePrefix(file_name, line_number) + " LINESPACING must be above 0, 4.8 used");
      s.LINESPACING = 4.8;
    }
  } else if (key == "BEEP") {
    s.BEEP = FlagValue(value);
  } else if (key == "EVICTION") {
    // FARTHEST, or the queue order for any other value.
    s.EVICTION = value == "FARTHEST" ? Eviction::kFarthest : Eviction::kQueue;
  } else if (key == "COMPRESS") {
    s.COMPRESS = FlagValue(value);
  }
}

void ReadConfigLines(int fd, std::string_view file_name, PrintSettings& settings,
                     const MessageSink& message) {
  char block[4096];
  std::string line;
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
      platform::RunTimeErrorStop(platform::kDiskReadError, std::string(file_name));
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      char c = block[i];
      if (c == 0x1A) {  // SUB: the end of a DOS text file
        if (!line.empty() || skipping) end_line();
        return;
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
  }
  if (!line.empty() || skipping) end_line();
}

void ReadConfigFile(PrintSettings& settings, std::string_view program_path,
                    const MessageSink& message, std::string_view current_dir) {
  std::string shown = kConfigFileName;
  int fd = OpenForReading(std::string(current_dir) + kConfigFileName);
  if (fd < 0) {
    size_t cut = program_path.find_last_of("/\\");
    std::string dir(cut == std::string_view::npos ? std::string_view{}
                                                  : program_path.substr(0, cut + 1));
    shown = tv::CutTo(dir + kConfigFileName, kNameLimit);
    fd = OpenForReading(shown);
  }
  if (fd < 0) return;
  ReadConfigLines(fd, shown, settings, message);
  close(fd);
}

}  // namespace tolvane
