#include "tolvane/text/encoding_detect.h"

#include <algorithm>
#include <cstring>

#include "common/unicode/utf8.h"

namespace tolvane {
namespace {

// The end of the input's bytes in [begin, end): before a SUB byte, if one
// is there (memchr: the C library's search takes many bytes a step).
const uint8_t* InputEnd(const uint8_t* begin, const uint8_t* end) {
  const void* sub = std::memchr(begin, kSub, static_cast<size_t>(end - begin));
  return sub != nullptr ? static_cast<const uint8_t*>(sub) : end;
}

// Feeds the input from where it stands until the detector has decided or
// the input ends.
tv::Status FeedRest(InputFile& input, tv::unicode::Utf8Detector& detector) {
  while (!detector.Decided() && !input.AtEnd()) {
    const InputFile::Span span = input.Buffered();
    const uint8_t* end = InputEnd(span.begin, span.end);
    detector.Feed(span.begin, end);
    input.Consume(static_cast<size_t>(end - span.begin));
  }
  if (input.failure()) return *input.failure();
  return {};
}

}  // namespace

tv::Expected<bool> IsUtf8Text(InputFile& input) {
  tv::unicode::Utf8Detector detector;
  if (tv::Status fed = FeedRest(input, detector); !fed) return fed.failure();
  if (tv::Status rewound = input.Rewind(); !rewound) return rewound.failure();
  return detector.IsUtf8();
}

tv::Expected<Utf8Start> PeekUtf8Start(InputFile& input) {
  tv::unicode::Utf8Detector detector;
  if (!input.AtEnd()) {
    const InputFile::Span span = input.Buffered();
    const uint8_t* end = InputEnd(
        span.begin, span.begin + std::min<ptrdiff_t>(span.end - span.begin, kUtf8PeekBytes));
    detector.Feed(span.begin, end);
  }
  if (input.failure()) return *input.failure();
  if (detector.HasByteOrderMark()) return Utf8Start::kByteOrderMark;
  if (detector.Decided()) return Utf8Start::kNotUtf8;
  return detector.IsUtf8() ? Utf8Start::kMultiByte : Utf8Start::kAsciiOnly;
}

tv::Expected<bool> RestIsValidUtf8(InputFile& input) {
  tv::unicode::Utf8Detector detector(/*at_start=*/false);
  if (tv::Status fed = FeedRest(input, detector); !fed) return fed.failure();
  return !detector.Decided();
}

}  // namespace tolvane
