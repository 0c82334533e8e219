// Telling a UTF-8 file from a GB2312 or HZ one (ENCODING=AUTO): one that
// starts with the byte-order mark, or is valid UTF-8 throughout holding
// multi-byte sequences, is UTF-8. GB2312 text never is in practice: its
// bytes are all 0xA1..0xFE, where UTF-8 puts continuation bytes 0x80..0xBF
// after every lead byte; an HZ file is ASCII alone.
#pragma once

#include "common/expected.h"
#include "tolvane/text/input_file.h"

namespace tolvane {

// Reads the open input up to its end (or up to its first invalid sequence)
// and rewinds it. True for UTF-8, or the read error.
tv::Expected<bool> IsUtf8Text(InputFile& input);

}  // namespace tolvane
