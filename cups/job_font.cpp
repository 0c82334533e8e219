/*
 * Joins the directory and the job's font name, then settles the file's kind in order: a missing or
 * non-regular file is refused, the magic string is tried, and only then is the byte size matched
 * to a glyph shape.
 */
#include "cups/job_font.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/font_format/gb_font_layout.h"
#include "common/font_format/unicode_font.h"

namespace tv::cups {

bool LocateJobFont(FilterJob& job, const std::string& directory, std::string* path,
                   std::string* error) {
  *path = directory + "/" + job.font_name;
  struct stat st {};
  if (stat(path->c_str(), &st) != 0) {
    *error = "font file " + *path + " not found";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error =
        "font file " + *path + ": " + (S_ISDIR(st.st_mode) ? "a directory" : "not a regular file");
    return false;
  }
  // A Unicode font file is told by its magic string; its header gives
  // the glyph size, and opening it checks the header and the table.
  uint8_t magic[tv::font_format::kUnicodeFontMagic.size()] = {};
  // O_NONBLOCK keeps the open from waiting for a writer should the path have become a FIFO since
  // the stat.
  const int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // A failed open or a file shorter than the magic counts as not Unicode and falls through to the
  // size test.
  const bool unicode = fd >= 0 && read(fd, magic, sizeof magic) == sizeof magic &&
                       tv::font_format::HasUnicodeFontMagic(magic);
  if (fd >= 0) close(fd);
  if (unicode) return true;
  const auto shape = tv::font_format::ShapeOfSize(st.st_size);
  if (!shape || (shape->size != 24 && shape->size != 48)) {
    *error = "font file " + *path + " is not a 24 x 24 or 48 x 48 Chinese font file (" +
             std::to_string(st.st_size) + " bytes)";
    return false;
  }
  // Written only once the checks have passed, so a refused font leaves the job's settings as they
  // were.
  job.settings.HZSIZE = static_cast<uint8_t>(shape->size);
  job.settings.HZSKIP = shape->skip_rows;
  job.settings.HZHEADER = 0;
  return true;
}

}  // namespace tv::cups
