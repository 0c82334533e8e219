#include "tools/mkcclib/glyph_renderer.h"

#include <ft2build.h>
#include <sys/stat.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/font_format/gb_font_layout.h"
#include "common/text_util.h"

namespace tv::mkcclib {
namespace {

// The size of the glyphs for 600-dpi printing.
constexpr int kFineSize = 96;

// How the font's character map finds a GB2312 character.
enum class CharKey {
  kUnicode,  // a Unicode map
  kGbEuc,    // a GB2312 map by the two bytes 0xA1..0xFE (TrueType's "PRC" map)
  kGbGl,     // a bitmap font in the GB2312.1980 encoding: the bytes less 0x80
};

// Ideographs whose ink, taken together, spans the square that ideographs
// are designed in: GB2312 code and Unicode.
struct Reference {
  uint8_t row_byte, cell_byte;
  char32_t unicode;
};
constexpr Reference kReferences[] = {
    {0xB9, 0xFA, 0x56FD},  // 国
    {0xD6, 0xD0, 0x4E2D},  // 中
    {0xD2, 0xBB, 0x4E00},  // 一
    {0xD8, 0xAD, 0x4E28},  // 丨
    {0xCC, 0xEF, 0x7530},  // 田
    {0xBF, 0xDA, 0x53E3},  // 口
    {0xCE, 0xA7, 0x56F4},  // 围
    {0xD4, 0xB2, 0x5706},  // 圆
    {0xC1, 0xBF, 0x91CF},  // 量
    {0xCA, 0xC2, 0x4E8B},  // 事
};

// FreeType's own descriptions of its error codes, built from its list.
struct ErrorText {
  int code;
  const char* text;
};
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST \
  { 0, nullptr }          \
  }                       \
  ;
constexpr ErrorText kFreeTypeErrors[] =
#include FT_ERRORS_H

    std::string FreeTypeMessage(FT_Error error) {
  switch (error) {
    case FT_Err_Unknown_File_Format:
      return "not a font that FreeType reads";
    case FT_Err_Cannot_Open_Resource:
      return "cannot be opened";
    case FT_Err_Invalid_File_Format:
    case FT_Err_Invalid_Table:
    case FT_Err_Invalid_Offset:
      return "a damaged or unsupported font file";
    case FT_Err_Out_Of_Memory:
      return "out of memory";
    default:
      break;
  }
  for (const ErrorText& e : kFreeTypeErrors) {
    if (e.text && e.code == error) return std::string("a damaged font file (") + e.text + ")";
  }
  char text[48];
  std::snprintf(text, sizeof text, "FreeType error 0x%02X", static_cast<unsigned>(error));
  return text;
}

uint32_t Be32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// For a TrueType or OpenType font or collection: a message when its tables
// reach past the end of the file, as in a file cut short by a failed copy
// or download.
std::optional<std::string> CutShortMessage(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::vector<unsigned char> bytes;
  unsigned char buffer[65536];
  // The directories lie at the start; a few hundred kilobytes hold them.
  while (bytes.size() < (1u << 20)) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, file);
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  if (size < 12) return std::nullopt;

  auto directory_end = [&bytes](size_t at, uint64_t* end) {
    if (at + 12 > bytes.size()) return false;
    const uint32_t version = Be32(&bytes[at]);
    if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565) {
      return false;
    }
    const uint32_t tables = uint32_t{bytes[at + 4]} << 8 | bytes[at + 5];
    for (uint32_t t = 0; t < tables; ++t) {
      const size_t record = at + 12 + 16 * size_t{t};
      if (record + 16 > bytes.size()) return false;
      *end =
          std::max<uint64_t>(*end, uint64_t{Be32(&bytes[record + 8])} + Be32(&bytes[record + 12]));
    }
    return true;
  };
  uint64_t end = 0;
  if (Be32(&bytes[0]) == 0x74746366 /* ttcf */) {
    const uint32_t faces = bytes.size() >= 12 ? Be32(&bytes[8]) : 0;
    for (uint32_t i = 0; i < faces && 12 + 4 * size_t{i} + 4 <= bytes.size(); ++i) {
      directory_end(Be32(&bytes[12 + 4 * size_t{i}]), &end);
    }
  } else {
    directory_end(0, &end);
  }
  if (end <= static_cast<uint64_t>(size)) return std::nullopt;
  return "the file is cut short: it has " + std::to_string(size) +
         " bytes, its tables reach to byte " + std::to_string(end);
}

// A font file compressed with gzip (a PCF font as X installs it) is
// uncompressed into memory once: FreeType's own gzip stream reads the file
// again from its start for many of the glyphs. No font file mkcclib reads
// comes near the bound.
constexpr size_t kMaxUncompressedFont = size_t{256} << 20;

bool IsGzipFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  unsigned char magic[2] = {};
  const size_t n = std::fread(magic, 1, sizeof magic, file);
  std::fclose(file);
  return n == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
}

// The whole uncompressed file, or the reason it cannot be had.
Expected<std::vector<FT_Byte>> Gunzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return Error{"cannot open font " + path + ": " + std::strerror(errno)};
  std::vector<FT_Byte> bytes;
  std::string failure;
  // Read to one byte past the bound, to tell a file that exceeds it.
  while (failure.empty()) {
    const size_t at = bytes.size();
    const size_t chunk = std::min<size_t>(size_t{1} << 20, kMaxUncompressedFont + 1 - at);
    if (chunk == 0) {
      failure =
          "it uncompresses to more than " + std::to_string(kMaxUncompressedFont >> 20) + " MiB";
      break;
    }
    bytes.resize(at + chunk);
    const int n = gzread(file, bytes.data() + at, static_cast<unsigned>(chunk));
    if (n < 0) {
      int code = 0;
      const char* text = gzerror(file, &code);
      failure = std::string("a damaged gzip file (") +
                (code == Z_ERRNO ? std::strerror(errno) : text) + ")";
    }
    bytes.resize(at + static_cast<size_t>(std::max(n, 0)));
    if (n == 0) break;
  }
  // A stream cut short reads as its end; gzclose_r says so.
  const int closed = gzclose_r(file);
  if (failure.empty() && closed != Z_OK) failure = "the gzip file is cut short or damaged";
  if (!failure.empty()) return Error{"cannot read font " + path + ": " + failure};
  return bytes;
}

// The names of the faces of a font file ("WenQuanYi Zen Hei Medium").
template <typename NewFace>
std::vector<std::string> FaceNames(const NewFace& new_face, long faces) {
  std::vector<std::string> names;
  for (long i = 0; i < faces; ++i) {
    FT_Face face = nullptr;
    std::string name = "(unreadable)";
    if (new_face(i, &face) == 0) {
      name = face->family_name ? face->family_name : "unnamed";
      if (face->style_name) name += std::string(" ") + face->style_name;
      FT_Done_Face(face);
    }
    names.push_back(name);
  }
  return names;
}

std::string FaceList(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    text += "\n  " + std::to_string(i) + "  " + names[i];
  }
  return text;
}

// Pixel box, x to the right of the pen, y up from the baseline; edges, so a
// box of one dot at the origin is [0, 1) x [0, 1).
struct Box {
  int left = 0, right = 0, bottom = 0, top = 0;
  bool empty = true;
  void Add(const Box& b) {
    if (b.empty) return;
    if (empty) {
      *this = b;
      return;
    }
    left = std::min(left, b.left);
    right = std::max(right, b.right);
    bottom = std::min(bottom, b.bottom);
    top = std::max(top, b.top);
  }
  int Width() const { return right - left; }
  int Height() const { return top - bottom; }
};

// The black dots of a rendered glyph, trimmed to its ink.
struct Ink {
  Box box;                    // where the dots lie
  std::vector<uint8_t> dots;  // box.Width() x box.Height(), top row first; 1 black
  long advance = 0;           // pen advance, 26.6 pixels
};

}  // namespace

struct GlyphRenderer::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The uncompressed font of a gzip file; the faces read from it.
  std::vector<FT_Byte> memory;
  bool in_memory = false;
  int size = 24;
  CharKey key = CharKey::kUnicode;
  FT_Int32 load_flags = FT_LOAD_DEFAULT;
  // Outlines rendered without hinting so that every stroke stays
  // (StrokeKeepingDots); else in black and white with the font's hinting.
  bool grey = false;
  bool strike = false;  // the font's own bitmaps of the size
  double pixels_per_em = 0;

  // Placement, from the reference ideographs: the y of the square's top edge
  // above the baseline, the pen's x from the square's left edge, and the
  // advance of an ideograph (26.6).
  int square_top = 0;
  int pen_x = 0;
  long ideograph_advance = 0;

  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  FT_UInt GlyphIndex(uint8_t row_byte, uint8_t cell_byte, char32_t unicode) const {
    switch (key) {
      case CharKey::kUnicode:
        if (unicode == 0) return 0;
        if (FT_UInt index = FT_Get_Char_Index(face, unicode)) return index;
        if (char32_t other = AlternativeUnicode(unicode)) return FT_Get_Char_Index(face, other);
        return 0;
      case CharKey::kGbEuc:
        return FT_Get_Char_Index(face, (FT_ULong{row_byte} << 8) | cell_byte);
      case CharKey::kGbGl:
        return FT_Get_Char_Index(face, (FT_ULong{row_byte & 0x7Fu} << 8) | (cell_byte & 0x7Fu));
    }
    return 0;
  }

  // The glyph's dots, 1 black, `width` x `rows` of the rendered bitmap.
  std::optional<std::vector<uint8_t>> Dots(const FT_Bitmap& source) const {
    const int width = static_cast<int>(source.width);
    const int rows = static_cast<int>(source.rows);
    std::vector<uint8_t> on(static_cast<size_t>(width) * rows, 0);
    if (source.pixel_mode == FT_PIXEL_MODE_BGRA) {
      for (int y = 0; y < rows; ++y) {
        const unsigned char* line = source.buffer + y * source.pitch;
        for (int x = 0; x < width; ++x) {
          // Colour glyphs: black wherever the glyph is at least half opaque.
          on[y * width + x] = line[4 * x + 3] >= 128;
        }
      }
      return on;
    }
    // Every other pixel mode as 8-bit values.
    FT_Bitmap converted;
    FT_Bitmap_Init(&converted);
    if (FT_Bitmap_Convert(library, &source, &converted, 1) != 0) {
      FT_Bitmap_Done(library, &converted);
      return std::nullopt;
    }
    // Black where the value reaches half.
    const int levels =
        source.pixel_mode == FT_PIXEL_MODE_MONO ? 2 : std::max<int>(2, source.num_grays);
    for (int y = 0; y < rows; ++y) {
      const unsigned char* line = converted.buffer + y * converted.pitch;
      for (int x = 0; x < width; ++x) on[y * width + x] = line[x] * 2 >= levels;
    }
    FT_Bitmap_Done(library, &converted);
    return on;
  }

  // The unhinted outline in the slot as dots, every stroke kept: a dot is
  // black where the outline covers at least half of it (two fifths below 96
  // dots), and where the scan converter's dropout control puts one because
  // a stroke thinner than a dot passes between the dots' centres (below 96
  // dots also at a stroke's end). `left` and `top` get the
  // position of the dots' top left corner.
  std::optional<std::vector<uint8_t>> StrokeKeepingDots(FT_Outline* outline, int* left, int* top,
                                                        int* width, int* rows) const {
    FT_BBox box;
    FT_Outline_Get_CBox(outline, &box);
    const int x0 = static_cast<int>(std::floor(box.xMin / 64.0));
    const int y0 = static_cast<int>(std::floor(box.yMin / 64.0));
    const int x1 = static_cast<int>(std::ceil(box.xMax / 64.0));
    const int y1 = static_cast<int>(std::ceil(box.yMax / 64.0));
    *left = x0;
    *top = y1;
    *width = std::max(0, x1 - x0);
    *rows = std::max(0, y1 - y0);
    const int w = *width, h = *rows;
    if (w == 0 || h == 0) return std::vector<uint8_t>();
    FT_Outline_Translate(outline, -x0 * 64L, -y0 * 64L);

    std::vector<uint8_t> grey_dots(static_cast<size_t>(w) * h, 0);
    FT_Bitmap target;
    FT_Bitmap_Init(&target);
    target.rows = static_cast<unsigned>(h);
    target.width = static_cast<unsigned>(w);
    target.pitch = w;
    target.buffer = grey_dots.data();
    target.num_grays = 256;
    target.pixel_mode = FT_PIXEL_MODE_GRAY;
    if (FT_Outline_Get_Bitmap(library, outline, &target) != 0) return std::nullopt;

    const int pitch = (w + 7) / 8;
    std::vector<uint8_t> mono(static_cast<size_t>(pitch) * h, 0);
    target.pitch = pitch;
    target.buffer = mono.data();
    target.num_grays = 2;
    target.pixel_mode = FT_PIXEL_MODE_MONO;
    outline->flags &= ~FT_OUTLINE_IGNORE_DROPOUTS;
    outline->flags |= FT_OUTLINE_SMART_DROPOUTS;
    if (size < kFineSize) outline->flags |= FT_OUTLINE_INCLUDE_STUBS;
    if (FT_Outline_Get_Bitmap(library, outline, &target) != 0) return std::nullopt;

    // At the coarser sizes a dot is black from two fifths covered, so that a
    // stroke of one and a half dots keeps most of its weight.
    const int black = size < kFineSize ? 102 : 128;
    std::vector<uint8_t> on(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        on[i] = grey_dots[i] >= black || (mono[y * pitch + x / 8] & (0x80u >> (x % 8))) != 0;
      }
    }
    return on;
  }

  // Loads and renders one glyph in black and white.
  std::optional<Ink> Render(FT_UInt index) const {
    if (FT_Load_Glyph(face, index, load_flags) != 0) return std::nullopt;
    FT_GlyphSlot slot = face->glyph;
    Ink ink;
    ink.advance = slot->advance.x;
    int width = 0, rows = 0, left = 0, top = 0;
    std::optional<std::vector<uint8_t>> dots;
    if (grey && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      dots = StrokeKeepingDots(&slot->outline, &left, &top, &width, &rows);
    } else {
      if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
          FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) {
        return std::nullopt;
      }
      width = static_cast<int>(slot->bitmap.width);
      rows = static_cast<int>(slot->bitmap.rows);
      left = slot->bitmap_left;
      top = slot->bitmap_top;
      if (width == 0 || rows == 0) return ink;
      dots = Dots(slot->bitmap);
    }
    if (!dots) return std::nullopt;
    if (width == 0 || rows == 0) return ink;
    const std::vector<uint8_t>& on = *dots;

    // Trim to the ink.
    int x0 = width, x1 = -1, y0 = rows, y1 = -1;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < width; ++x) {
        if (on[y * width + x]) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
      }
    }
    if (x1 < 0) return ink;
    ink.box.empty = false;
    ink.box.left = left + x0;
    ink.box.right = left + x1 + 1;
    ink.box.top = top - y0;
    ink.box.bottom = top - y1 - 1;
    const int w = x1 - x0 + 1;
    ink.dots.resize(static_cast<size_t>(w) * (y1 - y0 + 1));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) ink.dots[(y - y0) * w + (x - x0)] = on[y * width + x];
    }
    return ink;
  }

  // The ink of the reference ideographs at the current size, and the advance
  // of the first of them.
  Box ReferenceBox(long* advance) const {
    Box all;
    *advance = 0;
    for (const Reference& r : kReferences) {
      FT_UInt index = GlyphIndex(r.row_byte, r.cell_byte, r.unicode);
      if (index == 0) continue;
      std::optional<Ink> ink = Render(index);
      if (!ink) continue;
      if (*advance == 0) *advance = ink->advance;
      all.Add(ink->box);
    }
    return all;
  }

  // The reference ideographs' outline box in font units.
  std::optional<FT_BBox> ReferenceOutlineBox() const {
    std::optional<FT_BBox> all;
    for (const Reference& r : kReferences) {
      FT_UInt index = GlyphIndex(r.row_byte, r.cell_byte, r.unicode);
      if (index == 0) continue;
      if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) continue;
      if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
      FT_BBox box;
      FT_Outline_Get_CBox(&face->glyph->outline, &box);
      if (box.xMax <= box.xMin || box.yMax <= box.yMin) continue;
      if (!all) {
        all = box;
      } else {
        all->xMin = std::min(all->xMin, box.xMin);
        all->yMin = std::min(all->yMin, box.yMin);
        all->xMax = std::max(all->xMax, box.xMax);
        all->yMax = std::max(all->yMax, box.yMax);
      }
    }
    return all;
  }

  FT_UInt IndexOf(std::optional<GbPosition> gb, char32_t unicode) const;
  // A glyph larger than the square, drawn so that it fits; `size_26_6`
  // gets the size its outline was rendered at, 0 when its dots were
  // sampled down.
  std::optional<Ink> Shrunk(FT_UInt index, const Ink& big, long* size_26_6);
  // The outlines' size in 26.6 pixels per em as FreeType was given it.
  long Size26Dot6() const { return std::lround(pixels_per_em * 64); }

  bool SetPixelsPerEm(double ppem) {
    pixels_per_em = ppem;
    FT_F26Dot6 size26 = static_cast<FT_F26Dot6>(std::lround(ppem * 64));
    return FT_Set_Char_Size(face, size26, size26, 72, 72) == 0;
  }

  // Centres `box` (the ideographs' ink) in the square.
  void Place(const Box& box, long advance) {
    square_top = static_cast<int>(std::floor((box.top + box.bottom + size) / 2.0));
    pen_x = static_cast<int>(std::floor((size - box.left - box.right) / 2.0));
    ideograph_advance = advance > 0 ? advance : size * 64L;
  }

  FT_Error NewFace(const std::string& path, long index, FT_Face* out) const {
    if (in_memory) {
      return FT_New_Memory_Face(library, memory.data(), static_cast<FT_Long>(memory.size()), index,
                                out);
    }
    return FT_New_Face(library, path.c_str(), index, out);
  }

  // The steps of opening, each with the error that ends it.
  std::optional<Error> OpenFace(const std::string& path, std::optional<int> wanted,
                                std::string* face_note);
  std::optional<Error> SelectCharacterMap(const std::string& path);
  std::optional<Error> UseBitmaps(const std::string& path, int strike, std::string* how);
  std::optional<Error> ScaleOutlines(const std::string& path, bool hinting, std::string* how);
};

namespace {

// Only a regular file that can be read (a FIFO would block the open, a
// device never end), so that the message can say why a font does not open.
std::optional<Error> CheckFontPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return Error{"cannot open font " + path + ": not a regular file"};
  }
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
    return std::nullopt;
  }
  return Error{"cannot open font " + path + ": " + std::strerror(errno)};
}

// The font's bitmaps of `size` dots: their index, or -1; `sizes` lists the
// sizes it has.
int FindStrike(FT_Face face, int size, std::string* sizes) {
  int strike = -1;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const FT_Bitmap_Size& s = face->available_sizes[i];
    const int ppem = static_cast<int>((s.y_ppem + 32) >> 6);
    if (!sizes->empty()) *sizes += ", ";
    *sizes += std::to_string(ppem);
    if (strike < 0 && (ppem == size || (s.y_ppem == 0 && s.height == size))) strike = i;
  }
  return strike;
}

}  // namespace

GlyphRenderer::GlyphRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlyphRenderer::~GlyphRenderer() = default;

std::optional<Error> GlyphRenderer::Impl::OpenFace(const std::string& path,
                                                   std::optional<int> wanted,
                                                   std::string* face_note) {
  FT_Error error = NewFace(path, 0, &face);
  if (error != 0) {
    face = nullptr;
    return Error{"cannot read font " + path + ": " + FreeTypeMessage(error)};
  }
  const long faces = face->num_faces;
  std::vector<std::string> names;
  if (faces > 1) {
    names = FaceNames([&](long i, FT_Face* f) { return NewFace(path, i, f); }, faces);
  }
  int face_index = 0;
  if (wanted) {
    face_index = *wanted;
    if (face_index < 0 || face_index >= faces) {
      if (faces == 1) {
        return Error{"face " + std::to_string(face_index) + " is out of range: " + path +
                     " has one face (0)"};
      }
      return Error{"face " + std::to_string(face_index) + " is out of range: " + path + " has " +
                   std::to_string(faces) + " faces:" + FaceList(names)};
    }
    if (faces > 1) {
      *face_note = "face " + std::to_string(face_index) + " of " + std::to_string(faces) + ", " +
                   names[face_index];
    }
  } else if (faces > 1) {
    auto sc = std::find_if(names.begin(), names.end(),
                           [](const std::string& n) { return NameTellsSimplifiedChinese(n); });
    if (sc != names.end()) {
      face_index = static_cast<int>(sc - names.begin());
      *face_note = "face " + std::to_string(face_index) + " of " + std::to_string(faces) + ", " +
                   names[face_index] + ", chosen for simplified Chinese by its name";
    } else {
      *face_note = "face 0 of " + std::to_string(faces) + ", " + names[0] +
                   " (no face is named for simplified Chinese)";
    }
    *face_note += "; --face N takes another:" + FaceList(names);
  }
  if (face_index != 0) {
    FT_Done_Face(face);
    face = nullptr;
    error = NewFace(path, face_index, &face);
    if (error != 0) {
      face = nullptr;
      return Error{"cannot read face " + std::to_string(face_index) + " of " + path + ": " +
                   FreeTypeMessage(error)};
    }
  }
  return std::nullopt;
}

std::optional<Error> GlyphRenderer::Impl::SelectCharacterMap(const std::string& path) {
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
    key = CharKey::kUnicode;
    return std::nullopt;
  }
  if (FT_Select_Charmap(face, FT_ENCODING_PRC) == 0) {
    key = CharKey::kGbEuc;
    return std::nullopt;
  }
  const char* encoding = nullptr;
  const char* registry = nullptr;
  if (FT_Get_BDF_Charset_ID(face, &encoding, &registry) == 0 && registry &&
      (strncasecmp(registry, "GB2312", 6) == 0) && face->num_charmaps > 0) {
    FT_Set_Charmap(face, face->charmaps[0]);
    key = CharKey::kGbGl;
    return std::nullopt;
  }
  return Error{path + " has no Unicode or GB2312 character map"};
}

std::optional<Error> GlyphRenderer::Impl::UseBitmaps(const std::string& path, int index,
                                                     std::string* how) {
  strike = true;
  load_flags = FT_LOAD_TARGET_MONO;
  const FT_Error error =
      FT_IS_SCALABLE(face) ? FT_Set_Pixel_Sizes(face, size, size) : FT_Select_Size(face, index);
  if (error != 0) return Error{"cannot use the bitmaps of " + path + ": " + FreeTypeMessage(error)};
  *how = "its bitmaps of " + std::to_string(size) + " dots";
  long advance = 0;
  Box box = ReferenceBox(&advance);
  if (box.empty) {
    // No reference ideograph: the font's own line box.
    box.empty = false;
    box.left = 0;
    box.right = size;
    box.top = static_cast<int>(face->size->metrics.ascender >> 6);
    box.bottom = static_cast<int>(face->size->metrics.descender >> 6);
    if (box.Height() <= 0) {
      box.top = size * 7 / 8;
      box.bottom = box.top - size;
    }
  }
  Place(box, advance);
  return std::nullopt;
}

std::optional<Error> GlyphRenderer::Impl::ScaleOutlines(const std::string& path, bool hinting,
                                                        std::string* how) {
  grey = !hinting;
  load_flags = FT_LOAD_NO_BITMAP | (hinting ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING);
  // Scale so that the ideographs' ink fills the square less a margin of
  // one dot in 24 on each side.
  const int target = size - static_cast<int>(std::lround(size / 12.0));
  double units_w = face->units_per_EM;
  double units_h = face->units_per_EM;
  if (std::optional<FT_BBox> units = ReferenceOutlineBox()) {
    units_w = static_cast<double>(units->xMax - units->xMin);
    units_h = static_cast<double>(units->yMax - units->yMin);
  }
  double ppem = target * static_cast<double>(face->units_per_EM) / std::max(units_w, units_h);
  Box box;
  long advance = 0;
  // Rendering can widen the ink by a dot; step down until it fits.
  for (int attempt = 0; attempt < 12; ++attempt) {
    if (!SetPixelsPerEm(ppem)) return Error{"cannot scale the outlines of " + path};
    box = ReferenceBox(&advance);
    if (box.empty || (box.Width() <= target && box.Height() <= target)) break;
    ppem *= 0.98;
  }
  if (box.empty) {
    // No reference ideograph (a font without Chinese): the em across the
    // square, and the font's baseline on the dot row that the printer's
    // baseline runs through, three quarters down.
    box.empty = false;
    box.left = 0;
    box.right = static_cast<int>(std::lround(pixels_per_em));
    box.top = size * 3 / 4 + 1;
    box.bottom = box.top - size;
    advance = std::lround(pixels_per_em * 64);
  }
  Place(box, advance);
  char scale_text[32];
  std::snprintf(scale_text, sizeof scale_text, "%.1f", pixels_per_em);
  *how = std::string("outlines at ") + scale_text + " pixels per em";
  *how += hinting ? ", hinted" : ", every stroke kept";
  return std::nullopt;
}

Expected<std::unique_ptr<GlyphRenderer>> GlyphRenderer::Open(const std::string& path,
                                                             const RenderOptions& options) {
  if (!IsRenderSize(options.size)) {
    return Error{"glyph size " + std::to_string(options.size) + " is not 16, 24, 48 or 96"};
  }
  if (std::optional<Error> e = CheckFontPath(path)) return *e;
  auto impl = std::make_unique<Impl>();
  impl->size = options.size;
  if (FT_Init_FreeType(&impl->library) != 0) {
    impl->library = nullptr;
    return Error{"cannot start FreeType"};
  }
  if (IsGzipFile(path)) {
    Expected<std::vector<FT_Byte>> bytes = Gunzip(path);
    if (!bytes) return bytes.failure();
    impl->memory = std::move(*bytes);
    impl->in_memory = true;
  } else if (std::optional<std::string> cut = CutShortMessage(path)) {
    return Error{"cannot read font " + path + ": " + *cut};
  }
  std::string face_note;
  if (std::optional<Error> e = impl->OpenFace(path, options.face_index, &face_note)) return *e;
  if (std::optional<Error> e = impl->SelectCharacterMap(path)) return *e;

  FT_Face face = impl->face;
  std::string sizes;
  const int strike = FindStrike(face, options.size, &sizes);
  const bool scalable = FT_IS_SCALABLE(face);
  if (!scalable && strike < 0) {
    return Error{path + " is a bitmap font without glyphs of " + std::to_string(options.size) +
                 " x " + std::to_string(options.size) +
                 " dots (its sizes: " + (sizes.empty() ? "none" : sizes) + ")"};
  }
  std::string how;
  std::optional<Error> placed = strike >= 0 && (options.use_bitmaps || !scalable)
                                    ? impl->UseBitmaps(path, strike, &how)
                                    : impl->ScaleOutlines(path, options.hinting, &how);
  if (placed) return *placed;

  std::string name = face->family_name ? face->family_name : "unnamed font";
  if (face->style_name) name += std::string(" ") + face->style_name;
  std::unique_ptr<GlyphRenderer> renderer(new GlyphRenderer(std::move(impl)));
  renderer->description_ = name + ", " + how;
  renderer->face_note_ = face_note;
  return renderer;
}

FT_UInt GlyphRenderer::Impl::IndexOf(std::optional<GbPosition> gb, char32_t unicode) const {
  if (key != CharKey::kUnicode && !gb) return 0;
  return GlyphIndex(gb ? gb->row_byte : 0, gb ? gb->cell_byte : 0, unicode);
}

std::optional<Ink> GlyphRenderer::Impl::Shrunk(FT_UInt index, const Ink& big, long* size_26_6) {
  const double factor = static_cast<double>(size) / std::max(big.box.Width(), big.box.Height());
  *size_26_6 = 0;
  if (!strike) {
    // Outlines: rendered again at a smaller scale until they fit.
    const double ppem = pixels_per_em;
    std::optional<Ink> fitted;
    for (double f = factor; f > factor * 0.5; f *= 0.97) {
      if (!SetPixelsPerEm(ppem * f)) break;
      *size_26_6 = Size26Dot6();
      fitted = Render(index);
      if (!fitted || (fitted->box.Width() <= size && fitted->box.Height() <= size)) break;
    }
    SetPixelsPerEm(ppem);
    if (fitted && fitted->box.Width() <= size && fitted->box.Height() <= size) return fitted;
    *size_26_6 = 0;
  }
  // Bitmaps: sampled down, a dot black where any dot it stands for is.
  const int w = big.box.Width(), h = big.box.Height();
  Ink small;
  small.advance = big.advance;
  small.box.empty = false;
  const int sw = std::clamp(static_cast<int>(w * factor), 1, size);
  const int sh = std::clamp(static_cast<int>(h * factor), 1, size);
  small.box.left = 0;
  small.box.right = sw;
  small.box.top = sh;
  small.box.bottom = 0;
  small.dots.assign(static_cast<size_t>(sw) * sh, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!big.dots[y * w + x]) continue;
      const int sx = std::min(sw - 1, x * sw / w), sy = std::min(sh - 1, y * sh / h);
      small.dots[sy * sw + sx] = 1;
    }
  }
  return small;
}

int GlyphRenderer::FaceIndex() const { return static_cast<int>(impl_->face->face_index & 0xFFFF); }

double GlyphRenderer::PixelsPerEm() const { return impl_->strike ? 0 : impl_->pixels_per_em; }

bool GlyphRenderer::HasGlyph(std::optional<GbPosition> gb, char32_t unicode) const {
  return impl_->IndexOf(gb, unicode) != 0;
}

std::vector<char32_t> GlyphRenderer::UnicodeCharacters() const {
  std::vector<char32_t> result;
  if (impl_->key != CharKey::kUnicode) return result;
  FT_UInt index = 0;
  for (FT_ULong c = FT_Get_First_Char(impl_->face, &index); index != 0;
       c = FT_Get_Next_Char(impl_->face, c, &index)) {
    result.push_back(static_cast<char32_t>(c));
  }
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

namespace {

// Which edges of the square a joining glyph is drawn to.
struct Edges {
  bool left = false, right = false, top = false, bottom = false;
};

void SetDot(uint8_t* record, int n, int x, int y) {
  record[y * (n / 8) + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
}

// Carries the outermost ink of the record out to the edges asked for, so
// that a line ends on the square's edge and meets the next glyph's.
void ExtendToEdges(uint8_t* record, int n, const Edges& edges) {
  int x0 = n, x1 = -1, y0 = n, y1 = -1;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      if (!font_format::DotAt(record, n, x, y)) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return;
  for (int y = y0; y <= y1; ++y) {
    if (edges.left && font_format::DotAt(record, n, x0, y)) {
      for (int x = 0; x < x0; ++x) SetDot(record, n, x, y);
    }
    if (edges.right && font_format::DotAt(record, n, x1, y)) {
      for (int x = x1 + 1; x < n; ++x) SetDot(record, n, x, y);
    }
  }
  for (int x = 0; x < n; ++x) {
    if (edges.top && font_format::DotAt(record, n, x, y0)) {
      for (int y = 0; y < y0; ++y) SetDot(record, n, x, y);
    }
    if (edges.bottom && font_format::DotAt(record, n, x, y1)) {
      for (int y = y1 + 1; y < n; ++y) SetDot(record, n, x, y);
    }
  }
}

}  // namespace

bool GlyphRenderer::Draw(std::optional<GbPosition> gb, char32_t unicode, uint8_t* record) {
  const int n = impl_->size;
  std::memset(record, 0, font_format::RecordBytes(n));
  placement_.reset();
  FT_UInt index = impl_->IndexOf(gb, unicode);
  if (index == 0) return false;
  std::optional<Ink> ink = impl_->Render(index);
  if (!ink) return false;
  if (ink->box.empty) return true;  // a space

  const bool joins = JoinsItsNeighbours(unicode);
  Edges edges;
  if (joins && ink->advance > 0) {
    // A line that reaches (nearly) to the ends of its advance is meant to
    // run on into the next glyph's.
    const long reach = ink->advance / 8;
    edges.left = ink->box.left * 64L <= reach;
    edges.right = ink->advance - ink->box.right * 64L <= reach;
  }
  int col, row;
  bool cut = false;
  long size_26_6 = impl_->strike ? 0 : impl_->Size26Dot6();
  if ((ink->box.Width() > n || ink->box.Height() > n) && !joins) {
    // Larger than the square: smaller, whole and centred.
    std::optional<Ink> small = impl_->Shrunk(index, *ink, &size_26_6);
    if (!small) return false;
    ink = std::move(small);
    ++shrunk_;
    col = (n - ink->box.Width()) / 2;
    row = (n - ink->box.Height()) / 2;
  } else {
    const int w = ink->box.Width();
    const int h = ink->box.Height();
    col = impl_->pen_x + ink->box.left;
    const long ideo = impl_->ideograph_advance;
    if (ink->advance <= 0) {
      col = (n - w) / 2;
    } else if (std::labs(ink->advance - ideo) * 8 > ideo) {
      // Narrower or wider than an ideograph: centre its advance on the square.
      col += static_cast<int>(std::lround((ideo - ink->advance) / 128.0));
    }
    row = impl_->square_top - ink->box.top;

    // Keep the glyph whole: move it in. A joining glyph larger than the
    // square is centred and cut at its edges.
    bool moved = false;
    auto fit = [n, &moved, &cut](int pos, int extent) {
      if (extent > n) {
        cut = true;
        return (n - extent) / 2;
      }
      int fitted = std::clamp(pos, 0, n - extent);
      if (fitted != pos) moved = true;
      return fitted;
    };
    col = fit(col, w);
    row = fit(row, h);
    if (cut) {
      ++cut_;
    } else if (moved) {
      ++moved_;
    }
    if (joins) {
      edges.top = row <= n / 8;
      edges.bottom = row + h >= n - n / 8;
    }
  }

  const int w = ink->box.Width();
  const int h = ink->box.Height();
  for (int y = 0; y < h; ++y) {
    const int ry = row + y;
    if (ry < 0 || ry >= n) continue;
    for (int x = 0; x < w; ++x) {
      const int rx = col + x;
      if (rx < 0 || rx >= n || !ink->dots[y * w + x]) continue;
      SetDot(record, n, rx, ry);
    }
  }
  if (joins) ExtendToEdges(record, n, edges);
  if (size_26_6 > 0) {
    placement_ = OutlinePlacement{col - ink->box.left, row + ink->box.top, size_26_6};
  }
  return true;
}

bool NameTellsSimplifiedChinese(std::string_view name) {
  std::string word;
  auto tells = [](const std::string& w) {
    const std::string upper = tv::UpperCase(w);
    return upper == "SC" || upper == "CN" || upper == "GB" || upper == "PRC" || upper == "HANS" ||
           upper == "GBK" || upper == "GB18030" || upper == "SIMPLIFIED" || upper == "CHS";
  };
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += c;
      continue;
    }
    if (tells(word)) return true;
    word.clear();
  }
  return tells(word);
}

bool JoinsItsNeighbours(char32_t c) { return font_format::JoinsItsNeighbours(c); }

}  // namespace tv::mkcclib
