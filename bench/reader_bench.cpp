// The page reader's throughput beside that of the system's iconv program
// (GB2312 to UTF-8) on the same bytes, measured in the same run.
//
//   reader_bench [--mb N] [--seed S] [--runs R]
//   reader_bench --file PATH --encoding NAME [--runs R]
//
// The second form times one reader (NAME as ENCODING names it: UTF8,
// GB18030, UTF16LE, SJIS, EUCJP, EUCKR, ...) over a file and prints its
// pages and pages/s; bench/encoding_readers.sh holds each new reader
// against the UTF-8 one on the same text.
//
// Generates N MB (default 40) of GB/HZ text from the seed: paragraphs of
// 8-bit GB2312 with ASCII words and numbers, HZ passages, CR LF line ends of
// realistic lengths and the odd form feed; then N MB of the same without
// the HZ passages. Every character is one that GB2312 defines, so iconv
// accepts both files. Prints the medians of R runs (default 5) of each.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/unicode/gb2312.h"
#include "common/unicode/utf8.h"
#include "tolvane/core/setting_table.h"
#include "tolvane/text/page_reader.h"

extern char** environ;

namespace {

// Times are CPU times (user + system) of the work measured: on a shared,
// busy machine they vary far less than wall-clock times.
double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

class TextGenerator {
 public:
  // Characters are drawn with a Zipf-like law over the 3755 common
  // characters (weight 1 / (rank + 10), ranks in a seeded order), which
  // gives pages about as many distinct characters as running text has.
  // With `hz` off the text is 8-bit GB2312 and ASCII only.
  TextGenerator(uint32_t seed, bool hz) : random_(seed), hz_(hz) {
    for (int row = 0xB0; row <= 0xD7; ++row) {
      for (int cell = 0xA1; cell <= (row == 0xD7 ? 0xF9 : 0xFE); ++cell) {
        ranked_.push_back(static_cast<uint16_t>(row << 8 | cell));
      }
    }
    std::shuffle(ranked_.begin(), ranked_.end(), random_);
    std::vector<double> weights;
    for (size_t rank = 0; rank < ranked_.size(); ++rank) weights.push_back(1.0 / (rank + 10.0));
    pick_ = std::discrete_distribution<int>(weights.begin(), weights.end());
  }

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
    const int code = ranked_[pick_(random_)];
    const int off = seven_bit ? 0x80 : 0;
    out += static_cast<char>((code >> 8) - off);
    out += static_cast<char>((code & 0xFF) - off);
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
    if (hz_ && Uniform(0, 4) == 0) {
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
  bool hz_;
  std::vector<uint16_t> ranked_;
  std::discrete_distribution<int> pick_;
};

// GB2312 text (8-bit only) in UTF-8.
std::string Utf8Of(const std::string& gb) {
  std::string out;
  out.reserve(gb.size() * 3 / 2);
  for (size_t i = 0; i < gb.size(); ++i) {
    const auto b = static_cast<uint8_t>(gb[i]);
    if (b < 0x80 || i + 1 == gb.size()) {
      out += gb[i];
      continue;
    }
    tv::unicode::AppendUtf8(tv::unicode::Gb2312ToUnicode(
                                static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(gb[i + 1]))),
                            out);
    ++i;
  }
  return out;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Reads every page of the file as the print pass does.
double TimeReader(const std::string& path, uint64_t* pages, double* distinct,
                  tv::tolvane::PageReader reader = tv::tolvane::ReadGbHzPage) {
  tv::tolvane::PrintSettings settings;
  tv::tolvane::PageBuffer page;
  tv::tolvane::PageCodeList list;
  tv::tolvane::InputFile input;
  page.Create(settings.PAGESIZE, settings.LINEWIDTH);
  list.Create(static_cast<uint16_t>(settings.HPSOFT * 94));
  if (!input.Open(path)) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(1);
  }
  tv::tolvane::PageReadState state(input, page, list);
  const double start = ThreadCpuSeconds();
  uint64_t n = 0;
  uint64_t listed = 0;
  do {
    reader(state);
    ++n;
    listed += list.count;
  } while (!input.AtEnd());
  const double stop = ThreadCpuSeconds();
  *pages = n;
  *distinct = static_cast<double>(listed) / static_cast<double>(n);
  return stop - start;
}

// Runs "iconv -f FROM -t TO path" with its output to /dev/null.
double TimeIconv(const std::string& path, const char* from = "GB2312", const char* to = "UTF-8") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {"iconv", "-f", from, "-t", to, path};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "iconv", &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot run iconv\n");
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "iconv did not accept the generated text\n");
    std::exit(1);
  }
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  size_t megabytes = 40;
  uint32_t seed = 1;
  int runs = 5;
  const char* file = nullptr;
  const char* encoding = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--file")) file = argv[i + 1];
    if (!std::strcmp(argv[i], "--encoding")) encoding = argv[i + 1];
    if (!std::strcmp(argv[i], "--mb")) {
      megabytes = std::strtoul(argv[i + 1], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--seed")) {
      seed = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    } else if (!std::strcmp(argv[i], "--runs")) {
      runs = std::max(1, std::atoi(argv[i + 1]));
    }
  }

  if (file != nullptr) {
    tv::tolvane::PrintSettings s;
    if (encoding == nullptr || !tv::tolvane::SetEncodingByName(s, encoding)) {
      std::fprintf(stderr, "reader_bench: --encoding names no encoding\n");
      return 1;
    }
    const tv::tolvane::PageReader read =
        tv::tolvane::SelectPageReader(tv::tolvane::ReaderOptionsOf(s).encoding);
    std::vector<double> times;
    uint64_t pages = 0;
    double distinct = 0;
    TimeReader(file, &pages, &distinct, read);  // warm the page cache
    for (int r = 0; r < runs; ++r) times.push_back(TimeReader(file, &pages, &distinct, read));
    std::printf("%s %s: %llu pages, %.0f pages/s (median of %d, CPU time)\n", encoding, file,
                static_cast<unsigned long long>(pages), static_cast<double>(pages) / Median(times),
                runs);
    return 0;
  }

  // The mixed GB/HZ text, then its pure GB part: iconv reads HZ escapes
  // and 7-bit GB text as plain ASCII, which costs it little. Then the pure
  // GB text in UTF-8, read by the UTF-8 reader (with a GB2312 font file:
  // every character to its GbCode) beside iconv UTF-8 to GB2312.
  for (const int kind : {0, 1, 2}) {
    const bool hz = kind == 0;
    const bool utf8 = kind == 2;
    std::string text = TextGenerator(seed, hz).Make(megabytes << 20);
    if (utf8) text = Utf8Of(text);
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
    double distinct = 0;
    const tv::tolvane::PageReader read =
        utf8 ? tv::tolvane::ReadUtf8Page : tv::tolvane::ReadGbHzPage;
    TimeReader(path, &pages, &distinct, read);  // warm the page cache
    for (int r = 0; r < runs; ++r) {
      reader.push_back(TimeReader(path, &pages, &distinct, read));
      iconv.push_back(utf8 ? TimeIconv(path, "UTF-8", "GB2312") : TimeIconv(path));
    }
    unlink(path.c_str());

    const double mb = static_cast<double>(text.size()) / (1 << 20);
    const double reader_rate = mb / Median(reader);
    const double iconv_rate = mb / Median(iconv);
    std::printf("%s: %.1f MB (seed %u), %llu pages, %.0f distinct characters a page\n",
                hz     ? "GB/HZ text"
                : utf8 ? "The GB text in UTF-8"
                       : "GB text",
                mb, seed, static_cast<unsigned long long>(pages), distinct);
    std::printf("  %-25s %8.1f MB/s (median of %d, CPU time)\n",
                utf8 ? "ReadUtf8Page:" : "ReadGbHzPage:", reader_rate, runs);
    std::printf("  %-25s %8.1f MB/s (median of %d, CPU time)\n",
                utf8 ? "iconv -f UTF-8 -t GB2312:" : "iconv -f GB2312 -t UTF-8:", iconv_rate, runs);
    std::printf("  ratio: %.2f\n", reader_rate / iconv_rate);
  }
  return 0;
}
