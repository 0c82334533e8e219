// The command line of the print driver: options change PrintSettings at
// once (some also send a printer command), file arguments are expanded and
// every matching file is printed as a print job, "/!" prints standard input.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tolvane/core/setting_table.h"
#include "tolvane/core/settings.h"
#include "tolvane/driver/console.h"

namespace tv::tolvane {

// An option other than "/z" is read up to this many bytes.
inline constexpr size_t kOptionLimit = 79;
// "/!" reads standard input in blocks of this size.
inline constexpr size_t kStdinBlock = 4096;
// What "/!" says when standard input is the terminal.
inline constexpr const char kTypeTheTextText[] = "Type the text; end it with Ctrl-D";
// The name a print job of standard input shows.
inline constexpr const char kStdinShownName[] = "stdin";

// The side effects of the argument loop on the rest of the program.
class ArgumentActions {
 public:
  virtual ~ArgumentActions() = default;
  // Sends a command to the printer with operator retry ("/c", "/l", "/g").
  virtual void SendCommand(std::string_view bytes) = 0;
  // Sends the line-spacing command for the current LINESPACING ("/h").
  virtual void SendLineSpacing() = 0;
  // Releases the page lines and creates them for the current PAGESIZE and
  // LINEWIDTH ("/s", "/w", only when one of them changed).
  virtual void RecreateLines() = 0;
  // Closes the font file, opens FontFileName again and resets the slot
  // cache ("/z").
  virtual void ReopenFont() = 0;
  // Prints one file as a print job; `shown_name` is what the job shows.
  // `fd`, when not -1, is the file already open for reading (the copy of
  // standard input): it is read through that descriptor, never opened
  // again by name, and the job closes it.
  virtual void PrintFile(const std::string& path, const std::string& shown_name, int fd = -1) = 0;
  // Opens `path` for reading as a test and closes it again ("/z" field 0).
  virtual bool CanOpenForReading(const std::string& path) = 0;
};

// Where "/!" puts standard input: a directory for the temporary file.
struct StdinSource {
  int fd = 0;            // standard input
  std::string temp_dir;  // empty: $TMPDIR, else /tmp
};

class CommandLine {
 public:
  CommandLine(PrintSettings& settings, Console& console, ArgumentActions& actions,
              StdinSource stdin_source = {})
      : settings_(settings), console_(console), actions_(actions), stdin_(stdin_source) {}

  // Handles the arguments from the first to the last.
  void Run(std::span<const std::string> arguments);
  // Handles one argument.
  void HandleArgument(std::string_view argument);

 private:
  void HandleOption(std::string_view argument, char letter, const std::string& value);
  void HandlePageRange(std::string_view argument, const std::string& value);
  // An option that sets the setting `d` describes.
  void HandleSetting(std::string_view argument, const SettingDescriptor& d,
                     const std::string& value);
  // `written`: the value as typed (the font name keeps its case).
  void HandleFont(const std::string& value, std::string_view written);
  void HandleStdin();
  bool CopyStandardInput(int fd, const std::string& path);
  void HandleFileArgument(const std::string& argument);
  // A message of the driver's own checks, on a line of its own.
  void Message(std::string_view text);

  PrintSettings& settings_;
  Console& console_;
  ArgumentActions& actions_;
  StdinSource stdin_;
};

// The files a file argument names: a name without wildcards directly (an
// exact name first, else one that differs only in case), with ".GB" and
// then ".HZ" tried when it has no extension; a name with wildcards by the
// DOS search of its directory. Each is the argument's directory part and
// the name as it stands in the directory. `searched_name`, when given,
// gets the name last looked for (for the "no such file(s)" message).
std::vector<std::string> FilesNamedBy(const std::string& argument,
                                      std::string* searched_name = nullptr);

// Every file the arguments name to read: the files of the file arguments
// and the fonts of the "/z" options.
std::vector<std::string> FilesReadBy(std::span<const std::string> arguments);

// A value of "/r": #-#, -#, #- or #, pages 1..65535, the first not above the
// last; "#-" leaves the range open (kNoLastPage). False for anything else.
bool ParsePageRange(std::string_view value, uint32_t& from, uint32_t& to);

}  // namespace tv::tolvane
