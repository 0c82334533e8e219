/*
 * Lays out the page's lines at a fixed stride; clearing resets only their lengths.
 */
#include "tolvane/text/page_buffer.h"

#include <algorithm>

namespace tv::tolvane {

void PageBuffer::Create(uint8_t pagesize, uint8_t linewidth) {
  pagesize_ = pagesize;
  linewidth_ = linewidth;
  // kSpill keeps word stores on the last line inside the storage.
  storage_.assign(static_cast<size_t>(pagesize_) * Stride() + kSpill, 0);
  lengths_.assign(pagesize_, 0);
}

void PageBuffer::ClearLines() { std::fill(lengths_.begin(), lengths_.end(), 0); }

}  // namespace tv::tolvane
