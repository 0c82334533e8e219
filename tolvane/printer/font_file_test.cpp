#include "tolvane/printer/font_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "common/pcl/pcl_formats.h"
#include "common/text_util.h"
#include "tests/support/synthetic_font.h"
#include "tests/support/test_files.h"
#include "tolvane/printer/printer_test_support.h"

namespace tv::tolvane {
namespace {

using testing::PrinterHarness;

// A file in a fresh temporary directory: given bytes, or a sparse file of a
// given size.
class FontFixture {
 public:
  FontFixture() : path_(dir_.path() + "/CCLIB.24") {}
  void WriteBytes(const std::string& bytes) {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  void WriteSize(off_t size) {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
  }
  const std::string& path() const { return path_; }

 private:
  tv::test::ScratchDir dir_{"tv_font"};
  std::string path_;
};

TEST(GlyphRecordPosition, WithAndWithoutMissingRows) {
  struct Case {
    GbCode code;
    int32_t header;
    int size;
    bool skip;
    int64_t position;
  };
  const Case cases[] = {
      {0xA1A1, 0, 24, false, 0},
      {0xA1A1, 512, 48, false, 512},
      {0xF7FE, 0, 24, false, 8177 * 72},
      {0xF7FE, 10, 48, false, 10 + 8177 * 288},
      {0xB0A1, 0, 24, false, 1410 * 72},
      {0xB0A1, 0, 24, true, 846 * 72},
      {0xB0A1, 100, 48, true, 100 + 846 * 288},
      {0xA9FE, 0, 24, true, (8 * 94 + 93) * 72},  // row 9 is before the gap
      {0xF7FE, 0, 24, true, 7613 * 72},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlyphRecordPosition(c.code, c.header, c.size, c.skip), c.position) << c.code;
  }
}

TEST(OpenFontFile, ExactSizesSetMissingRowsAndSmallFilesWarn) {
  struct Case {
    int size;
    int32_t header;
    bool skip_before;
    off_t file_size;
    bool skip_after;
    bool warns;
  };
  const Case cases[] = {
      {24, 0, true, 588816, false, false},
      {24, 0, false, 548208, true, false},
      {48, 0, true, 2355264, false, false},
      {48, 0, false, 2192832, true, false},
      {24, 16, true, 588816 + 16, false, false},
      {24, 0, false, 600000, false, false},
      {24, 0, true, 600000, true, false},
      {24, 0, false, 560000, false, true},
      {24, 0, true, 560000, true, false},
      {24, 0, true, 500000, true, true},
      {48, 0, false, 588816, false, true},
      {24, 600000, false, 588816, false, true},  // header beyond the end
  };
  for (const Case& c : cases) {
    FontFixture font;
    font.WriteSize(c.file_size);
    PrintSettings s;
    s.FontFileName = font.path();
    s.HZSIZE = static_cast<uint8_t>(c.size);
    s.HZHEADER = c.header;
    s.HZSKIP = c.skip_before;
    FontFile file;
    const tv::Expected<FontFileCheck> check = file.OpenFontFile(s);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->hz_skip, c.skip_after) << c.file_size;
    EXPECT_EQ(check->too_small, c.warns) << c.file_size;
  }
}

TEST(OpenFontFile, MissingFileIsAnError) {
  PrintSettings s;
  s.FontFileName = "/nonexistent/CCLIB.24";
  FontFile file;
  const tv::Expected<FontFileCheck> check = file.OpenFontFile(s);
  ASSERT_FALSE(check);
  EXPECT_EQ(check.error(), "Can't open font: /NONEXISTENT/CCLIB.24");  // shown upper-cased
  EXPECT_EQ(check.failure().run_time_error, 0);
}

// Both ways of reading the records give the same downloads.
constexpr FontFileAccess kAccesses[] = {FontFileAccess::kMapWhenPossible,
                                        FontFileAccess::kPositionedRead};

TEST(DownloadGlyph, SendsTheCharacterDownload) {
  for (int size : {24, 48}) {
    for (bool skip : {false, true}) {
      for (FontFileAccess access : kAccesses) {
        FontFixture font;
        font.WriteBytes(tv::test::SyntheticFontFile(size, skip, 7));
        PrintSettings s;
        s.FontFileName = font.path();
        s.HZSIZE = static_cast<uint8_t>(size);
        s.HZHEADER = 7;
        PrinterHarness out;
        FontFile file(access);
        const tv::Expected<FontFileCheck> check = file.OpenFontFile(s);
        ASSERT_TRUE(check);
        EXPECT_EQ(check->hz_skip, skip);
        EXPECT_EQ(file.IsMapped(), access == FontFileAccess::kMapWhenPossible);
        for (GbCode code : {GbCode{0xA1A1}, GbCode{0xB0A1}, GbCode{0xF7FE}, GbCode{0xA9FE}}) {
          out.port->received.clear();
          ASSERT_TRUE(file.DownloadGlyph(GbGlyphKey(code), FontSlot{3, 126}, *out.printer));
          out.printer->Flush();
          const std::string& got = out.port->received;
          const std::string head = "\x1b*c3d126E\x1b(s304W";
          ASSERT_EQ(got.size(), head.size() + 16 + 288);
          EXPECT_EQ(got.substr(0, head.size()), head);
          EXPECT_EQ(got.substr(head.size(), 16),
                    std::string(reinterpret_cast<const char*>(pcl::kCharDescriptor.data()), 16));
          pcl2png::Glyph48 glyph;
          std::copy(got.end() - 288, got.end(), glyph.begin());
          EXPECT_EQ(tv::test::IdentifySyntheticGlyph(glyph, size, 0), code) << size << skip;
        }
      }
    }
  }
}

// Box drawing that reaches the left or right edge of its square is sent a
// dot wider there (the left offset a dot less), its edge column repeated,
// so that it meets its neighbour across the 2 dots by which the 50-dot
// advance exceeds the glyph. Other glyphs, and box drawing that stops short
// of the edges, are sent as they are.
TEST(DownloadGlyph, BoxDrawingReachingAnEdgeIsSentWiderThere) {
  std::string gb(8178 * 72, '\0');
  auto draw = [&gb](int index, int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        gb[static_cast<size_t>(index) * 72 + y * 3 + x / 8] |= static_cast<char>(0x80 >> (x % 8));
      }
    }
  };
  draw(8 * 94 + 3, 0, 23, 11, 12);    // ─ A9A4: edge to edge
  draw(8 * 94 + 15, 11, 23, 11, 12);  // ┌ A9B0: from the middle to the right edge
  draw(8 * 94 + 5, 11, 12, 0, 23);    // │ A9A6: in the middle, top to bottom
  draw(49 * 94 + 26, 0, 23, 11, 12);  // 一 D2BB: no box drawing
  FontFixture font;
  font.WriteBytes(gb);
  PrintSettings s;
  s.FontFileName = font.path();
  FontFile file;
  ASSERT_TRUE(file.OpenFontFile(s));
  struct Case {
    GbCode code;
    int left_offset, width;
  };
  for (const Case c : {Case{0xA9A4, 3, 50}, {0xA9B0, 4, 49}, {0xA9A6, 4, 48}, {0xD2BB, 4, 48}}) {
    SCOPED_TRACE(std::hex);
    SCOPED_TRACE(static_cast<unsigned>(c.code));
    PrinterHarness out;
    ASSERT_TRUE(file.DownloadGlyph(GbGlyphKey(c.code), FontSlot{1, 40}, *out.printer));
    out.printer->Flush();
    const std::string& got = out.port->received;
    const size_t row_bytes = (c.width + 7) / 8;
    const std::string head = "\x1b*c1d40E\x1b(s" + std::to_string(16 + row_bytes * 48) + "W";
    ASSERT_EQ(got.size(), head.size() + 16 + row_bytes * 48);
    EXPECT_EQ(got.substr(0, head.size()), head);
    std::string descriptor(reinterpret_cast<const char*>(pcl::kCharDescriptor.data()), 16);
    descriptor[7] = static_cast<char>(c.left_offset);
    descriptor[11] = static_cast<char>(c.width);
    EXPECT_EQ(got.substr(head.size(), 16), descriptor);
    // Row 23 (the doubled row 11): black from the first dot that the
    // glyph's left end, carried out, reaches to the right end.
    const std::string row = got.substr(head.size() + 16 + 23 * row_bytes, row_bytes);
    auto black = [&row](int x) {
      return (static_cast<uint8_t>(row[x / 8]) & (0x80 >> (x % 8))) != 0;
    };
    const int grow_left = 4 - c.left_offset;
    EXPECT_EQ(black(0), c.code == 0xA9A4 || c.code == 0xD2BB);
    EXPECT_EQ(black(c.width - 1), c.code != 0xA9A6);
    if (c.code == 0xA9A4) {
      EXPECT_TRUE(black(grow_left - 1) && black(48 + grow_left));
    }
  }
}

TEST(DownloadGlyph, RecordPastTheEndIsAnErrorAndSendsNothing) {
  for (FontFileAccess access : kAccesses) {
    FontFixture font;
    // Rows 1..9 only: row 16 lies past the end.
    font.WriteBytes(tv::test::SyntheticFontFile(24, false).substr(0, 9 * 94 * 72));
    PrintSettings s;
    s.FontFileName = font.path();
    PrinterHarness out;
    FontFile file(access);
    const tv::Expected<FontFileCheck> check = file.OpenFontFile(s);
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->too_small);
    ASSERT_TRUE(
        file.DownloadGlyph(GbGlyphKey(0xA9FE), FontSlot{1, 33}, *out.printer));  // last record
    const tv::Status past = file.DownloadGlyph(GbGlyphKey(0xB0A1), FontSlot{1, 34}, *out.printer);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error(), "can't read font");
    out.printer->DeliverPending();
    EXPECT_EQ(out.port->received.size(), 15u + 16 + 288);  // only the first glyph

    // A header that points before the file's start is as unreadable.
    PrintSettings neg = s;
    neg.HZHEADER = -100;
    FontFile file2(access);
    ASSERT_TRUE(file2.OpenFontFile(neg));
    EXPECT_FALSE(file2.DownloadGlyph(GbGlyphKey(0xA1A1), FontSlot{1, 33}, *out.printer));
  }
}

// What is not a regular file is refused as a font: a FIFO would block the
// open or its reads, a directory would fail only at the first glyph.
TEST(OpenFontFile, FifoOrDirectoryIsRefused) {
  FontFixture font;
  const std::string fifo = font.path() + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (const std::string& name : {fifo, std::string("/tmp")}) {
    PrintSettings s;
    s.FontFileName = name;
    FontFile file;
    const tv::Expected<FontFileCheck> check = file.OpenFontFile(s);
    ASSERT_FALSE(check) << name;
    EXPECT_EQ(check.error(), "Can't open font: " + tv::UpperCase(name) + ": not a regular file");
    EXPECT_FALSE(file.IsOpen());
  }
}

}  // namespace
}  // namespace tv::tolvane
