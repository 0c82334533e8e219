#include "tools/mkcclib/font_file_builder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/font_format/gb_font_layout.h"

namespace mkcclib {
namespace {

// A file being written under a temporary name beside its final one; removed
// unless Commit() renamed it into place.
class TemporaryOutput {
 public:
  explicit TemporaryOutput(std::string final_path) : final_path_(std::move(final_path)) {}
  ~TemporaryOutput() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  }
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;

  std::optional<Error> Create() {
    std::filesystem::path target(final_path_);
    std::error_code ec;
    if (std::filesystem::is_directory(target, ec)) {
      return Error{"cannot write " + final_path_ + ": it is a directory"};
    }
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a
    // string literal joined in front of a std::string.
    std::string hidden(1, '.');
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    std::string pattern = (dir / hidden).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) return Error{"cannot write " + final_path_ + ": " + std::strerror(errno)};
    temp_path_ = name.data();
    // mkstemp makes the file private; a font file is for everyone to read.
    ::fchmod(fd_, 0644);
    return std::nullopt;
  }

  std::optional<Error> Write(const uint8_t* data, size_t size) {
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return WriteError();
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return std::nullopt;
  }

  std::optional<Error> Commit() {
    if (::fsync(fd_) != 0 && errno != EINVAL) return WriteError();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return WriteError();
    if (::rename(temp_path_.c_str(), final_path_.c_str()) != 0) return WriteError();
    temp_path_.clear();
    return std::nullopt;
  }

 private:
  Error WriteError() const {
    return Error{"cannot write " + final_path_ + ": " + std::strerror(errno)};
  }

  std::string final_path_;
  std::string temp_path_;
  int fd_ = -1;
};

}  // namespace

Expected<BuildReport> BuildFontFile(const BuildOptions& options, const ProgressFn& progress) {
  if (!font_format::IsGlyphSize(options.render.size)) {
    return Error{"glyph size " + std::to_string(options.render.size) + " is not 16, 24 or 48"};
  }
  if (options.header < 0 || options.header > kMaxHeader) {
    return Error{"header size " + std::to_string(options.header) + " is out of range (0.." +
                 std::to_string(kMaxHeader) + ")"};
  }
  Expected<GbUnicodeTable> table = GbUnicodeTable::Build();
  if (!table) return Error{table.error()};
  Expected<std::unique_ptr<GlyphRenderer>> renderer =
      GlyphRenderer::Open(options.font_path, options.render);
  if (!renderer) return Error{renderer.error()};

  TemporaryOutput out(options.output_path);
  if (std::optional<Error> e = out.Create()) return *e;

  BuildReport report;
  report.font_description = (*renderer)->Description();

  std::vector<uint8_t> zeros(64 * 1024, 0);
  for (int64_t left = options.header; left > 0;) {
    size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(zeros.size())));
    if (std::optional<Error> e = out.Write(zeros.data(), n)) return *e;
    left -= static_cast<int64_t>(n);
  }

  const int size = options.render.size;
  const int record_bytes = font_format::RecordBytes(size);
  std::vector<uint8_t> row_data(static_cast<size_t>(record_bytes) * font_format::kCellsPerRow);
  const int total = font_format::RowsWritten(options.skip_rows);
  int done = 0;
  for (int row = 1; row <= font_format::kRowsInFile; ++row) {
    if (!font_format::RowIsWritten(row, options.skip_rows)) continue;
    std::fill(row_data.begin(), row_data.end(), 0);
    for (int cell = 1; cell <= font_format::kCellsPerRow; ++cell) {
      char32_t unicode = table->At(row, cell);
      if (unicode == 0) continue;
      ++report.assigned;
      GbPosition gb{static_cast<uint8_t>(0xA0 + row), static_cast<uint8_t>(0xA0 + cell)};
      if ((*renderer)->Draw(gb, unicode, &row_data[(cell - 1) * record_bytes])) {
        ++report.drawn;
      } else {
        report.missing.push_back(gb);
      }
    }
    if (std::optional<Error> e = out.Write(row_data.data(), row_data.size())) return *e;
    ++done;
    if (progress) progress(done, total);
  }
  if (std::optional<Error> e = out.Commit()) return *e;

  report.moved = (*renderer)->MovedGlyphs();
  report.cut = (*renderer)->CutGlyphs();
  report.bytes = options.header + font_format::RecordsBytes(size, options.skip_rows);
  return report;
}

}  // namespace mkcclib
