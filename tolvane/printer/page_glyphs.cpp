#include "tolvane/printer/page_glyphs.h"

#include <algorithm>

#include "common/check.h"

namespace tv::tolvane {
namespace {

uint16_t HeldUses(uint32_t uses) {
  return static_cast<uint16_t>(std::min<uint32_t>(uses, PageGlyphs::kMostUses));
}

}  // namespace

// Both loops read the tables through pointers held in locals: the entries
// they write are bytes, which could otherwise be taken to change them.
void PageGlyphs::Load(const PageCodeList& list, const ResidentMap& resident,
                      const PendingUses& pending) {
  TV_CHECK(!list.glyph_refs, "a page of GbCodes");
  if (list.count == 0) return;
  const GbCode* const codes = list.gb_codes.data();
  const int count = list.count;
  const size_t keys = std::min(resident.size(), pending.size());
  const FontSlot* const slots = &resident[GlyphKey(0)];
  const uint32_t* const uses = pending.begin();
  Entry* const entries = entries_.data();
  for (int p = 0; p < count; ++p) {
    const GbCode code = codes[p];
    TV_CHECK(IsTableGbCode(code), "a page lists whole codes");
    // A code's entry stands where its key does in a table in GB2312 order.
    const GlyphKey key = GbGlyphKey(code);
    TV_CHECK(key < keys, "a page lists codes of the font");
    const FontSlot slot = slots[key];
    TV_CHECK(slot.font_id != 0, "a character printed is in the printer");
    entries[key] = Entry{slot.font_id, slot.char_code, HeldUses(uses[key])};
  }
}

void PageGlyphs::Unload(const PageCodeList& list, PendingUses& pending) {
  if (list.count == 0) return;
  const GbCode* const codes = list.gb_codes.data();
  const int count = list.count;
  uint32_t* const uses = &pending[GlyphKey(0)];
  Entry* const entries = entries_.data();
  for (int p = 0; p < count; ++p) {
    const GlyphKey key = GbGlyphKey(codes[p]);
    Entry& entry = entries[key];
    uint32_t& left = uses[key];
    left -= HeldUses(left) - entry.uses_left;
    entry = Entry{};
  }
}

}  // namespace tv::tolvane
