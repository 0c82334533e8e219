// The page readers: ReadGbHzPage for GB2312 and HZ text, ReadBig5Page for
// BIG5 text. Each call reads the next page from the input into the
// PageBuffer and the PageCodeList and leaves the input at the first byte of
// the next page.
#pragma once

#include <array>

#include "tolvane/driver/settings.h"
#include "tolvane/printer/resident_map.h"
#include "tolvane/text/input_file.h"
#include "tolvane/text/page_buffer.h"

namespace tolvane {

// Everything a page reader works on.
struct PageReadState {
  InputFile* input = nullptr;
  PageBuffer* page = nullptr;
  PageCodeList* list = nullptr;
  const ResidentMap* resident = nullptr;
  const PrintSettings* settings = nullptr;   // HZSKIP
  bool HzMode = false;                       // persists from page to page
  std::array<uint8_t, kGbTableSize> seen{};  // per page
};

using PageReader = void (*)(PageReadState&);

void ReadGbHzPage(PageReadState& state);
void ReadBig5Page(PageReadState& state);

inline PageReader SelectPageReader(bool big5) { return big5 ? ReadBig5Page : ReadGbHzPage; }

}  // namespace tolvane
