#include "tolvane/text/encoding_detect.h"

#include <cstring>

namespace tv::tolvane {
namespace {

// The end of the input's bytes in [begin, end): before a SUB byte, if one
// is there.
const uint8_t* InputEnd(const uint8_t* begin, const uint8_t* end) {
  const void* sub = std::memchr(begin, kSub, static_cast<size_t>(end - begin));
  return sub != nullptr ? static_cast<const uint8_t*>(sub) : end;
}

uint32_t EvidenceCount(const EncodingEvidence& e) {
  const EncodingEvidence::Utf8Reading& u = e.utf8();
  const EncodingEvidence::GbReading& g = e.gb();
  const uint32_t utf8 = u.cjk + u.supplementary + u.word_letters + u.letter_signs + u.signs +
                        u.lone + u.odd + u.invalid;
  const uint32_t gb = g.frequent + g.other + g.rare + g.in_words + g.invalid;
  return utf8 > gb ? utf8 : gb;
}

}  // namespace

tv::Expected<StartVerdict> LookAtStart(InputFile& input) {
  EncodingEvidence evidence;
  bool whole = true;
  if (!input.AtEnd()) {
    const InputFile::Span span = input.Buffered();
    const uint8_t* end = InputEnd(span.begin, span.end);
    evidence.Feed(span.begin, end);
    // A buffer that is not full holds the whole file (a regular file is
    // read in full buffers up to its end), as one cut by SUB does.
    whole = end < span.end || static_cast<size_t>(span.end - span.begin) < kInputBufferSize;
  }
  if (input.failure()) return *input.failure();
  if (whole) evidence.Finish();
  const AutoVerdict verdict = evidence.Verdict();
  const bool settled = whole || evidence.byte_order_mark() ||
                       (!verdict.doubtful && EvidenceCount(evidence) >= kSettlingEvidence);
  return StartVerdict{verdict, settled};
}

tv::Expected<AutoVerdict> TellWholeInput(InputFile& input) {
  EncodingEvidence evidence;
  while (!input.AtEnd()) {
    const InputFile::Span span = input.Buffered();
    const uint8_t* end = InputEnd(span.begin, span.end);
    evidence.Feed(span.begin, end);
    input.Consume(static_cast<size_t>(end - span.begin));
  }
  if (input.failure()) return *input.failure();
  evidence.Finish();
  if (tv::Status rewound = input.Rewind(); !rewound) return rewound.failure();
  return evidence.Verdict();
}

}  // namespace tv::tolvane
