// Glyph downloads of the soft-font slot cache on one document, beside the
// fewest downloads any eviction order could need.
//
//   eviction_bench [--big5] [--pcl FILE] HPSOFT DOCUMENT
//
// The document is read into pages with the print driver's own page reader
// (PAGESIZE 44, LINEWIDTH 84; a page ends early when its distinct
// characters fill the printer's HPSOFT x 94 slots). Then three runs over the
// same pages:
//
//   queue     the slot cache as the driver runs it by default: free slots
//             first, then the front of the SlotQueue that is not on the page,
//             with characters whose last use has been printed moved to the
//             front as they are printed;
//   farthest  the slot cache with EVICTION=FARTHEST: the victim is the
//             resident character, not on the page, whose next use lies
//             farthest ahead;
//   bound     the offline optimum for this cache: on a miss with every slot
//             taken, evict the resident character whose next page of use is
//             the farthest (never one of the current page). Farthest-in-
//             future is optimal for paging with whole pages requested at
//             once, so no order downloads fewer glyphs.
//
// With --pcl, FILE is the printer output of tolvane for the same document
// and HPSOFT (from the start of the run); its glyph downloads and pages are
// counted by decoding it, to check the simulation against the real thing.
//
// Prints one line of tab-separated fields:
//   pages  distinct  queue  farthest  bound
//   [pcl_pages  pcl_downloads  pcl_download_bytes]
// where pcl_download_bytes counts every byte of the downloads: each
// character-code command, its character data command and the data.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/platform/keyboard.h"
#include "common/platform/screen.h"
#include "common/platform/speaker.h"
#include "tolvane/printer/future_uses.h"
#include "tolvane/printer/slot_cache.h"
#include "tolvane/text/page_reader.h"
#include "tolvane/text/prescan.h"
#include "tools/pcl2png/pcl_decoder.h"

namespace {

using tv::tolvane::GbCode;
using tv::tolvane::GbIndex;

// One page as the print pass sees it: its distinct codes in order of first
// appearance, and every Chinese character in print order.
struct Page {
  std::vector<GbCode> distinct;
  std::vector<GbCode> printed;
};

std::vector<Page> ReadPages(const std::string& path, bool big5, int hpsoft) {
  tv::tolvane::PrintSettings settings;
  settings.HPSOFT = static_cast<uint8_t>(hpsoft);
  settings.BIG5 = big5;
  tv::tolvane::InputFile input;
  if (!input.Open(path)) {
    std::fprintf(stderr, "eviction_bench: cannot open %s\n", path.c_str());
    std::exit(1);
  }
  tv::tolvane::PageBuffer buffer;
  buffer.Create(settings.PAGESIZE, settings.LINEWIDTH);
  tv::tolvane::PageCodeList list;
  list.Create(static_cast<uint16_t>(hpsoft * 94));
  tv::tolvane::PageReadState state(input, buffer, list, tv::tolvane::ReaderOptionsOf(settings));
  const tv::tolvane::PageReader reader = tv::tolvane::SelectPageReader(state.options.encoding);

  std::vector<Page> pages;
  uint64_t number = settings.FirstPageNumber;
  do {
    reader(state);
    Page page;
    page.distinct.assign(list.gb_codes.begin(), list.gb_codes.begin() + list.count);
    for (int n = 1; n <= buffer.PageSize(); ++n) {
      const auto line = buffer.Line(n);
      for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] <= 0xA0) continue;
        page.printed.push_back(tv::tolvane::MakeGbCode(line[i], line[i + 1]));
        ++i;
      }
    }
    pages.push_back(std::move(page));
    ++number;
  } while (!tv::tolvane::PageLoopEnds(input, tv::tolvane::PageRangeOf(settings), number));
  return pages;
}

// The slot cache of the driver on the pages: the download pass and the
// count-down of page emission, as the driver runs them, without the console
// and the printer. Returns the glyph downloads.
uint64_t RunSlotCache(const std::vector<Page>& pages, int hpsoft, bool farthest) {
  tv::tolvane::SlotCache cache;
  cache.Create(static_cast<uint8_t>(hpsoft));
  tv::tolvane::FutureUses future;
  auto pending = std::make_unique<tv::tolvane::PendingUses>();
  pending->fill(0);
  tv::tolvane::PageCodeList list;
  list.Create(static_cast<uint16_t>(hpsoft * 94));
  for (size_t p = 0; p < pages.size(); ++p) {
    for (GbCode code : pages[p].printed) ++(*pending)[tv::tolvane::GbGlyphKey(code)];
  }
  // The record the pre-scan leaves for the print pass.
  future.Begin();
  for (size_t p = 0; p < pages.size(); ++p) {
    list.count = static_cast<uint16_t>(pages[p].distinct.size());
    std::copy(pages[p].distinct.begin(), pages[p].distinct.end(), list.gb_codes.begin());
    future.Page(p + 1, list);
  }
  future.End();
  if (farthest) cache.UseFarthestEviction(&future);

  uint64_t downloads = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    const Page& page = pages[p];
    list.count = static_cast<uint16_t>(page.distinct.size());
    std::copy(page.distinct.begin(), page.distinct.end(), list.gb_codes.begin());
    cache.BeginPage(list, p + 1);
    for (GbCode code : page.distinct) {
      if (cache.MakeResident(tv::tolvane::GbGlyphKey(code))) ++downloads;
    }
    for (GbCode code : page.printed) {
      if (--(*pending)[tv::tolvane::GbGlyphKey(code)] == 0)
        cache.NoteLastUse(tv::tolvane::GbGlyphKey(code));
    }
  }
  return downloads;
}

// Farthest-in-future eviction over whole pages: the fewest downloads.
uint64_t Bound(const std::vector<Page>& pages, int hpsoft) {
  constexpr uint64_t kNever = UINT64_MAX;
  // For each code, the pages it is on, in order; and where it stands.
  std::vector<std::vector<uint32_t>> uses(tv::tolvane::kGbTableSize);
  for (uint32_t p = 0; p < pages.size(); ++p) {
    for (GbCode code : pages[p].distinct) uses[GbIndex(code)].push_back(p);
  }
  std::vector<size_t> cursor(tv::tolvane::kGbTableSize, 0);
  auto next_after = [&](GbCode code, uint32_t p) -> uint64_t {
    auto& list = uses[GbIndex(code)];
    size_t& c = cursor[GbIndex(code)];
    while (c < list.size() && list[c] <= p) ++c;
    return c < list.size() ? list[c] : kNever;
  };
  // Resident codes by their next use; codes of the current page stand at
  // the current page's number, below every other.
  std::set<std::pair<uint64_t, GbCode>> resident;
  std::vector<uint64_t> key(tv::tolvane::kGbTableSize, 0);
  std::vector<bool> in(tv::tolvane::kGbTableSize, false);
  const size_t slots = static_cast<size_t>(hpsoft) * 94;
  uint64_t downloads = 0;
  for (uint32_t p = 0; p < pages.size(); ++p) {
    for (GbCode code : pages[p].distinct) {
      const int i = GbIndex(code);
      if (in[i]) continue;  // its key is already p
      if (resident.size() == slots) {
        auto victim = std::prev(resident.end());
        in[GbIndex(victim->second)] = false;
        resident.erase(victim);
      }
      in[i] = true;
      key[i] = p;
      resident.insert({p, code});
      ++downloads;
    }
    for (GbCode code : pages[p].distinct) {
      const int i = GbIndex(code);
      resident.erase({key[i], code});
      key[i] = next_after(code, p);
      resident.insert({key[i], code});
    }
  }
  return downloads;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Digits at `at`, then `letter`: moves past both; false when not so.
bool Number(std::string_view s, size_t& at, char letter, size_t* value = nullptr) {
  const size_t start = at;
  size_t v = 0;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9') v = v * 10 + (s[at++] - '0');
  if (at == start || at >= s.size() || s[at] != letter) return false;
  ++at;
  if (value) *value = v;
  return true;
}

// The bytes of the glyph downloads in a stream: "\e*c#d#E" (or "\e*c#E",
// into the font of the download before), "\e(s#W" and the # bytes after it;
// not a soft font's blank at code 32, which is no glyph.
uint64_t DownloadBytes(std::string_view s) {
  uint64_t total = 0;
  size_t at = 0;
  while ((at = s.find("\x1b*c", at)) != std::string_view::npos) {
    const size_t start = at;
    at += 3;
    size_t data = 0, code = 0;
    if (const size_t after_c = at; !Number(s, at, 'd')) at = after_c;
    if (!Number(s, at, 'E', &code) || code == ' ' || s.substr(at, 3) != "\x1b(s") continue;
    at += 3;
    if (!Number(s, at, 'W', &data)) continue;
    at = std::min(s.size(), at + data);
    total += at - start;
  }
  return total;
}

int Usage() {
  std::fprintf(stderr, "usage: eviction_bench [--big5] [--pcl FILE] HPSOFT DOCUMENT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool big5 = false;
  std::string pcl;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--big5") == 0) {
      big5 = true;
    } else if (std::strcmp(argv[i], "--pcl") == 0 && i + 1 < argc) {
      pcl = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (rest.size() != 2) return Usage();
  const int hpsoft = std::atoi(rest[0].c_str());
  if (hpsoft < 1 || hpsoft > 87) return Usage();

  const std::vector<Page> pages = ReadPages(rest[1], big5, hpsoft);
  std::vector<bool> seen(tv::tolvane::kGbTableSize, false);
  size_t distinct = 0;
  for (const Page& page : pages) {
    for (GbCode code : page.distinct) {
      if (!seen[GbIndex(code)]) ++distinct, seen[GbIndex(code)] = true;
    }
  }
  std::printf("%zu\t%zu\t%llu\t%llu\t%llu", pages.size(), distinct,
              static_cast<unsigned long long>(RunSlotCache(pages, hpsoft, false)),
              static_cast<unsigned long long>(RunSlotCache(pages, hpsoft, true)),
              static_cast<unsigned long long>(Bound(pages, hpsoft)));
  if (!pcl.empty()) {
    tv::pcl2png::PclDecoder decoder;
    const std::string stream = ReadWhole(pcl);
    decoder.Decode(stream);
    std::printf("\t%zu\t%d\t%llu", decoder.pages().size(), decoder.downloads(),
                static_cast<unsigned long long>(DownloadBytes(stream)));
  }
  std::printf("\n");
  return 0;
}
