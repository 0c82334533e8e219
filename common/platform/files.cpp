/*
 * Maps DOS-style names onto the real file system. ResolveExistingPath is the base:
 * OpenRegularFile, FileIdOf and FindFiles (for a non-empty directory) pass their names through it,
 * so they agree on which file a spelling means. It tries names as written first and scans a
 * directory only for a component that is missing. Matching and sorting fold case through the same
 * Upper helper. A descriptor that is handed out belongs to the caller, who closes it.
 */
#include "common/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include "common/text_util.h"

namespace tv::platform {

namespace {

char Upper(char c) { return tv::UpperCaseChar(c); }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The entry of `directory` whose name equals `name` ignoring case; the
// smallest such name when there are several (a deterministic choice).
std::string FindEntryIgnoringCase(const std::string& directory, std::string_view name) {
  DirHandle dir(opendir(directory.empty() ? "." : directory.c_str()));
  std::string best;
  if (!dir) return best;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view candidate(entry->d_name);
    if (SameIgnoringCase(candidate, name) && (best.empty() || candidate < best)) {
      // Copied into a string, since the next readdir may overwrite the entry that candidate points
      // into.
      best = candidate;
    }
  }
  return best;
}

// One part (name or extension) of a DOS wildcard match: "*" matches the
// rest of the part, whatever follows it in the pattern; "?" matches one
// character, or nothing once the name part has ended.
bool MatchPart(std::string_view pattern, std::string_view part) {
  size_t i = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      // "?" takes a character whenever one is left, with no backtracking: for "?Z" against "Z" it
      // takes the Z, the pattern's Z then finds nothing, and the match fails.
      if (i < part.size()) ++i;
      continue;
    }
    if (i >= part.size() || Upper(p) != Upper(part[i])) return false;
    ++i;
  }
  return i == part.size();
}

void SplitAtLastDot(std::string_view text, std::string_view& name, std::string_view& extension) {
  const size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) {
    name = text;
    // No dot counts as an empty extension, which "*" matches; so "*.*" accepts "README" while "*"
    // alone refuses "MEMO.GB".
    extension = {};
  } else {
    name = text.substr(0, dot);
    extension = text.substr(dot + 1);
  }
}

}  // namespace

std::string ResolveExistingPath(std::string_view path) {
  std::string given(path);
  std::replace(given.begin(), given.end(), '\\', '/');
  // A path that exists as written is returned before any directory is scanned, so an exact name
  // wins over others differing only in case.
  if (given.empty() || Exists(given)) return given;

  std::string resolved = given[0] == '/' ? "/" : "";
  size_t pos = 0;
  // With a trailing slash, pos reaches given.size() for one more round; its part is empty and is
  // skipped.
  while (pos <= given.size()) {
    const size_t start = pos;
    size_t slash = given.find('/', pos);
    if (slash == std::string::npos) slash = given.size();
    const std::string_view part = std::string_view(given).substr(pos, slash - pos);
    pos = slash + 1;
    // Empty parts come from a leading, doubled or trailing slash. The leading one is already in
    // resolved.
    if (part.empty()) continue;
    std::string next = resolved + std::string(part);
    if (part != "." && part != ".." && !Exists(next)) {
      const std::string found = FindEntryIgnoringCase(resolved, part);
      // What does not exist keeps the name as written (a file to create).
      if (found.empty()) return resolved + given.substr(start);
      // resolved ends in "/" or is empty here, so the names join directly: "/DOCS/MEMO.GB" grows
      // as "/", "/Docs/", "/Docs/Memo.gb".
      next = resolved + found;
    }
    resolved = next;
    // A slash is added only where the given path had one, so "docs/" stays a directory path and
    // "docs" gains nothing.
    if (slash < given.size()) resolved += '/';
  }
  return resolved;
}

bool DosWildcardMatch(std::string_view pattern, std::string_view name) {
  std::string_view pattern_name, pattern_extension, file_name, file_extension;
  SplitAtLastDot(pattern, pattern_name, pattern_extension);
  SplitAtLastDot(name, file_name, file_extension);
  return MatchPart(pattern_name, file_name) && MatchPart(pattern_extension, file_extension);
}

std::vector<std::string> FindFiles(std::string_view directory, std::string_view pattern) {
  std::vector<std::string> names;
  const std::string resolved = directory.empty() ? std::string() : ResolveExistingPath(directory);
  std::string dir_path = resolved.empty() ? std::string(".") : resolved;
  DirHandle dir(opendir(dir_path.c_str()));
  if (!dir) return names;
  if (dir_path.back() != '/') dir_path += '/';
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (name.empty() || name[0] == '.') continue;
    if (!DosWildcardMatch(pattern, name)) continue;
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is listed and a dangling link is
    // skipped.
    if (stat((dir_path + std::string(name)).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.emplace_back(name);
  }
  // By name ignoring case, as DOS names read; names that differ only in
  // case keep a fixed order.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      if (Upper(a[i]) != Upper(b[i])) {
        // Compared as unsigned so that bytes from 0x80 up sort after ASCII, whether or not plain
        // char is signed.
        return static_cast<unsigned char>(Upper(a[i])) < static_cast<unsigned char>(Upper(b[i]));
      }
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
  });
  return names;
}

std::string OwnProgramPath() {
#if defined(__APPLE__)
  uint32_t size = 0;
  // With a size of 0 this call only stores the needed buffer length in size.
  _NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return {};
  path.resize(path.find('\0') == std::string::npos ? path.size() : path.find('\0'));
  return path;
#else
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long target without an error, so a completely filled buffer is taken as
  // possibly cut and refused.
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  return path;
#endif
}

std::string_view DirectoryPart(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string_view{} : path.substr(0, cut + 1);
}

// DirectoryPart returns a prefix that includes the separator, so its length is where the name
// begins: "a/b.gb" gives 2 and "b.gb".
std::string_view NamePart(std::string_view path) { return path.substr(DirectoryPart(path).size()); }

tv::Expected<int> OpenRegularFile(std::string_view name) {
  const std::string path = ResolveExistingPath(name);
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return tv::Error{std::strerror(errno)};
  struct stat st;
  // The check is made on the open descriptor, not on the name, so it describes the very file that
  // will be read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return tv::Error{kNotRegularText, 0, tv::ErrorKind::kNotRegularFile};
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::optional<FileId> FileIdOf(std::string_view name) {
  struct stat st;
  if (stat(ResolveExistingPath(name).c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino)};
}

std::optional<FileId> FileIdOfDescriptor(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return std::nullopt;
  return FileId{static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino)};
}

void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // Only EBADF means that the number is free; a descriptor that is open is left as it is.
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

int OpenForReading(std::string_view name) {
  const tv::Expected<int> fd = OpenRegularFile(name);
  return fd ? *fd : -1;
}

}  // namespace tv::platform
