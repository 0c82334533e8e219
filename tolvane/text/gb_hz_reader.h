// The GB/HZ page reader without its fast path: every byte taken by the
// rules one at a time. It reads exactly the pages that ReadGbHzPage reads;
// the tests and the fuzz target hold the two against each other.
#pragma once

#include "tolvane/text/page_reader.h"

namespace tv::tolvane {

void ReadGbHzPageByRules(PageReadState& state);

}  // namespace tv::tolvane
