#include "tolvane/printer/shifted_lines.h"

#include <array>
#include <charconv>
#include <limits>
#include <vector>

#include "common/check.h"
#include "common/pcl/printer_commands.h"
#include "tolvane/printer/printer_setup.h"

namespace tv::tolvane {
namespace {

// One piece of a page in the shifted form.
enum class Piece : uint8_t {
  kByte,    // `byte` in font `font`
  kSpaces,  // `count` spaces, in whatever font prints
  kMove,    // `count` spaces' width moved over
  kLineEnd,
};

struct Item {
  Piece piece;
  uint8_t byte;
  bool starts_run;  // the first byte of a run of one font
  uint32_t count;
};

// How a run's font is put in place: it is the other font already (a shift),
// it is selected where the printing font stands, or it is selected as the
// other font and shifted to.
enum class Step : uint8_t { kNone, kShift, kSelectHere, kSelectOther };

// The working tables, kept from page to page.
struct Work {
  std::vector<Item> items;
  std::vector<int> run_fonts;
  // The plan, per run: the step and whether the secondary font printed
  // before it.
  std::vector<Step> steps;
  std::vector<uint8_t> shifted_before;
  bool end_selects_ascii = false;  // after the last run
  // The search: for each run and state, the state it came from and the step.
  std::vector<uint32_t> from;
  std::vector<Step> how;
  std::vector<uint32_t> cost, next_cost;
  std::array<int, 257> font_index{};
  std::vector<int> fonts;
};

Work& WorkTables() {
  static thread_local Work work;
  return work;
}

size_t SelectionBytes(int font) {
  // "\e(#X" or "\e)#X"
  return 3 + (font >= 100 ? 3 : font >= 10 ? 2 : 1);
}

void AppendSelection(std::string& out, bool secondary, int font) {
  char bytes[8] = {'\x1b', secondary ? ')' : '('};
  char* end = std::to_chars(bytes + 2, bytes + sizeof bytes - 1, font).ptr;
  *end++ = 'X';
  out.append(bytes, end);
}

// Splits the page into items and runs of one font, counting down the uses.
void ReadPage(const ShiftedLinesInput& in, Work& w) {
  w.items.clear();
  w.run_fonts.clear();
  const bool moves = in.space_decipoints > 0;
  const size_t move_of_one = pcl::RightMoveCommand(in.space_decipoints).size();
  int run_font = kUnknownFont;
  auto put_byte = [&](uint8_t byte, int font) {
    const bool starts = font != run_font;
    if (starts) {
      w.run_fonts.push_back(font);
      run_font = font;
    }
    w.items.push_back(Item{Piece::kByte, byte, starts, 0});
  };
  for (int n = 1; n <= in.page.PageSize(); ++n) {
    const std::span<const uint8_t> line = in.page.Line(n);
    const uint8_t* j = line.data();
    const uint8_t* const end = j + line.size();
    while (j < end) {
      const uint8_t b = *j;
      if (b == ' ') {
        const uint8_t* k = j;
        while (k < end && *k == ' ') ++k;
        const auto count = static_cast<uint32_t>(k - j);
        j = k;
        if (j == end) break;  // nothing printed after them
        // A move is never shorter than one of a single space.
        const bool move = moves && count > move_of_one &&
                          pcl::RightMoveCommand(count * in.space_decipoints).size() < count;
        w.items.push_back(Item{move ? Piece::kMove : Piece::kSpaces, 0, false, count});
        continue;
      }
      if (b <= 0xA0) {
        put_byte(b, static_cast<int>(kShiftedAsciiFontId));
        ++j;
        continue;
      }
      if (end - j < 2) break;  // never: lines hold whole codes
      const GlyphKey key = in.keys_of.Of(b, j[1]);
      if (!in.keys_of.refs) {
        TV_CHECK(IsTableGbCode(MakeGbCode(b, j[1])), "a line holds whole codes");
      }
      TV_CHECK(key < in.glyphs && in.slots[key].font_id != 0,
               "a character printed is in the printer");
      const FontSlot slot = in.slots[key];
      put_byte(slot.char_code, slot.font_id);
      uint32_t& uses = in.pending[key];
      // The pre-scan counted every use printed; one more would be a miscount.
      TV_CHECK(uses > 0, "a character printed has a use counted");
      if (--uses == 0) in.cache.NoteLastUse(key);
      j += 2;
    }
    w.items.push_back(Item{Piece::kLineEnd, 0, false, 0});
  }
}

// A page of very many runs of very many fonts: each font is selected
// where the printing font stands unless it is the other one already.
constexpr size_t kLargestSearch = size_t{1} << 20;

void PlanRunsAsTheyCome(int primary, Work& w) {
  w.end_selects_ascii = false;
  int printing = primary;
  int other = kUnknownFont;
  bool shifted = false;
  for (size_t r = 0; r < w.run_fonts.size(); ++r) {
    const int font = w.run_fonts[r];
    w.shifted_before[r] = shifted ? 1 : 0;
    if (font == printing) {
      w.steps[r] = Step::kNone;
    } else if (font == other) {
      w.steps[r] = Step::kShift;
      other = printing;
      shifted = !shifted;
    } else {
      w.steps[r] = Step::kSelectHere;
    }
    printing = font;
  }
}

// The plan for the page's runs with the fewest bytes of selections and
// shifts. The font printing is always that of the run before, so a state
// is the other font in place (one of the page's fonts or unknown) and
// whether the secondary font is printing.
void PlanRuns(int primary, Work& w) {
  const size_t runs = w.run_fonts.size();
  w.steps.assign(runs, Step::kNone);
  w.shifted_before.assign(runs, 0);
  w.end_selects_ascii = false;
  if (runs == 0) return;
  w.fonts.clear();
  w.font_index.fill(-1);
  for (const int font : w.run_fonts) {
    int& index = w.font_index[static_cast<size_t>(font)];
    if (index < 0) {
      index = static_cast<int>(w.fonts.size());
      w.fonts.push_back(font);
    }
  }
  const size_t unknown = w.fonts.size();
  const size_t states = 2 * (unknown + 1);  // (other font, shifted)
  if (runs * states > kLargestSearch) {
    PlanRunsAsTheyCome(primary, w);
    return;
  }
  auto state = [](size_t other, bool shifted) { return 2 * other + (shifted ? 1 : 0); };
  constexpr uint32_t kNever = std::numeric_limits<uint32_t>::max();
  w.cost.assign(states, kNever);
  w.from.assign(runs * states, 0);
  w.how.assign(runs * states, Step::kNone);
  w.cost[state(unknown, false)] = 0;
  int printing = primary;
  for (size_t r = 0; r < runs; ++r) {
    const int font = w.run_fonts[r];
    const auto target = static_cast<size_t>(w.font_index[static_cast<size_t>(font)]);
    const size_t printing_index =
        printing == kUnknownFont
            ? unknown
            : (w.font_index[static_cast<size_t>(printing)] < 0
                   ? unknown
                   : static_cast<size_t>(w.font_index[static_cast<size_t>(printing)]));
    const auto select = static_cast<uint32_t>(SelectionBytes(font));
    w.next_cost.assign(states, kNever);
    uint32_t* from = &w.from[r * states];
    Step* how = &w.how[r * states];
    auto reach = [&](size_t to, uint32_t cost, size_t at, Step step) {
      if (cost < w.next_cost[to]) {
        w.next_cost[to] = cost;
        from[to] = static_cast<uint32_t>(at);
        how[to] = step;
      }
    };
    for (size_t other = 0; other <= unknown; ++other) {
      for (const bool shifted : {false, true}) {
        const size_t at = state(other, shifted);
        const uint32_t cost = w.cost[at];
        if (cost == kNever) continue;
        if (font == printing) {
          reach(at, cost, at, Step::kNone);
          continue;
        }
        if (other == target) reach(state(printing_index, !shifted), cost + 1, at, Step::kShift);
        reach(at, cost + select, at, Step::kSelectHere);
        reach(state(printing_index, !shifted), cost + select + 1, at, Step::kSelectOther);
      }
    }
    w.cost.swap(w.next_cost);
    printing = font;
  }
  // The lines end shifted in, in the ASCII font (for the page-number line
  // and the next page's first spaces).
  const int ascii = static_cast<int>(kShiftedAsciiFontId);
  const int ascii_index = w.font_index[static_cast<size_t>(ascii)];
  const auto select_ascii = static_cast<uint32_t>(SelectionBytes(ascii));
  w.end_selects_ascii = false;
  size_t best = 0;
  uint32_t best_cost = kNever;
  for (size_t at = 0; at < states; ++at) {
    if (w.cost[at] == kNever) continue;
    const bool shifted = at % 2 == 1;
    const bool ascii_primary = shifted
                                   ? ascii_index >= 0 && at / 2 == static_cast<size_t>(ascii_index)
                                   : printing == ascii;
    const uint32_t cost = w.cost[at] + (shifted ? 1 : 0) + (ascii_primary ? 0 : select_ascii);
    if (cost < best_cost) {
      best_cost = cost;
      best = at;
      w.end_selects_ascii = !ascii_primary;
    }
  }
  for (size_t r = runs; r-- > 0;) {
    const size_t at = w.from[r * states + best];
    w.steps[r] = w.how[r * states + best];
    w.shifted_before[r] = static_cast<uint8_t>(at % 2);
    best = at;
  }
}

}  // namespace

void AppendShiftedLines(const ShiftedLinesInput& in, std::string& out, int& primary) {
  Work& w = WorkTables();
  ReadPage(in, w);
  PlanRuns(primary, w);
  bool shifted = false;
  size_t run = 0;
  std::string move;
  for (const Item& item : w.items) {
    switch (item.piece) {
      case Piece::kByte:
        if (item.starts_run) {
          const int font = w.run_fonts[run];
          const Step step = w.steps[run];
          TV_CHECK(shifted == (w.shifted_before[run] != 0), "the plan follows the shifts");
          ++run;
          switch (step) {
            case Step::kNone:
              break;
            case Step::kShift:
              shifted = !shifted;
              out += shifted ? pcl::kShiftOut : pcl::kShiftIn;
              break;
            case Step::kSelectHere:
              AppendSelection(out, shifted, font);
              if (!shifted) primary = font;
              break;
            case Step::kSelectOther:
              AppendSelection(out, !shifted, font);
              if (shifted) primary = font;
              shifted = !shifted;
              out += shifted ? pcl::kShiftOut : pcl::kShiftIn;
              break;
          }
        }
        out += static_cast<char>(item.byte);
        break;
      case Piece::kSpaces:
        out.append(item.count, ' ');
        break;
      case Piece::kMove:
        out += pcl::RightMoveCommand(item.count * in.space_decipoints);
        break;
      case Piece::kLineEnd:
        out += pcl::kLineFeed;
        break;
    }
  }
  if (w.end_selects_ascii) {
    AppendSelection(out, false, static_cast<int>(kShiftedAsciiFontId));
    primary = static_cast<int>(kShiftedAsciiFontId);
  }
  if (shifted) out += pcl::kShiftIn;
}

}  // namespace tv::tolvane
