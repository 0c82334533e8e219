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
// glyph that would stick out of the square is moved in, so no glyph is cut.
// A font without the reference ideographs keeps its own line box (bitmap
// fonts) or puts its baseline on the printer's (outline fonts).
//
// Where the font holds bitmaps (strikes) of exactly the requested size they
// are used as they are; otherwise the outlines are rendered in black and
// white at the scale that fills the square.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/expected.h"
#include "tools/mkcclib/gb_unicode.h"

namespace mkcclib {

struct RenderOptions {
  int size = 24;            // dots per side: 16, 24 or 48
  int face_index = 0;       // face of a font collection
  bool use_bitmaps = true;  // the font's bitmaps of the size, when it has them
  bool hinting = true;      // the font's hinting when rendering outlines
};

class GlyphRenderer {
 public:
  // Opens the font and fixes the scale and placement. Errors: the file is
  // missing or unreadable, is no font, has no such face, has no character
  // map to find GB2312 characters by, or is a bitmap font without bitmaps of
  // the size.
  static tv::Expected<std::unique_ptr<GlyphRenderer>> Open(const std::string& path,
                                                       const RenderOptions& options);
  ~GlyphRenderer();
  GlyphRenderer(const GlyphRenderer&) = delete;
  GlyphRenderer& operator=(const GlyphRenderer&) = delete;

  // Draws the character of `gb` (Unicode `unicode`) into `record`, which has
  // font_format::RecordBytes(size) bytes and is cleared first. False when the font has no
  // glyph for it (the record is left blank).
  bool Draw(GbPosition gb, char32_t unicode, uint8_t* record);

  // "AR PL Foo Regular, outlines at 46.9 pixels per em", for the summary.
  const std::string& Description() const { return description_; }
  // Glyphs moved into the square so that they stay whole, and glyphs larger
  // than the square (cut at both sides).
  int MovedGlyphs() const { return moved_; }
  int CutGlyphs() const { return cut_; }

 private:
  struct Impl;
  explicit GlyphRenderer(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
  std::string description_;
  int moved_ = 0;
  int cut_ = 0;
};

}  // namespace mkcclib
