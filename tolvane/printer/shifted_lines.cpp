#include "tolvane/printer/shifted_lines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "common/check.h"
#include "common/pcl/printer_commands.h"
#include "tolvane/printer/printer_setup.h"

namespace tv::tolvane {
namespace {

// How a run's font is put in place: it is the other font already (a shift),
// it is selected where the printing font stands, or it is selected as the
// other font and shifted to.
enum class Step : uint8_t { kNone, kShift, kSelectHere, kSelectOther };

// For one run of the plan's search: how the two states it may reach
// otherwise than by a selection where the font prints were reached.
struct Turn {
  struct Way {
    uint32_t from_other = 0;
    Step step = Step::kNone;
    bool taken = false;
  };
  bool taken = false;        // a run in another font than the one printing
  uint32_t before = 0;       // the font printing before it, as the other font
  std::array<Way, 2> way{};  // into (before, not shifted) and (before, shifted)
};

// The working tables, kept from page to page.
struct Work {
  // The page's text without selections and shifts, and its runs of one
  // font: the font and where the run begins in the text.
  std::string text;
  size_t text_size = 0;
  std::vector<int> run_fonts;
  std::vector<size_t> run_starts;
  // The plan, per run: the step and whether the secondary font printed
  // before it.
  std::vector<Step> steps;
  std::vector<uint8_t> shifted_before;
  bool end_selects_ascii = false;  // after the last run
  // The plan's search: the cost of each state, and each run's turn.
  std::vector<Turn> turns;
  std::vector<int64_t> cost;
  std::array<int, 257> font_index{};
  std::vector<int> fonts;           // of the page, by index
  std::vector<int64_t> select_of;   // a selection's bytes, by font index
  std::vector<uint32_t> run_index;  // each run's font index
};

Work& WorkTables() {
  static thread_local Work work;
  return work;
}

size_t SelectionBytes(int font) {
  // "\e(#X" or "\e)#X"
  return 3 + (font >= 100 ? 3 : font >= 10 ? 2 : 1);
}

char* PutSelection(char* at, bool secondary, int font) {
  *at++ = '\x1b';
  *at++ = secondary ? ')' : '(';
  at = std::to_chars(at, at + 3, font).ptr;
  *at++ = 'X';
  return at;
}

// A move over a run of `count` spaces where it is fewer bytes than the
// spaces, else empty (it never is for up to seven: "\e&a+60H" is one space).
std::string MoveOverSpaces(const ShiftedLinesInput& in, size_t count) {
  if (in.space_decipoints == 0 || count <= 7) return {};
  std::string move = pcl::RightMoveCommand(static_cast<unsigned>(count) * in.space_decipoints);
  if (move.size() >= count) move.clear();
  return move;
}

// The page's text without its selections and shifts into w.text, with
// where each run of one font begins in it; counts down the uses of the
// characters printed (in the order the default form does).
void ReadRuns(const ShiftedLinesInput& in, Work& w) {
  w.run_fonts.clear();
  w.run_starts.clear();
  // At most a byte for each byte of the lines and a line feed for each.
  size_t bound = 0;
  for (int n = 1; n <= in.page.PageSize(); ++n) bound += in.page.Line(n).size() + 1;
  if (w.text.size() < bound) w.text.resize(std::max(bound, 2 * w.text.size()));
  char* const text = w.text.data();
  char* at = text;
  int run_font = kUnknownFont;
  auto put = [&](int font, uint8_t byte) {
    if (font != run_font) {
      w.run_fonts.push_back(font);
      w.run_starts.push_back(static_cast<size_t>(at - text));
      run_font = font;
    }
    *at++ = static_cast<char>(byte);
  };
  for (int n = 1; n <= in.page.PageSize(); ++n) {
    const std::span<const uint8_t> line = in.page.Line(n);
    const uint8_t* j = line.data();
    const uint8_t* const end = j + line.size();
    const bool wraps = line.size() > in.columns_before_wrap;
    while (j < end) {
      const uint8_t b = *j;
      if (b == ' ') {
        const uint8_t* k = j;
        while (k < end && *k == ' ') ++k;
        const auto count = static_cast<size_t>(k - j);
        j = k;
        if (j == end && !wraps) break;  // nothing printed after them
        if (const std::string move = wraps ? std::string() : MoveOverSpaces(in, count);
            !move.empty()) {
          at = std::copy(move.begin(), move.end(), at);
        } else {
          at = std::fill_n(at, count, ' ');
        }
        continue;
      }
      if (b <= 0xA0) {
        put(static_cast<int>(kShiftedAsciiFontId), b);
        ++j;
        continue;
      }
      if (end - j < 2) break;  // never: lines hold whole codes
      if (!in.keys_of.refs) {
        TV_CHECK(IsTableGbCode(MakeGbCode(b, j[1])), "a line holds whole codes");
      }
      const GlyphKey key = in.keys_of.Of(b, j[1]);
      TV_CHECK(key < in.glyphs && in.slots[key].font_id != 0,
               "a character printed is in the printer");
      const FontSlot slot = in.slots[key];
      put(slot.font_id, slot.char_code);
      uint32_t& uses = in.pending[key];
      // The pre-scan counted every use printed; one more would be a miscount.
      TV_CHECK(uses > 0, "a character printed has a use counted");
      if (--uses == 0) in.cache.NoteLastUse(key);
      j += 2;
    }
    *at++ = pcl::kLineFeed;
  }
  w.text_size = static_cast<size_t>(at - text);
}

// The plan for the page's runs with the fewest bytes of selections and
// shifts. The font printing is always that of the run before, so a state
// is the other font in place (one of the page's fonts, or unknown) and
// whether the secondary font is printing. At each run every state may
// select the run's font where it prints, at the same cost, so that cost is
// added to all of them at once (`added`); only the two states whose other
// font becomes the one printing before can be reached another way (a shift
// to the font in place, or a selection there and a shift), and only those
// are worked out and remembered, which keeps a run's work to a look over
// the page's fonts.
void PlanRuns(int primary, Work& w) {
  // Every entry of these is written below.
  const size_t runs = w.run_fonts.size();
  if (w.steps.size() < runs) {
    w.steps.resize(runs);
    w.shifted_before.resize(runs);
    w.turns.resize(runs);
  }
  w.end_selects_ascii = false;
  if (runs == 0) return;
  w.fonts.clear();
  w.font_index.fill(-1);
  w.run_index.resize(runs);
  w.select_of.clear();
  for (size_t r = 0; r < runs; ++r) {
    const int font = w.run_fonts[r];
    int& index = w.font_index[static_cast<size_t>(font)];
    if (index < 0) {
      index = static_cast<int>(w.fonts.size());
      w.fonts.push_back(font);
      w.select_of.push_back(static_cast<int64_t>(SelectionBytes(font)));
    }
    w.run_index[r] = static_cast<uint32_t>(index);
  }
  const size_t unknown = w.fonts.size();
  const size_t others = unknown + 1;
  auto index_of = [&](int font) {
    const int index = font == kUnknownFont ? -1 : w.font_index[static_cast<size_t>(font)];
    return index < 0 ? unknown : static_cast<size_t>(index);
  };
  // cost[shifted * others + other] + added: the fewest bytes to the state.
  constexpr int64_t kNever = int64_t{1} << 40;
  w.cost.assign(2 * others, kNever);
  w.cost[unknown] = 0;
  int64_t added = 0;
  // The cheapest other font of each row: a state's stored cost only ever
  // falls, so only the state that changes can become it.
  size_t cheapest[2] = {unknown, 0};
  size_t before = index_of(primary);
  for (size_t r = 0; r < runs; ++r) {
    const size_t target = w.run_index[r];
    Turn& turn = w.turns[r];
    turn.taken = target != before;
    if (!turn.taken) continue;  // the first run, in the font printing
    const int64_t select = w.select_of[target];
    turn.before = static_cast<uint32_t>(before);
    // The ways into (before, !shifted), from the costs as they stand.
    int64_t into[2];
    for (int shifted = 0; shifted < 2; ++shifted) {
      const int64_t* row = &w.cost[static_cast<size_t>(shifted) * others];
      const size_t best_other = cheapest[shifted];
      Turn::Way& way = turn.way[1 - shifted];
      way.from_other = static_cast<uint32_t>(best_other);
      way.step = Step::kSelectOther;
      into[1 - shifted] = row[best_other] + added + select + 1;
      if (row[target] + added + 1 <= into[1 - shifted]) {
        into[1 - shifted] = row[target] + added + 1;
        way.from_other = static_cast<uint32_t>(target);
        way.step = Step::kShift;
      }
    }
    // Every state: the font selected where it prints.
    added += select;
    for (int shifted = 0; shifted < 2; ++shifted) {
      int64_t& at = w.cost[static_cast<size_t>(shifted) * others + before];
      Turn::Way& way = turn.way[shifted];
      way.taken = into[shifted] < at + added;
      if (way.taken) {
        at = into[shifted] - added;
        const int64_t* row = &w.cost[static_cast<size_t>(shifted) * others];
        if (at < row[cheapest[shifted]]) cheapest[shifted] = before;
      }
    }
    before = target;
  }
  const int printing = w.fonts[before];
  // The lines end shifted in, in the ASCII font (for the page-number line
  // and the next page's first spaces).
  const int ascii = static_cast<int>(kShiftedAsciiFontId);
  const int ascii_index = w.font_index[static_cast<size_t>(ascii)];
  const auto select_ascii = static_cast<int64_t>(SelectionBytes(ascii));
  size_t best = 0;
  int64_t best_cost = kNever;
  for (size_t at = 0; at < 2 * others; ++at) {
    if (w.cost[at] >= kNever) continue;
    const bool shifted = at >= others;
    const size_t other = at % others;
    const bool ascii_primary =
        shifted ? ascii_index >= 0 && other == static_cast<size_t>(ascii_index) : printing == ascii;
    const int64_t cost = w.cost[at] + (shifted ? 1 : 0) + (ascii_primary ? 0 : select_ascii);
    if (cost < best_cost) {
      best_cost = cost;
      best = at;
      w.end_selects_ascii = !ascii_primary;
    }
  }
  // Back from the end: a state stays through a run by a selection where it
  // prints, unless the run reached it another way.
  bool shifted = best >= others;
  size_t other = best % others;
  for (size_t r = runs; r-- > 0;) {
    const Turn& turn = w.turns[r];
    if (!turn.taken) {
      w.steps[r] = Step::kNone;
    } else if (other == turn.before && turn.way[shifted ? 1 : 0].taken) {
      const Turn::Way& way = turn.way[shifted ? 1 : 0];
      w.steps[r] = way.step;
      other = way.from_other;
      shifted = !shifted;
    } else {
      w.steps[r] = Step::kSelectHere;
    }
    w.shifted_before[r] = shifted ? 1 : 0;
  }
}

}  // namespace

size_t WriteShiftedLines(const ShiftedLinesInput& in, std::string& out, int& primary,
                         bool& gave_ascii_font_anew) {
  Work& w = WorkTables();
  ReadRuns(in, w);
  // A font ID that names the ASCII font before: a first run of ASCII in
  // the primary font as it stands prints there; the ID gets the new font
  // before the next run (or the first), which the plan begins at, the
  // primary font unknown unless a soft font.
  const int ascii = static_cast<int>(kShiftedAsciiFontId);
  gave_ascii_font_anew = false;
  if (!in.ascii_font_anew.empty()) {
    const size_t kept = primary == ascii && !w.run_fonts.empty() && w.run_fonts[0] == ascii ? 1 : 0;
    if (kept < w.run_fonts.size()) {
      gave_ascii_font_anew = true;
      w.run_fonts.erase(w.run_fonts.begin(), w.run_fonts.begin() + static_cast<ptrdiff_t>(kept));
      w.run_starts.erase(w.run_starts.begin(), w.run_starts.begin() + static_cast<ptrdiff_t>(kept));
      if (primary == ascii) primary = kUnknownFont;
    }
  }
  PlanRuns(primary, w);
  // The text with at most a selection and a shift before each run, the
  // ASCII font anew, and the page's end.
  const size_t bound = w.text_size + 8 * w.run_fonts.size() + 16 +
                       (gave_ascii_font_anew ? in.ascii_font_anew.size() : 0);
  if (out.size() < bound) out.resize(std::max(bound, 2 * out.size()));
  char* at = out.data();
  const char* const text = w.text.data();
  bool shifted = false;
  size_t copied = 0;
  for (size_t run = 0; run < w.run_fonts.size(); ++run) {
    const size_t start = w.run_starts[run];
    at = std::copy(text + copied, text + start, at);
    copied = start;
    if (run == 0 && gave_ascii_font_anew) {
      at = std::copy(in.ascii_font_anew.begin(), in.ascii_font_anew.end(), at);
    }
    const int font = w.run_fonts[run];
    TV_CHECK(shifted == (w.shifted_before[run] != 0), "the plan follows the shifts");
    switch (w.steps[run]) {
      case Step::kNone:
        break;
      case Step::kShift:
        shifted = !shifted;
        *at++ = shifted ? pcl::kShiftOut : pcl::kShiftIn;
        break;
      case Step::kSelectHere:
        at = PutSelection(at, shifted, font);
        if (!shifted) primary = font;
        break;
      case Step::kSelectOther:
        at = PutSelection(at, !shifted, font);
        if (shifted) primary = font;
        shifted = !shifted;
        *at++ = shifted ? pcl::kShiftOut : pcl::kShiftIn;
        break;
    }
  }
  at = std::copy(text + copied, text + w.text_size, at);
  if (w.end_selects_ascii) {
    at = PutSelection(at, false, static_cast<int>(kShiftedAsciiFontId));
    primary = static_cast<int>(kShiftedAsciiFontId);
  }
  if (shifted) *at++ = pcl::kShiftIn;
  return static_cast<size_t>(at - out.data());
}

}  // namespace tv::tolvane
