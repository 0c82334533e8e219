// The file layer: DOS-style names on a Unix file system. Existing files are
// found by matching each path component case-insensitively when the exact
// name does not exist; "\" and "/" both separate directories; directory
// searches use DOS wildcards.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"

namespace tv::platform {

// The path of an existing file or directory whose name matches `path`
// (exactly, else component by component ignoring case), with "\" turned
// into "/". From the first component that nothing matches on, the rest of
// the path is kept as written (so a new file gets the name as written).
std::string ResolveExistingPath(std::string_view path);

// DOS wildcard match of one file name, ignoring case: the pattern and the
// name are split at their last "." into name and extension; "*" matches the
// rest of its part, "?" one character (or nothing at the end of its part).
bool DosWildcardMatch(std::string_view pattern, std::string_view name);

// The regular, non-hidden (no leading ".") files of `directory` (empty: the
// current directory) whose names match `pattern`, sorted by name ignoring
// case. The names are returned as they stand in the directory.
std::vector<std::string> FindFiles(std::string_view directory, std::string_view pattern);

// The program's own path (/proc/self/exe or the platform's equivalent).
std::string OwnProgramPath();

// The directory part of a path: up to and including its last "/" or ""
// (empty when it has none); and the name after it.
std::string_view DirectoryPart(std::string_view path);
std::string_view NamePart(std::string_view path);

// Opens an existing regular file (found as ResolveExistingPath finds it)
// for reading. The open itself does not wait (a FIFO without a writer, a
// device), and anything but a regular file is refused, so that nothing
// read can block or never end. The descriptor (blocking again), or why
// not: kNotRegularText for a directory, FIFO or device, else the system's
// reason.
tv::Expected<int> OpenRegularFile(std::string_view name);
inline constexpr const char kNotRegularText[] = "not a regular file";

// The identity of a file (device and inode), to tell whether two names or
// descriptors are the same file.
struct FileId {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};
// Of an existing file found as ResolveExistingPath finds it; of an open
// descriptor. Nothing when there is no such file.
std::optional<FileId> FileIdOf(std::string_view name);
std::optional<FileId> FileIdOfDescriptor(int fd);

// Descriptors 0, 1 and 2 that are not open are opened on /dev/null.
void OpenClosedStandardDescriptors();

// OpenRegularFile's descriptor, or -1.
int OpenForReading(std::string_view name);

}  // namespace tv::platform
