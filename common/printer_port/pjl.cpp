/*
 * Frames a print job in PJL and picks the printer's progress out of what it sends back.
 * PjlJobStart and PjlJobEnd build the bytes around the PCL, while Feed collects replies up to a
 * form feed and hands the finished report to Report. Report normalizes the lines before matching
 * them, then updates the page count or the job-ended flag, and both last until Reset.
 */
#include "common/printer_port/pjl.h"

#include <vector>

namespace tv::printer_port {
namespace {

std::string NameOf(const PjlJob& job) {
  std::string name;
  for (const char c : job.name) {
    // The cast matters where char is signed: bytes from 0x80 up would compare as negative and be
    // dropped as control characters.
    if (c != '"' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) name += c;
  }
  return name;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Report splits at '\n' alone, so a CRLF line still carries its '\r' here.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// Upper case, runs of blanks as one space, blanks around '=' dropped: PJL
// takes "PAGE = ON" and "page=on" alike.
std::string Normal(std::string_view s) {
  std::string out;
  for (const char c : Trimmed(s)) {
    const bool blank = c == ' ' || c == '\t';
    if (blank) {
      // A blank before '=' is written here and taken back below, one after it is never written:
      // `name = "x"` becomes `NAME="X"`.
      if (!out.empty() && out.back() != ' ' && out.back() != '=') out += ' ';
      continue;
    }
    if (c == '=' && !out.empty() && out.back() == ' ') out.pop_back();
    out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return out;
}

}  // namespace

std::string PjlJobStart(const PjlJob& job) {
  std::string bytes = std::string(kUniversalExit) + "@PJL\r\n";
  bytes += "@PJL USTATUS JOB=ON\r\n";
  bytes += "@PJL USTATUS PAGE=ON\r\n";
  bytes += "@PJL JOB NAME=\"" + NameOf(job) + "\"\r\n";
  if (job.resolution != 0)
    bytes += "@PJL SET RESOLUTION=" + std::to_string(job.resolution) + "\r\n";
  bytes += "@PJL ENTER LANGUAGE=PCL\r\n";
  return bytes;
}

std::string PjlJobEnd(const PjlJob& job) {
  return std::string(kUniversalExit) + "@PJL EOJ NAME=\"" + NameOf(job) + "\"\r\n" + kUniversalExit;
}

void PjlStatus::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\f') {
      Report(partial_);
      partial_.clear();
    } else if (partial_.size() < 4096) {  // a report is a few lines
      partial_ += c;
    }
  }
}

void PjlStatus::Reset() {
  partial_.clear();
  pages_ = 0;
  job_ended_ = false;
}

void PjlStatus::Report(std::string_view report) {
  std::vector<std::string> lines;
  size_t at = 0;
  // A report ending in '\n' comes round once more with `at` equal to its size; that empty piece is
  // dropped and ends the loop.
  while (at <= report.size()) {
    const size_t end = report.find('\n', at);
    const std::string line = Normal(
        report.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  // Anything before the report's own line (an echo, a stray byte) is not
  // part of it.
  size_t first = 0;
  while (first < lines.size() && lines[first].rfind("@PJL USTATUS", 0) != 0) ++first;
  if (first == lines.size()) return;
  const std::string& head = lines[first];
  if (head == "@PJL USTATUS PAGE" && first + 1 < lines.size()) {
    const std::string& count = lines[first + 1];
    uint64_t n = 0;
    // At most 18 digits, so that the sum below cannot overflow 64 bits.
    bool digits = !count.empty() && count.size() <= 18;
    for (const char c : count) {
      if (c < '0' || c > '9') digits = false;
    }
    if (!digits) return;
    for (const char c : count) n = n * 10 + static_cast<uint64_t>(c - '0');
    // A lower count than one already seen is ignored: 3 and then 2 stays 3.
    if (n > pages_) pages_ = n;
  } else if (head == "@PJL USTATUS JOB") {
    bool end = false;
    bool other_job = false;
    const std::string ours = "NAME=\"" + Normal(name_) + "\"";
    for (size_t i = first + 1; i < lines.size(); ++i) {
      if (lines[i] == "END") end = true;
      // NAME may follow END, so the verdict waits for the last line; a report without a name
      // counts as ours.
      if (lines[i].rfind("NAME=", 0) == 0 && lines[i] != ours) other_job = true;
    }
    if (end && !other_job) job_ended_ = true;
  }
}

}  // namespace tv::printer_port
