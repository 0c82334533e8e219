// The BIG5 page reader without its fast path: every byte taken by the
// rules one at a time. It reads exactly the pages that ReadBig5Page reads;
// the tests and the fuzz target hold the two against each other.
#pragma once

#include "tolvane/text/page_reader.h"

namespace tv::tolvane {

void ReadBig5PageByRules(PageReadState& state);

}  // namespace tv::tolvane
