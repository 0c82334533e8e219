// mkcclib: builds a Chinese bitmap font file from a font that FreeType reads.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/platform/process_signals.h"
#include "tools/mkcclib/command_line.h"
#include "tools/mkcclib/font_file_builder.h"
#include "tools/mkcclib/output_file.h"
#include "tools/mkcclib/record_dump.h"
#include "tools/mkcclib/unicode_font_builder.h"

namespace {

// Both kinds of build end their summary with this. A count of zero prints no line, so a font whose
// glyphs all fit unchanged adds nothing here.
void PrintPlacement(int moved, int shrunk, int cut) {
  if (moved > 0) std::printf("%d glyphs moved in to stay whole\n", moved);
  if (shrunk > 0) std::printf("%d glyphs larger than the square drawn smaller to fit\n", shrunk);
  if (cut > 0) {
    std::printf("%d box-drawing and dash glyphs cut at the square's edges, to join\n", cut);
  }
}

// The progress line on standard error ("mkcclib: row 3 of 87"), or none.
tv::mkcclib::ProgressFn Progress(bool show, const char* format) {
  // An empty function stands for no progress display, so the builders get the same type of
  // argument either way.
  if (!show) return nullptr;
  // Only the pointer is captured, so the format must outlive the returned function; both callers
  // pass string literals. It must hold two %d, filled with done and then total.
  return [format](int done, int total) {
    std::fprintf(stderr, format, done, total);
    // The formats start with a carriage return and have no newline, so each call overwrites the
    // line before. The last call, as at 87 of 87, erases the line so that the summary starts on a
    // clean one.
    if (done == total) std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  };
}

// Expects RunBuild to have checked the output path already. Returns the exit status: 0 when the
// file was built, 1 when the build failed.
int RunUnicodeBuild(const tv::mkcclib::CommandLine& command, bool show_progress) {
  const tv::mkcclib::ProgressFn progress =
      Progress(show_progress, "\rmkcclib: %d of %d runs of 94 glyphs");
  tv::mkcclib::Expected<tv::mkcclib::UnicodeBuildReport> report =
      tv::mkcclib::BuildUnicodeFontFile(command.build, progress);
  if (!report) {
    // A build can fail before the progress reaches its total, which leaves the line standing. It
    // is erased here so that the message doesn't run into it.
    if (show_progress) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "mkcclib: %s\n", report.error().c_str());
    return 1;
  }
  // Quiet drops only the summary; the error above is printed regardless.
  if (command.quiet) return 0;
  const int size = command.build.render.size;
  std::printf("%s: %lld bytes, a Unicode font file of %d glyphs of %d x %d dots\n",
              command.build.output_path.c_str(), static_cast<long long>(report->bytes),
              report->glyphs, size, size);
  std::printf("from %s (%s)\n", command.build.font_path.c_str(), report->font_description.c_str());
  if (!report->face_note.empty()) std::printf("%s\n", report->face_note.c_str());
  for (const auto& block : report->blocks)
    std::printf("%7d %s\n", block.glyphs, block.name.c_str());
  std::printf("GB2312: %d of its %d characters; BIG5: %d of its %d\n", report->gb2312,
              report->gb2312_all, report->big5, report->big5_all);
  if (report->empty > 0) {
    std::printf("%d glyphs empty in the font left out (those characters count as missing)\n",
                report->empty);
  }
  if (report->equivalents > 0) {
    std::printf("%d compatibility ideographs drawn as their unified ideograph\n",
                report->equivalents);
  }
  PrintPlacement(report->moved, report->shrunk, report->cut);
  return 0;
}

int RunBuild(const tv::mkcclib::CommandLine& command) {
  // Nothing is built for an output that must not be replaced.
  if (std::optional<tv::Error> refused =
          tv::mkcclib::RefusedOutput(command.build.output_path, command.build.font_path)) {
    std::fprintf(stderr, "mkcclib: %s\n", refused->message.c_str());
    return 1;
  }
  // The progress line relies on terminal control codes, so it is left out when standard error goes
  // to a file or pipe. Redirecting standard output doesn't affect it.
  const bool show_progress = !command.quiet && ::isatty(STDERR_FILENO);
  // Branches off after the output check, so that check covers both kinds of file.
  if (command.build.unicode) return RunUnicodeBuild(command, show_progress);
  const tv::mkcclib::ProgressFn progress = Progress(show_progress, "\rmkcclib: row %d of %d");
  tv::mkcclib::Expected<tv::mkcclib::BuildReport> report =
      tv::mkcclib::BuildFontFile(command.build, progress);
  if (!report) {
    if (show_progress) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "mkcclib: %s\n", report.error().c_str());
    return 1;
  }
  if (!command.quiet) {
    const int size = command.build.render.size;
    std::printf("%s: %lld bytes, %d x %d dots, %s\n", command.build.output_path.c_str(),
                static_cast<long long>(report->bytes), size, size,
                command.build.skip_rows ? "GB rows 1..9 and 16..87" : "GB rows 1..87");
    std::printf("from %s (%s)\n", command.build.font_path.c_str(),
                report->font_description.c_str());
    if (!report->face_note.empty()) std::printf("%s\n", report->face_note.c_str());
    std::printf("drew %d of the %d assigned GB2312 characters", report->drawn, report->assigned);
    // When the rows written leave out some assigned characters, the total for the whole set is
    // added, so that the smaller count isn't taken for it.
    if (report->assigned != tv::font_format::kAssignedCharacters) {
      std::printf(" in the rows written (%d in all)", tv::font_format::kAssignedCharacters);
    }
    std::printf("\n");
    if (!report->missing.empty()) {
      std::printf("missing from the font (blank records):");
      size_t shown = 0;
      for (const tv::mkcclib::GbPosition& p : report->missing) {
        // At most 16 codes are listed. With 20 missing, the 17th pass prints "... (20 in all)" and
        // stops; with exactly 16, all are listed and no total follows.
        if (shown++ == 16) {
          std::printf(" ... (%zu in all)", report->missing.size());
          break;
        }
        std::printf(" %02X%02X", p.row_byte, p.cell_byte);
      }
      std::printf("\n");
    }
    PrintPlacement(report->moved, report->shrunk, report->cut);
  }
  return 0;
}

// One bad code doesn't stop the rest: if the second of three fails, the first and third are still
// printed, and the exit status is 1.
int RunDump(const tv::mkcclib::CommandLine& command) {
  int status = 0;
  for (const tv::mkcclib::DumpCode& code : command.dump_codes) {
    tv::mkcclib::Expected<std::string> text = tv::mkcclib::DumpGlyph(command.dump, code);
    if (!text) {
      std::fprintf(stderr, "mkcclib: %s\n", text.error().c_str());
      status = 1;
      continue;
    }
    // Written with fputs, so a percent sign in the text is not read as a format.
    std::fputs(text->c_str(), stdout);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Ctrl-C ends a build as SIGTERM and SIGHUP do, removing the part-written file.
  tv::platform::signals::MakeInterruptFatal();
  // A write past the file size limit fails as a write error (the
  // part-written file goes) rather than killing the program with it left.
  signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  tv::mkcclib::Expected<tv::mkcclib::CommandLine> command = tv::mkcclib::ParseCommandLine(args);
  if (!command) {
    std::fprintf(stderr, "mkcclib: %s\nTry 'mkcclib --help'.\n", command.error().c_str());
    // Status 2 marks a command line that could not be parsed, apart from the 1 of a failed build
    // or dump.
    return 2;
  }
  switch (command->mode) {
    case tv::mkcclib::CommandLine::Mode::kHelp:
      std::fputs(tv::mkcclib::kUsage, stdout);
      return 0;
    case tv::mkcclib::CommandLine::Mode::kDump:
      return RunDump(*command);
    case tv::mkcclib::CommandLine::Mode::kBuild:
      return RunBuild(*command);
  }
  // Each case above returns, so only a mode without a case gets here.
  return 0;
}
