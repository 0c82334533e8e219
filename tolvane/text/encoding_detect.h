// ENCODING=AUTO on an input file: the evidence of encoding_evidence.h
// gathered from the file's first buffer, or from all of it.
#pragma once

#include <cstddef>

#include "common/expected.h"
#include "tolvane/text/encoding_evidence.h"
#include "tolvane/text/input_file.h"

namespace tv::tolvane {

// What the first buffer of a file (the input at its first byte) tells,
// without reading it: `settled` when it holds the whole input, or enough
// evidence for a verdict that is not doubtful; else only the whole file
// can tell (TellWholeInput).
struct StartVerdict {
  AutoVerdict verdict;
  bool settled = false;
};
tv::Expected<StartVerdict> LookAtStart(InputFile& input);

// The verdict on the whole input, read from its first byte to its end;
// the input is rewound. The read error, if reading fails.
tv::Expected<AutoVerdict> TellWholeInput(InputFile& input);

// The non-ASCII characters the first buffer needs for its verdict to
// stand for the file's.
inline constexpr uint32_t kSettlingEvidence = 256;

}  // namespace tv::tolvane
