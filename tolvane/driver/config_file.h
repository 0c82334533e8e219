// The configuration file "TOLVANE.CFG": lines of KEY = value that change
// the built-in defaults of PrintSettings. Read once at start-up, from the
// current directory, else from the program's own directory.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "tolvane/core/settings.h"

namespace tv::tolvane {

inline constexpr const char kConfigFileName[] = "TOLVANE.CFG";
// A configuration line is read up to this many bytes; the rest is skipped.
inline constexpr size_t kConfigLineLimit = 255;
// A configuration file is read up to this many bytes (a sane size for a
// file of settings; a file of endless bytes ends there).
inline constexpr size_t kConfigSizeLimit = size_t{1} << 20;

// Receives each message line (without its line end).
using MessageSink = std::function<void(std::string_view)>;

// Applies one configuration line (without its line end) to the settings.
// `file_name` and `line_number` name the line in messages.
void ApplyConfigLine(std::string_view line, std::string_view file_name, int line_number,
                     PrintSettings& settings, const MessageSink& message);

// Reads the open file descriptor `fd` line by line to its end (or to a SUB
// byte, or to kConfigSizeLimit bytes, with a message) and applies every
// line; a UTF-8 byte-order mark at the start is skipped. A read error ends
// the reading there; it is returned as a disk read error naming the file.
tv::Status ReadConfigLines(int fd, std::string_view file_name, PrintSettings& settings,
                           const MessageSink& message);

// Finds the configuration file and reads it: first `current_dir` +
// "TOLVANE.CFG" (shown as "TOLVANE.CFG"), then the directory part of
// `program_path` + "TOLVANE.CFG" (shown as that path). Names are matched
// case-insensitively. With neither, nothing changes and nothing is written;
// a directory of that name counts as none, and a FIFO or device is not
// read, with a message.
// `current_dir` is empty for the process's current directory (tests give a
// directory ending in "/").
// `read_path`, when given, gets the path of the file read.
tv::Status ReadConfigFile(PrintSettings& settings, std::string_view program_path,
                          const MessageSink& message, std::string_view current_dir = {},
                          std::string* read_path = nullptr);

// The configuration file as the start-up reads it, once: the settings it
// gives over the built-in defaults, its messages in order, and the error
// that ended its reading, if one did.
struct StartupConfig {
  PrintSettings settings;
  std::vector<std::string> messages;
  tv::Status status;
  std::string path;  // the file read; empty when there was none
};
StartupConfig ReadStartupConfig(std::string_view program_path, std::string_view current_dir = {});

}  // namespace tv::tolvane
