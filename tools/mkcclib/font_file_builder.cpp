/*
 * Turns a font into rows of fixed-size dot records behind a block of zeros. The options, the
 * GB2312 table and the font are checked before the output is created, so errors in them never
 * reach the disk. Each row is then drawn into one shared buffer and written whole, and the output
 * is committed only once at least one ideograph has been drawn.
 */
#include "tools/mkcclib/font_file_builder.h"

#include <algorithm>

#include "common/font_format/gb_font_layout.h"
#include "tools/mkcclib/output_file.h"

namespace tv::mkcclib {
namespace {

constexpr int kFirstIdeographRow = 16;  // GB rows 16..87 hold the ideographs
constexpr int kGbIdeographs = 6763;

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

  OutputFile out(options.output_path);
  if (std::optional<Error> e = out.Create()) return *e;

  BuildReport report;
  report.font_description = (*renderer)->Description();
  report.face_note = (*renderer)->FaceNote();

  if (std::optional<Error> e = out.WriteZeros(options.header)) return *e;

  const int size = options.render.size;
  const int record_bytes = font_format::RecordBytes(size);
  // One row of records, reused for each row. At 24 dots a record takes 72 bytes, so the buffer
  // holds 94 * 72 = 6768.
  std::vector<uint8_t> row_data(static_cast<size_t>(record_bytes) * font_format::kCellsPerRow);
  const int total = font_format::RowsWritten(options.skip_rows);
  int done = 0;
  int ideographs = 0;
  for (int row = 1; row <= font_format::kRowsInFile; ++row) {
    if (!font_format::RowIsWritten(row, options.skip_rows)) continue;
    // Clearing is what makes unassigned cells and missing glyphs blank; otherwise they would show
    // the previous row's dots.
    std::fill(row_data.begin(), row_data.end(), 0);
    for (int cell = 1; cell <= font_format::kCellsPerRow; ++cell) {
      char32_t unicode = table->At(row, cell);
      if (unicode == 0) continue;
      ++report.assigned;
      // Row 16, cell 1 becomes the bytes B0 A1.
      GbPosition gb{static_cast<uint8_t>(0xA0 + row), static_cast<uint8_t>(0xA0 + cell)};
      if ((*renderer)->Draw(gb, unicode, &row_data[(cell - 1) * record_bytes])) {
        ++report.drawn;
        if (row >= kFirstIdeographRow) ++ideographs;
      } else {
        report.missing.push_back(gb);
      }
    }
    if (std::optional<Error> e = out.Write(row_data.data(), row_data.size())) return *e;
    ++done;
    if (progress) progress(done, total);
  }
  // Known only after all rows are drawn, so this return has to come before Commit.
  if (ideographs == 0) {
    return Error{options.font_path + " has none of the GB2312 ideographs (it has " +
                 std::to_string(report.drawn) + " of the other " +
                 std::to_string(font_format::kAssignedCharacters - kGbIdeographs) +
                 " GB2312 characters); no file written"};
  }
  if (std::optional<Error> e = out.Commit()) return *e;

  report.moved = (*renderer)->MovedGlyphs();
  report.shrunk = (*renderer)->ShrunkGlyphs();
  report.cut = (*renderer)->CutGlyphs();
  // Worked out from the layout, not measured: a header of 512 at 24 dots with all rows gives 512 +
  // 588816.
  report.bytes = options.header + font_format::RecordsBytes(size, options.skip_rows);
  return report;
}

}  // namespace tv::mkcclib
