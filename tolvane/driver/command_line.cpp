#include "tolvane/driver/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "common/pcl/printer_commands.h"
#include "common/platform/files.h"
#include "common/platform/line_mode.h"
#include "common/platform/process_signals.h"
#include "common/platform/program_exit.h"
#include "common/text_util.h"
#include "tolvane/core/setting_table.h"
#include "tolvane/printer/printer_setup.h"

namespace tv::tolvane {
namespace {

uint16_t Low16(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF); }

// The last page number "/r" can name: every page that prints has a number
// up to it (kNoLastPage is the open end).
inline constexpr uint64_t kLastNamedPage = kNoLastPage - 1;

// A page number of "/r": decimal digits only, 1..kLastNamedPage, as high as
// the numbers pages print with.
std::optional<uint32_t> PageNumber(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n == 0 || n > kLastNamedPage) return std::nullopt;
  return static_cast<uint32_t>(n);
}

// Removes the temporary file of "/!" on every way out of its job.
class TempFile {
 public:
  TempFile() = default;
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) {
      unlink(path_.c_str());
      platform::signals::ClearFileToRemove();
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool Create(const std::string& pattern) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // A signal between the creation and the naming would leave the file.
    platform::signals::FatalSignalsHeld held;
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    path_ = name.data();
    // SIGTERM, SIGHUP or SIGQUIT remove it too.
    platform::signals::SetFileToRemove(path_);
    return true;
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes the file; false when the close failed.
  bool CloseFile() {
    int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 || errno == EINTR;
  }

 private:
  int fd_ = -1;
  std::string path_;
};

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// An argument that begins with "/" is an option, except for an absolute
// path: one whose first component, up to the next "/", is a directory that
// exists ("/tmp/memo.gb", "/home/..."). No option text holds a "/" after its
// first character but a "/z" font name, and "/zfonts/..." names no
// directory of the root.
bool IsAbsolutePath(std::string_view argument) {
  if (argument.empty() || argument[0] != '/') return false;
  const size_t slash = argument.find('/', 1);
  if (slash == std::string_view::npos || slash == 1) return false;
  const std::string first = platform::ResolveExistingPath(argument.substr(0, slash));
  struct stat st;
  return stat(first.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An option begins with "/" or "-" and has a letter after it, and is no
// absolute path.
bool IsOption(std::string_view argument) {
  return argument.size() >= 2 && (argument[0] == '/' || argument[0] == '-') &&
         !IsAbsolutePath(argument);
}

}  // namespace

bool ParsePageRange(std::string_view value, uint32_t& from, uint32_t& to) {
  size_t dash = value.find('-');
  std::optional<uint32_t> first, last;
  if (dash == std::string_view::npos) {  // "#"
    first = last = PageNumber(value);
    if (!first) return false;
  } else if (dash == 0) {  // "-#"
    first = 1;
    last = PageNumber(value.substr(1));
    if (!last) return false;
  } else if (dash == value.size() - 1) {  // "#-"
    first = PageNumber(value.substr(0, dash));
    last = kNoLastPage;
    if (!first) return false;
  } else {  // "#-#"
    first = PageNumber(value.substr(0, dash));
    last = PageNumber(value.substr(dash + 1));
    if (!first || !last || *first > *last) return false;
  }
  from = *first;
  to = *last;
  return true;
}

void CommandLine::Message(std::string_view text) {
  // The window's rows may still hold start-up messages: this line replaces
  // what stood on its row.
  console_.Write(text);
  console_.ClrEol();
  console_.WriteLine();
}

void CommandLine::Run(std::span<const std::string> arguments) {
  for (const std::string& argument : arguments) HandleArgument(argument);
}

void CommandLine::HandleArgument(std::string_view argument) {
  if (!IsOption(argument)) {
    HandleFileArgument(std::string(argument));
    return;
  }
  // An option is read up to 79 bytes, but for "/z", whose font is a path:
  // paths are limited by the system alone.
  if (tv::UpperCaseChar(argument[1]) != 'Z') argument = argument.substr(0, kOptionLimit);
  std::string rest = tv::UpperCase(argument.substr(1));
  HandleOption(argument, rest[0], rest.substr(1));
}

void CommandLine::HandleOption(std::string_view argument, char letter, const std::string& value) {
  PrintSettings& s = settings_;
  const bool plus_minus = value == "+" || value == "-";
  switch (letter) {
    case 'G':
      if (value.size() == 1) {
        char typeface = s.AsciiTypeface;
        if (value == "+" && typeface == pcl::kCourierTypeface)
          typeface = pcl::kLetterGothicTypeface;
        if (value == "-" && typeface == pcl::kLetterGothicTypeface)
          typeface = pcl::kCourierTypeface;
        SetAsciiTypeface(s, typeface);
        actions_.SendCommand(AsciiFontMacroOf(s));
      }
      break;
    case 'N':
      // "+" or "-" turns the page numbers on or off; a number is the first
      // page's, 1..32767.
      if (plus_minus) {
        StoreFlag(*SettingOfLetter('N', true), s, value == "+");
      } else if (std::optional<int32_t> n = tv::ParseInteger(value)) {
        int16_t page = static_cast<int16_t>(Low16(*n));
        if (page > 0) s.FirstPageNumber = static_cast<uint32_t>(page);
      }
      break;
    case 'P':
      // "+" or "-" for the pause, one digit for the page number's place.
      if (plus_minus) {
        StoreFlag(*SettingOfLetter('P', true), s, value == "+");
      } else if (value.size() == 1 && value[0] >= '0' && value[0] <= '9') {
        const SettingDescriptor& place = *SettingOfLetter('P', false);
        if (InRange(place, value[0] - '0')) StoreNumber(place, s, value[0] - '0');
      }
      break;
    case 'R':
      HandlePageRange(argument, value);
      break;
    case 'Z':
      HandleFont(value, argument.substr(2));
      break;
    case '!':
      if (value.empty()) HandleStdin();
      break;
    default: {
      const SettingDescriptor* d = SettingOfLetter(letter, true);
      if (d == nullptr) d = SettingOfLetter(letter, false);
      if (d != nullptr) HandleSetting(argument, *d, value);
      break;  // an unknown option letter is ignored
    }
  }
}

void CommandLine::HandleSetting(std::string_view argument, const SettingDescriptor& d,
                                const std::string& value) {
  PrintSettings& s = settings_;
  const uint8_t old_width = s.LINEWIDTH;
  const uint8_t old_size = s.PAGESIZE;
  SetOutcome outcome = SetOutcome::kSet;
  switch (d.type) {
    case SettingType::kFlag:
      if (value == "+" || value == "-") StoreFlag(d, s, value == "+");
      break;
    case SettingType::kNumber:
      outcome = StoreNumber(d, s, NumberValue(value));
      break;
    case SettingType::kDecimal:
      outcome = StoreDecimal(d, s, tv::ParseDecimal(value));
      break;
    case SettingType::kChoice:
      outcome = StoreChoice(d, s, value);
      break;
    case SettingType::kText:
      StoreText(d, s, value);
      break;
  }
  const std::string named = std::string(argument) + ": ";
  if (outcome == SetOutcome::kRefused) {
    if (d.type == SettingType::kChoice) {
      Message(named + "the " + std::string(d.what) + " is one of " + RangeText(d));
    } else {
      Message(named + std::string(d.what) + " must be " + RangeText(d) + " " + std::string(d.unit) +
              ", kept " + ShownValue(d, s));
    }
    return;
  }
  if (outcome == SetOutcome::kReplaced && d.tell_fallback) {
    Message(named + std::string(d.what) + " must be " + RangeText(d) + ", " + ShownValue(d, s) +
            " used");
  }
  // What the printer or the pipeline must follow at once.
  switch (d.letter) {
    case 'C':
      actions_.SendCommand(pcl::CopiesCommand(s.COPIES));
      break;
    case 'H':
      actions_.SendLineSpacing();
      break;
    case 'L':
      actions_.SendCommand(pcl::JobLeftMarginCommand(s.LEFTMARGIN));
      break;
    case 'S':
    case 'W':
      if (s.LINEWIDTH != old_width || s.PAGESIZE != old_size) actions_.RecreateLines();
      break;
    default:
      break;
  }
}

void CommandLine::HandlePageRange(std::string_view argument, const std::string& value) {
  uint32_t from = 0, to = 0;
  if (ParsePageRange(value, from, to)) {
    settings_.PrintFrom = from;
    settings_.PrintTo = to;
  } else {
    Message(std::string(argument) +
            ": page range must be #-#, -#, #- or # (from page 1, first <= last)");
  }
}

void CommandLine::HandleFont(const std::string& value, std::string_view written) {
  std::string fields[4];
  size_t pos = 0;
  for (int i = 0; i < 4 && pos <= value.size(); ++i) {
    size_t comma = value.find(',', pos);
    size_t end = comma == std::string::npos ? value.size() : comma;
    fields[i] = value.substr(pos, end - pos);
    pos = comma == std::string::npos ? value.size() + 1 : comma + 1;
  }
  PrintSettings& s = settings_;
  if (!fields[0].empty()) {
    // The name as typed: the upper-cased value has the same length.
    const std::string name(written.substr(0, fields[0].size()));
    if (!actions_.CanOpenForReading(name)) {
      console_.WriteLine("Can't open new font: " + fields[0]);
      return;
    }
    s.FontFileName = name;
  }
  if (std::optional<int32_t> header = tv::ParseInteger(fields[1]); header && *header >= 0) {
    s.HZHEADER = *header;
  }
  if (fields[2] == "24") s.HZSIZE = 24;
  if (fields[2] == "48") s.HZSIZE = 48;
  if (fields[3] == "1" || fields[3] == "Y") s.HZSKIP = true;
  if (fields[3] == "0" || fields[3] == "N") s.HZSKIP = false;
  actions_.ReopenFont();
}

// Copies standard input into `fd` (the temporary file at `path`); false
// when it cannot be read. Text typed at the terminal is read in the
// terminal's line mode, with echo, ended by Ctrl-D (the keyboard otherwise
// keeps the terminal in key mode); the key mode comes back before anything
// prints, so a pause or a printing-error prompt reads single keys again.
bool CommandLine::CopyStandardInput(int fd, const std::string& path) {
  platform::LineMode line_mode(stdin_.fd);
  if (line_mode.on_terminal()) {
    Message(kTypeTheTextText);
    // The hint and the status line show before the wait for the text.
    console_.io().screen().Flush();
  }
  char block[kStdinBlock];
  // A pipe may deliver short blocks long before its end: only a read of
  // 0 bytes is the end.
  for (;;) {
    ssize_t n = read(stdin_.fd, block, sizeof block);
    if (n < 0) {
      if (errno == EINTR) {
        // Ctrl-Break while waiting for the pipe: acted on here, as at a
        // console write, rather than after a pipe that may never end.
        console_.Write({});
        continue;
      }
      Message(std::string("Can't read stdin: ") + std::strerror(errno));
      return false;  // the temporary file goes
    }
    if (n == 0) return true;
    if (!WriteAll(fd, block, static_cast<size_t>(n))) {
      platform::RunTimeErrorStop(platform::kDiskWriteError, path);
    }
  }
}

void CommandLine::HandleStdin() {
  std::string dir = stdin_.temp_dir;
  if (dir.empty()) {
    const char* env = std::getenv("TMPDIR");
    dir = (env != nullptr && env[0] != '\0') ? env : "/tmp";
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::string pattern = dir + "/TOLVANE.TMP.XXXXXX";
  TempFile temp;
  if (!temp.Create(pattern)) {
    console_.WriteLine("Can't create tmpfile: " + pattern);
    return;
  }
  if (!CopyStandardInput(temp.fd(), temp.path())) return;  // nothing is printed
  // The copy is read through a descriptor of the file made here, never by
  // its name, which another program could have replaced meanwhile.
  const int read_fd = fcntl(temp.fd(), F_DUPFD_CLOEXEC, 0);
  if (!temp.CloseFile() || read_fd < 0) {
    if (read_fd >= 0) close(read_fd);
    platform::RunTimeErrorStop(platform::kDiskWriteError, temp.path());
  }
  actions_.PrintFile(temp.path(), kStdinShownName, read_fd);
}

std::vector<std::string> FilesNamedBy(const std::string& argument, std::string* searched_name) {
  const std::string_view dir = platform::DirectoryPart(argument);
  const std::string name(platform::NamePart(argument));
  std::string searched = argument;
  const bool appended = name.find('.') == std::string::npos;
  if (appended) searched += ".GB";
  // A name without wildcards is looked up directly (an exact name wins,
  // else the one that differs only in case), not by listing its directory.
  const bool wildcards = name.find_first_of("*?") != std::string::npos;
  auto find = [&](const std::string& pattern) -> std::vector<std::string> {
    if (wildcards) return platform::FindFiles(dir, std::string_view(pattern).substr(dir.size()));
    const std::string resolved = platform::ResolveExistingPath(pattern);
    struct stat st;
    if (stat(resolved.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return {};
    return {std::string(platform::NamePart(resolved))};
  };
  std::vector<std::string> found = find(searched);
  if (found.empty() && appended) {
    searched.replace(searched.size() - 3, 3, ".HZ");
    found = find(searched);
  }
  if (searched_name != nullptr) *searched_name = searched;
  for (std::string& file : found) file = std::string(dir) + file;
  return found;
}

std::vector<std::string> FilesReadBy(std::span<const std::string> arguments) {
  std::vector<std::string> files;
  for (const std::string& argument : arguments) {
    if (!IsOption(argument)) {
      for (std::string& file : FilesNamedBy(argument)) files.push_back(std::move(file));
    } else if (tv::UpperCaseChar(argument[1]) == 'Z') {
      const std::string_view fields = std::string_view(argument).substr(2);
      const std::string_view font = fields.substr(0, fields.find(','));
      if (!font.empty()) files.emplace_back(font);
    }
  }
  return files;
}

void CommandLine::HandleFileArgument(const std::string& argument) {
  std::string searched;
  const std::vector<std::string> found = FilesNamedBy(argument, &searched);
  if (found.empty()) {
    console_.WriteLine(searched + " : no such file(s)");
    return;
  }
  for (const std::string& path : found) {
    actions_.PrintFile(path, std::string(platform::NamePart(path)));
  }
}

}  // namespace tv::tolvane
