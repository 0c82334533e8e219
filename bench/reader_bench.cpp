// The page reader's throughput beside that of the system's iconv program
// (GB2312 to UTF-8) on the same bytes, measured in the same run.
//
//   reader_bench [--mb N] [--seed S] [--runs R]
//
// Generates N MB (default 40) of GB/HZ text from the seed: paragraphs of
// 8-bit GB2312 with ASCII words and numbers, HZ passages, CR LF line ends of
// realistic lengths and the odd form feed. Every character is one that
// GB2312 defines, so iconv accepts the whole file. Prints the medians of R
// runs (default 5) of each.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tolvane/text/page_reader.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

class TextGenerator {
 public:
  explicit TextGenerator(uint32_t seed) : random_(seed) {}

  std::string Make(size_t size) {
    std::string out;
    out.reserve(size + 256);
    while (out.size() < size) Paragraph(out);
    return out;
  }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

  // A common character: GB rows 16..55 (0xB0..0xD7; 0xD7 has 89 cells).
  void Hanzi(std::string& out, bool seven_bit) {
    const int row = Uniform(0xB0, 0xD7);
    const int cell = Uniform(0xA1, row == 0xD7 ? 0xF9 : 0xFE);
    const int off = seven_bit ? 0x80 : 0;
    out += static_cast<char>(row - off);
    out += static_cast<char>(cell - off);
  }
  void Punctuation(std::string& out) {
    static constexpr const char* kMarks[] = {"\xA3\xAC", "\xA1\xA3", "\xA1\xA2", "\xA3\xBA",
                                             "\xA1\xB0", "\xA1\xB1", "\xA3\xBF"};
    out += kMarks[Uniform(0, 6)];
  }
  void AsciiWord(std::string& out) {
    if (Uniform(0, 2) == 0) {
      out += std::to_string(Uniform(0, 99999));
    } else {
      for (int n = Uniform(2, 9); n > 0; --n) out += static_cast<char>('a' + Uniform(0, 25));
    }
  }

  // One source line: 8-bit GB with ASCII words, or an HZ passage.
  void Line(std::string& out) {
    const int width = Uniform(20, 82);  // bytes
    const size_t start = out.size();
    if (Uniform(0, 4) == 0) {
      out += "~{";
      while (out.size() - start < static_cast<size_t>(width)) Hanzi(out, true);
      out += "~}";
      if (Uniform(0, 3) == 0) out += " ~~ HZ";
    } else {
      if (Uniform(0, 3) == 0) out += "    ";
      while (out.size() - start < static_cast<size_t>(width)) {
        const int pick = Uniform(0, 19);
        if (pick == 0) {
          out += ' ';
          AsciiWord(out);
          out += ' ';
        } else if (pick == 1) {
          Punctuation(out);
        } else {
          Hanzi(out, false);
        }
      }
    }
    out += "\r\n";
  }

  void Paragraph(std::string& out) {
    for (int n = Uniform(1, 12); n > 0; --n) Line(out);
    out += Uniform(0, 30) == 0 ? "\f" : "\r\n";
  }

  std::mt19937 random_;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Reads every page of the file as the print pass does.
double TimeReader(const std::string& path, uint64_t* pages) {
  tolvane::PrintSettings settings;
  tolvane::PageBuffer page;
  tolvane::PageCodeList list;
  tolvane::ResidentMap resident;
  tolvane::InputFile input;
  page.Create(settings.PAGESIZE, settings.LINEWIDTH);
  list.Create(static_cast<uint16_t>(settings.HPSOFT * 94));
  if (!input.Open(path)) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(1);
  }
  tolvane::PageReadState state;
  state.input = &input;
  state.page = &page;
  state.list = &list;
  state.resident = &resident;
  state.settings = &settings;
  const auto start = Clock::now();
  uint64_t n = 0;
  do {
    tolvane::ReadGbHzPage(state);
    ++n;
  } while (!input.AtEnd());
  const auto stop = Clock::now();
  *pages = n;
  return Seconds(stop - start);
}

// Runs "iconv -f GB2312 -t UTF-8 path" with its output to /dev/null.
double TimeIconv(const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {"iconv", "-f", "GB2312", "-t", "UTF-8", path};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, "iconv", &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot run iconv\n");
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto stop = Clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "iconv did not accept the generated text\n");
    std::exit(1);
  }
  return Seconds(stop - start);
}

}  // namespace

int main(int argc, char** argv) {
  size_t megabytes = 40;
  uint32_t seed = 1;
  int runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--mb")) {
      megabytes = std::strtoul(argv[i + 1], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--seed")) {
      seed = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    } else if (!std::strcmp(argv[i], "--runs")) {
      runs = std::max(1, std::atoi(argv[i + 1]));
    }
  }

  const std::string text = TextGenerator(seed).Make(megabytes << 20);
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/reader_bench_XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::fprintf(stderr, "cannot write the generated text\n");
    return 1;
  }
  close(fd);

  std::vector<double> reader, iconv;
  uint64_t pages = 0;
  TimeReader(path, &pages);  // warm the page cache
  for (int r = 0; r < runs; ++r) {
    reader.push_back(TimeReader(path, &pages));
    iconv.push_back(TimeIconv(path));
  }
  unlink(path.c_str());

  const double mb = static_cast<double>(text.size()) / (1 << 20);
  const double reader_rate = mb / Median(reader);
  const double iconv_rate = mb / Median(iconv);
  std::printf("input: %.1f MB of GB/HZ text (seed %u), %llu pages\n", mb, seed,
              static_cast<unsigned long long>(pages));
  std::printf("ReadGbHzPage:             %8.1f MB/s (median of %d)\n", reader_rate, runs);
  std::printf("iconv -f GB2312 -t UTF-8: %8.1f MB/s (median of %d)\n", iconv_rate, runs);
  std::printf("ratio: %.2f\n", reader_rate / iconv_rate);
  return 0;
}
