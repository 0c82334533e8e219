#include "tolvane/printer/page_glyphs.h"

#include <algorithm>

#include "common/check.h"

namespace tv::tolvane {
namespace {

uint16_t HeldUses(uint32_t uses) {
  return static_cast<uint16_t>(std::min<uint32_t>(uses, PageGlyphs::kMostUses));
}

}  // namespace

void PageGlyphs::Load(const PageCodeList& list, const ResidentMap& resident,
                      const PendingUses& pending) {
  TV_CHECK(!list.glyph_refs, "a page of GbCodes");
  for (int p = 0; p < list.count; ++p) {
    const GbCode code = list.gb_codes[p];
    TV_CHECK(IsTableGbCode(code), "a page lists whole codes");
    const GlyphKey key = GbGlyphKey(code);
    TV_CHECK(key < resident.size() && key < pending.size() && resident.IsResident(key),
             "a character printed is in the printer");
    const FontSlot slot = resident[key];
    At(GbRowByte(code), GbCellByte(code)) =
        Entry{slot.font_id, slot.char_code, HeldUses(pending[key])};
  }
}

void PageGlyphs::Unload(const PageCodeList& list, PendingUses& pending) {
  for (int p = 0; p < list.count; ++p) {
    const GbCode code = list.gb_codes[p];
    Entry& entry = At(GbRowByte(code), GbCellByte(code));
    uint32_t& uses = pending[GbGlyphKey(code)];
    uses -= HeldUses(uses) - entry.uses_left;
    entry = Entry{};
  }
}

}  // namespace tv::tolvane
