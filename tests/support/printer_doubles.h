// Stand-ins for what the printer side asks of the front end above it: an
// operator who answers from a script, and a progress report that records
// what it was told.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tolvane/printer/printer_operator.h"

namespace tv::tolvane::testing {

class ScriptedOperator : public PrinterOperator {
 public:
  // Answers at a printing error, in turn; once they run out, a retry.
  std::deque<bool> retry_answers;
  // Answers after a page with PAUSE on, in turn; once they run out, go on.
  std::deque<bool> pause_answers;
  int printing_errors = 0;
  int interruptions = 0;
  int pauses = 0;

  bool RetryAfterPrintingError() override {
    ++printing_errors;
    return Next(retry_answers);
  }
  // Answers at an interrupted wait, in turn; once they run out, go on.
  std::deque<Reply> interrupt_answers;
  Reply WaitInterrupted() override {
    ++interruptions;
    if (interrupt_answers.empty()) return Reply::kGoOn;
    const Reply answer = interrupt_answers.front();
    interrupt_answers.pop_front();
    return answer;
  }
  PauseReply PauseAfterPage() override {
    ++pauses;
    return Next(pause_answers) ? PauseReply::kPauseAgain : PauseReply::kNoMorePauses;
  }

 private:
  static bool Next(std::deque<bool>& answers) {
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class RecordingProgress : public PrintProgress {
 public:
  std::vector<uint64_t> counted;                  // PagesCounted
  std::vector<std::pair<uint64_t, int>> started;  // DownloadStarted: page, to send
  std::vector<int> sent;                          // GlyphSent: left
  std::vector<std::string> doubts;                // EncodingInDoubt: the encoding chosen
  std::vector<uint64_t> invalid;                  // InvalidSequences
  int read_as_utf16 = 0;

  // After this many glyphs sent, the report answers with a stop.
  int stop_after_glyphs = -1;

  Reply ReadAsUtf16() override {
    ++read_as_utf16;
    return Reply::kGoOn;
  }
  Reply EncodingInDoubt(std::string_view chosen) override {
    doubts.emplace_back(chosen);
    return Reply::kGoOn;
  }
  Reply InvalidSequences(uint64_t count) override {
    invalid.push_back(count);
    return Reply::kGoOn;
  }
  Reply PagesCounted(uint64_t pages, uint64_t) override {
    counted.push_back(pages);
    return Reply::kGoOn;
  }
  Reply DownloadStarted(uint64_t page, int to_send) override {
    started.emplace_back(page, to_send);
    return Reply::kGoOn;
  }
  Reply GlyphSent(int left) override {
    sent.push_back(left);
    return static_cast<int>(sent.size()) == stop_after_glyphs ? Reply::kStop : Reply::kGoOn;
  }
};

}  // namespace tv::tolvane::testing
