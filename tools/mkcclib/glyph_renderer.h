// Draws the glyphs of a font that FreeType reads (TrueType, OpenType and
// their collections, BDF, PCF, ...) into the square dot records of a
// Chinese bitmap font file.
//
// Placement: one transform for every glyph of the font. It is fixed from a
// few reference ideographs (国, 中, 一, ...): their ink, taken together, is
// centred in the square and fills it but for a small margin, so ideographs
// fill their square, and every other glyph keeps the place that the font's
// designer gave it relative to them (the ideographic full stop in the lower
// left, a dash in the middle). The square's centre is the centre of the
// printer's 48 x 48 cell, which stands 36 dots above and 12 below the
// baseline that the printer's ASCII font sits on, so the ideographs centre
// on the height of its capitals. A glyph narrower than an ideograph's
// advance (a proportional middle dot, say) is centred on the square, and a
// glyph that would stick out of the square is moved in. A glyph larger than
// the square is drawn smaller so that it fits whole (outlines at a smaller
// scale, bitmaps sampled down) and centred, except box drawing, block
// elements and dashes, which are centred and cut at the square's edges so
// that they join their neighbours as the font means them to.
// A font without the reference ideographs keeps its own line box (bitmap
// fonts) or puts its baseline on the printer's (outline fonts).
//
// Where the font holds bitmaps (strikes) of exactly the requested size they
// are used as they are; otherwise the outlines are rendered at the scale
// that fills the square, without the font's hinting: a dot is black where
// the outline covers at least half of it, and where the scan converter's
// dropout control puts one for a stroke thinner than a dot, so no stroke is
// lost. When asked for, they are rendered in black and white with the
// font's hinting instead (which at small sizes can drop a thin stroke or a
// whole glyph). Lines of box drawing
// that reach the ends of their advance are carried to the square's edges.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "tools/mkcclib/gb_unicode.h"

namespace tv::mkcclib {

// The glyph sizes mkcclib draws: 16, 24 and 48 for either kind of file, 96
// for a Unicode font file.
inline constexpr bool IsRenderSize(int size) {
  return size == 16 || size == 24 || size == 48 || size == 96;
}

struct RenderOptions {
  int size = 24;  // dots per side: 16, 24, 48 or 96
  // Face of a font collection; without one, the face whose name tells
  // simplified Chinese, else face 0.
  std::optional<int> face_index;
  bool use_bitmaps = true;  // the font's bitmaps of the size, when it has them
  bool hinting = false;     // the font's hinting instead of keeping every stroke
};

// Where the last glyph drawn from an outline lies in its record: the dot
// whose top left corner is the glyph's origin (pen position on the
// baseline), and the size it was rendered at (26.6 pixels per em). The
// outline at this size, moved by (x, y) dots, covers the record's dots.
struct OutlinePlacement {
  int origin_x = 0;  // dots from the record's left edge
  int origin_y = 0;  // dots from the record's top edge down to the baseline
  long size_26_6 = 0;
};

class GlyphRenderer {
 public:
  // Opens the font and fixes the scale and placement. Errors: the file is
  // missing or unreadable, is no font, is cut short, has no such face (the
  // message lists the faces by name), has no character map to find
  // characters by, or is a bitmap font without bitmaps of the size.
  static Expected<std::unique_ptr<GlyphRenderer>> Open(const std::string& path,
                                                       const RenderOptions& options);
  ~GlyphRenderer();
  GlyphRenderer(const GlyphRenderer&) = delete;
  GlyphRenderer& operator=(const GlyphRenderer&) = delete;

  // Draws the character `unicode` (GB2312 position `gb`, if it has one, for
  // fonts whose character map is by GB code) into `record`, which has
  // RecordBytes(size) bytes and is cleared first. False when the font has no
  // glyph for it (the record is left blank).
  bool Draw(std::optional<GbPosition> gb, char32_t unicode, uint8_t* record);
  // Where the glyph Draw drew last lies; nothing when it came from the
  // font's bitmaps, was sampled down from them, or is blank.
  const std::optional<OutlinePlacement>& LastPlacement() const { return placement_; }
  // Whether Draw would find a glyph.
  bool HasGlyph(std::optional<GbPosition> gb, char32_t unicode) const;
  // The characters of the font's Unicode character map, in increasing
  // order; empty for a font whose map is by GB code.
  std::vector<char32_t> UnicodeCharacters() const;

  // "AR PL Foo Regular, outlines at 46.9 pixels per em", for the summary.
  const std::string& Description() const { return description_; }
  // Of a collection: which face was used and how it was chosen; else "".
  const std::string& FaceNote() const { return face_note_; }
  // The face of the file drawn from.
  int FaceIndex() const;
  // The scale of the outlines in pixels per em; 0 when the font's bitmaps
  // are used.
  double PixelsPerEm() const;
  // Glyphs moved into the square so that they stay whole, glyphs larger
  // than the square drawn smaller, and joining glyphs (box drawing, dashes)
  // cut at the square's edges.
  int MovedGlyphs() const { return moved_; }
  int ShrunkGlyphs() const { return shrunk_; }
  int CutGlyphs() const { return cut_; }

 private:
  struct Impl;
  explicit GlyphRenderer(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
  std::string description_;
  std::string face_note_;
  int moved_ = 0;
  int shrunk_ = 0;
  int cut_ = 0;
  std::optional<OutlinePlacement> placement_;
};

// Whether the name of a face says that it is the one for simplified Chinese
// ("Noto Serif CJK SC", "... GB", "... Hans", "Simplified").
bool NameTellsSimplifiedChinese(std::string_view name);

// Glyphs that are meant to touch the edges of their cell and join the next:
// box drawing, block elements, dashes.
bool JoinsItsNeighbours(char32_t c);

}  // namespace tv::mkcclib
