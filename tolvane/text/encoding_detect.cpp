#include "tolvane/text/encoding_detect.h"

#include <cstring>

#include "common/unicode/utf8.h"

namespace tolvane {

tv::Expected<bool> IsUtf8Text(InputFile& input) {
  tv::unicode::Utf8Detector detector;
  while (!detector.Decided() && !input.AtEnd()) {
    const InputFile::Span span = input.Buffered();
    // The input ends before a SUB byte (memchr: the C library's search
    // takes many bytes a step).
    const void* sub = std::memchr(span.begin, kSub, static_cast<size_t>(span.end - span.begin));
    const uint8_t* end = sub != nullptr ? static_cast<const uint8_t*>(sub) : span.end;
    detector.Feed(span.begin, end);
    input.Consume(static_cast<size_t>(end - span.begin));
  }
  if (input.failure()) return *input.failure();
  if (tv::Status rewound = input.Rewind(); !rewound) return rewound.failure();
  return detector.IsUtf8();
}

}  // namespace tolvane
