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

namespace tolvane::testing {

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
  void WaitInterrupted() override { ++interruptions; }
  bool PauseAfterPage() override {
    ++pauses;
    return Next(pause_answers);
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

  void ReadAsUtf16() override { ++read_as_utf16; }
  void EncodingInDoubt(std::string_view chosen) override { doubts.emplace_back(chosen); }
  void InvalidSequences(uint64_t count) override { invalid.push_back(count); }
  void PagesCounted(uint64_t pages, uint64_t) override { counted.push_back(pages); }
  void DownloadStarted(uint64_t page, int to_send) override { started.emplace_back(page, to_send); }
  void GlyphSent(int left) override { sent.push_back(left); }
};

}  // namespace tolvane::testing
