// Telling a UTF-8 file from a GB2312 or HZ one (ENCODING=AUTO): one that
// starts with the byte-order mark, or is valid UTF-8 throughout holding
// multi-byte sequences, is UTF-8. GB2312 text never is in practice: its
// bytes are all 0xA1..0xFE, where UTF-8 puts continuation bytes 0x80..0xBF
// after every lead byte; an HZ file is ASCII alone.
#pragma once

#include <cstddef>

#include "common/expected.h"
#include "tolvane/text/input_file.h"

namespace tolvane {

// Reads the open input up to its end (or up to its first invalid sequence)
// and rewinds it. True for UTF-8, or the read error.
tv::Expected<bool> IsUtf8Text(InputFile& input);

// What the first bytes of a file (up to kUtf8PeekBytes, the input at its
// first byte) tell.
enum class Utf8Start {
  kNotUtf8,        // an invalid sequence: not UTF-8, whatever follows
  kByteOrderMark,  // UTF-8, whatever follows
  kMultiByte,      // valid, with a multi-byte sequence: UTF-8 if the rest is valid
  kAsciiOnly,      // ASCII alone so far: only the rest can tell
};
inline constexpr size_t kUtf8PeekBytes = 4096;
// Looks at the bytes without reading them: the input stays at its first
// byte. The read error, if reading fails.
tv::Expected<Utf8Start> PeekUtf8Start(InputFile& input);

// True when the input from where it stands to its end holds no invalid
// UTF-8 sequence (one that the end cuts short excepted); it is left at its
// end, or at the first invalid sequence. The read error, if reading fails.
tv::Expected<bool> RestIsValidUtf8(InputFile& input);

}  // namespace tolvane
