#include "tools/mkcclib/unicode_font_builder.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "common/font_format/glyph_record.h"
#include "common/font_format/unicode_font.h"
#include "tools/mkcclib/compatibility_ideographs.h"
#include "tools/mkcclib/output_file.h"

namespace tv::mkcclib {
namespace {

struct UnicodeBlock {
  char32_t first, last;
  const char* name;
  bool ideographs;  // CJK ideographs: a font must have some to be built from
};

// The blocks a Unicode font file takes from its font, in code point order.
constexpr UnicodeBlock kBlocks[] = {
    {0x0370, 0x03FF, "Greek", false},
    {0x0400, 0x04FF, "Cyrillic", false},
    {0x1100, 0x11FF, "hangul jamo", false},
    {0x2500, 0x257F, "box drawing", false},
    {0x2E80, 0x2FDF, "CJK radicals", false},
    {0x3000, 0x303F, "CJK symbols and punctuation", false},
    {0x3040, 0x309F, "hiragana", false},
    {0x30A0, 0x30FF, "katakana", false},
    {0x3100, 0x312F, "bopomofo", false},
    {0x3130, 0x318F, "hangul compatibility jamo", false},
    {0x31A0, 0x31BF, "bopomofo extended", false},
    {0x31F0, 0x31FF, "katakana phonetic extensions", false},
    {0x3200, 0x32FF, "enclosed CJK letters and months", false},
    {0x3300, 0x33FF, "CJK compatibility", false},
    {0x3400, 0x4DBF, "CJK ideographs extension A", true},
    {0x4E00, 0x9FFF, "CJK unified ideographs", true},
    {0xAC00, 0xD7AF, "hangul syllables", false},
    {0xF900, 0xFAFF, "CJK compatibility ideographs", true},
    {0xFE30, 0xFE4F, "CJK compatibility forms", false},
    {0xFF00, 0xFFEF, "half-width and full-width forms", false},
    {0x20000, 0x2A6DF, "CJK ideographs extension B", true},
    {0x2F800, 0x2FA1F, "CJK compatibility ideographs supplement", true},
};
constexpr int kOtherBlock = static_cast<int>(std::size(kBlocks));  // GB2312 and BIG5 symbols

// Characters whose glyph is blank by design.
bool IsSpace(char32_t c) {
  return c == 0x3000 || c == 0x00A0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0;
}

// The block of `c`, or kOtherBlock.
int BlockOf(char32_t c) {
  for (int i = 0; i < kOtherBlock; ++i) {
    if (c >= kBlocks[i].first && c <= kBlocks[i].last) return i;
  }
  return kOtherBlock;
}

}  // namespace

Expected<UnicodeBuildReport> BuildUnicodeFontFile(const BuildOptions& options,
                                                  const ProgressFn& progress) {
  const int size = options.render.size;
  // Glyphs of 96 dots are stored compressed (a file of 24 or 48 dots keeps
  // the layout that every version of the driver reads).
  const bool compressed = size == font_format::kFineGlyphSize;
  if (!font_format::IsUnicodeGlyphSize(size, font_format::kCompressedUnicodeFontVersion)) {
    return Error{"glyph size " + std::to_string(size) +
                 " is not 24, 48 or 96 (a Unicode font file)"};
  }
  Expected<GbUnicodeTable> table = GbUnicodeTable::Build();
  if (!table) return Error{table.error()};
  Expected<std::vector<char32_t>> big5 = Big5Characters();
  if (!big5) return Error{big5.error()};
  Expected<std::unique_ptr<GlyphRenderer>> opened =
      GlyphRenderer::Open(options.font_path, options.render);
  if (!opened) return Error{opened.error()};
  GlyphRenderer& renderer = **opened;

  // The GB2312 position of each GB2312 character, for fonts whose map is
  // by GB code.
  std::unordered_map<char32_t, GbPosition> gb_of;
  for (int row = 1; row <= font_format::kRowsInFile; ++row) {
    for (int cell = 1; cell <= font_format::kCellsPerRow; ++cell) {
      if (char32_t c = table->At(row, cell)) {
        gb_of.emplace(
            c, GbPosition{static_cast<uint8_t>(0xA0 + row), static_cast<uint8_t>(0xA0 + cell)});
      }
    }
  }
  // (Either code point of a character charted two ways.)
  auto gb = [&gb_of](char32_t c) -> std::optional<GbPosition> {
    auto it = gb_of.find(c);
    if (it == gb_of.end()) it = gb_of.find(AlternativeUnicode(c));
    if (it == gb_of.end()) return std::nullopt;
    return it->second;
  };

  // The characters to draw: those of the blocks in the font's map, and the
  // GB2312 and BIG5 characters it has a glyph for (through another code
  // point, for some symbols).
  std::vector<char32_t> wanted;
  for (char32_t c : renderer.UnicodeCharacters()) {
    if (BlockOf(c) != kOtherBlock) wanted.push_back(c);
  }
  for (const auto& [c, position] : gb_of) wanted.push_back(c);
  wanted.insert(wanted.end(), big5->begin(), big5->end());
  // Both characters of a pair that converters chart differently (the
  // middle dot U+00B7 and U+30FB, the dashes U+2014 and U+2015, ...), so
  // that text converted either way finds its glyph.
  for (size_t i = 0, n = wanted.size(); i < n; ++i) {
    if (char32_t other = AlternativeUnicode(wanted[i]); other >= 0x80) wanted.push_back(other);
  }
  // Compatibility ideographs that the font may lack a glyph of its own for.
  for (const CompatibilityIdeograph& e : CompatibilityIdeographs())
    wanted.push_back(e.compatibility);
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::vector<char32_t> candidates;
  for (char32_t c : wanted) {
    const char32_t canonical = CanonicalIdeograph(c);
    if (renderer.HasGlyph(gb(c), c) || (canonical && renderer.HasGlyph(gb(canonical), canonical))) {
      candidates.push_back(c);
    }
  }

  // Every glyph drawn first: one that is empty in the font is left out
  // (the character then counts as missing when printed), but for the
  // characters that are spaces.
  UnicodeBuildReport report;
  report.font_description = renderer.Description();
  report.face_note = renderer.FaceNote();
  const int record_bytes = font_format::RecordBytes(size);
  std::vector<char32_t> code_points;
  std::vector<uint8_t> records;
  records.reserve(candidates.size() * record_bytes);
  std::vector<uint8_t> record(record_bytes);
  std::vector<int> stored_bytes;  // of each record, when compressed
  constexpr size_t kRun = 94;     // progress by runs of glyphs
  const int total = static_cast<int>((candidates.size() + kRun - 1) / kRun);
  auto blank = [&record]() {
    return std::all_of(record.begin(), record.end(), [](uint8_t b) { return b == 0; });
  };
  for (size_t i = 0; i < candidates.size(); ++i) {
    const char32_t c = candidates[i];
    bool drawn = renderer.Draw(gb(c), c, record.data()) && !blank();
    if (!drawn) {
      if (const char32_t canonical = CanonicalIdeograph(c)) {
        drawn = renderer.Draw(gb(canonical), canonical, record.data()) && !blank();
        report.equivalents += drawn;
      }
    }
    if (drawn || IsSpace(c)) {
      code_points.push_back(c);
      if (compressed) {
        const size_t at = records.size();
        records.resize(at + record_bytes);
        const size_t n = font_format::PackRecord(record, size, &records[at]);
        records.resize(at + n);
        stored_bytes.push_back(static_cast<int>(n));
      } else {
        records.insert(records.end(), record.begin(), record.end());
      }
    } else if (renderer.HasGlyph(gb(c), c)) {
      ++report.empty;
    }
    if (progress && ((i + 1) % kRun == 0 || i + 1 == candidates.size())) {
      progress(static_cast<int>(i / kRun) + 1, total);
    }
  }

  std::vector<int> per_block(kOtherBlock + 1, 0);
  bool ideographs = false;
  for (char32_t c : code_points) {
    const int block = BlockOf(c);
    ++per_block[block];
    if (block != kOtherBlock && kBlocks[block].ideographs) ideographs = true;
  }
  if (!ideographs) {
    return Error{options.font_path + " has no CJK ideographs (it has " +
                 std::to_string(code_points.size()) +
                 " other characters of a Unicode font file); no file written"};
  }
  Expected<std::vector<uint8_t>> prologue =
      compressed ? font_format::CompressedUnicodeFontPrologue(size, code_points, stored_bytes)
                 : font_format::UnicodeFontPrologue(size, code_points);
  if (!prologue) return Error{prologue.error()};

  OutputFile out(options.output_path);
  if (std::optional<Error> e = out.Create()) return *e;
  if (std::optional<Error> e = out.Write(prologue->data(), prologue->size())) return *e;
  if (std::optional<Error> e = out.Write(records.data(), records.size())) return *e;
  if (std::optional<Error> e = out.Commit()) return *e;

  report.glyphs = static_cast<int>(code_points.size());
  for (int i = 0; i <= kOtherBlock; ++i) {
    if (per_block[i] == 0) continue;
    report.blocks.push_back(
        {i == kOtherBlock ? "other GB2312 and BIG5 symbols" : kBlocks[i].name, per_block[i]});
  }
  auto held = [&code_points](char32_t c) {
    return std::binary_search(code_points.begin(), code_points.end(), c);
  };
  report.gb2312_all = static_cast<int>(gb_of.size());
  for (const auto& [c, position] : gb_of) report.gb2312 += held(c);
  report.big5_all = static_cast<int>(big5->size());
  for (char32_t c : *big5) report.big5 += held(c);
  report.moved = renderer.MovedGlyphs();
  report.shrunk = renderer.ShrunkGlyphs();
  report.cut = renderer.CutGlyphs();
  report.bytes = static_cast<int64_t>(prologue->size()) + static_cast<int64_t>(records.size());
  return report;
}

}  // namespace tv::mkcclib
