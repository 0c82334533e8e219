// Synthetic Chinese font files for tests: every glyph draws its own code,
// so a glyph that the printer received tells which record it came from.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/pcl2png/pcl_decoder.h"

namespace tv::test {

using pcl2png::Glyph48;

// Synthetic Chinese font files whose every glyph draws its own code: the
// record of (row byte r, cell byte c) starts with r, c and `tag`, and the
// rest is a pattern of r, c and the byte's place.
std::string SyntheticFontRecord(uint16_t code, int glyph_size, uint8_t tag);
// A whole file: `header` bytes of header, then the records of rows 1..87
// (with `skip`, rows 10..15 left out).
std::string SyntheticFontFile(int glyph_size, bool skip, int header = 0, uint8_t tag = 0);
// The code a printed 48 x 48 glyph shows, when it is exactly the record of
// that code from a synthetic font of this glyph size and tag (24 x 24
// records doubled dot by dot).
std::optional<uint16_t> IdentifySyntheticGlyph(const Glyph48& glyph, int glyph_size, uint8_t tag);

// A 96 x 96-dot record seeded by the code point: rows of strokes for one
// code point in `stroke_every` (they compress), `row_gap` dots apart, noise
// for the others (it does not), so that no cell passes for another's.
std::vector<uint8_t> FineNoiseRecord(char32_t c, int stroke_every, int row_gap);
// A 96-dot Unicode font file of `points` (put in increasing order, each
// once), each glyph `record_of(c)` stored compressed.
std::string FineUnicodeFontFile(std::vector<char32_t> points,
                                const std::function<std::vector<uint8_t>(char32_t)>& record_of);

}  // namespace tv::test
