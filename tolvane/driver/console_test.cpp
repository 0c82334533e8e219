/*
 * Runs Console on a 25-row screen model, with keys and tones that the tests can script and
 * inspect. Start builds the whole console; tests with a keyboard of their own build it by hand in
 * the same order. ExitCodeOf catches the ProgramExit by which Console ends the program, so the
 * screen can be checked afterwards. RowText takes rows of the whole screen while Where counts
 * within the console window, so window row 1 is screen row 4.
 */
#include "tolvane/driver/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "common/platform/program_exit.h"

namespace tv::tolvane {
namespace {

using Tones = std::vector<std::pair<int, int>>;

// A console of 25 rows with scripted keys, laid out as after the start-up:
// status line on row 25, console window rows 4..24.
class ConsoleTest : public testing::Test {
 protected:
  void Start(std::deque<int> keys, bool beep = false) {
    auto keyboard = std::make_unique<platform::ScriptedKeyboard>(std::move(keys));
    auto speaker = std::make_unique<platform::RecordingSpeaker>();
    // The plain pointers are taken before io_ gets ownership, and stay valid until the next Start
    // replaces io_.
    keyboard_ = keyboard.get();
    speaker_ = speaker.get();
    io_ = std::make_unique<platform::TextConsole>(std::make_unique<platform::Screen>(25),
                                                  std::move(keyboard), std::move(speaker));
    settings_.BEEP = beep;
    console_ = std::make_unique<Console>(*io_, settings_);
    // ShowStatusLine widens the window to the whole screen, so it must come before
    // OpenConsoleWindow narrows it to rows 4..24.
    console_->ShowStatusLine();
    console_->OpenConsoleWindow();
  }
  int ExitCodeOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const platform::ProgramExit& exit) {
      return exit.code;
    }
    // The action returned: -1 is none of the codes expected here (0, 1 and 255).
    return -1;
  }
  platform::Screen& screen() { return io_->screen(); }

  PrintSettings settings_;
  platform::ScriptedKeyboard* keyboard_ = nullptr;
  platform::RecordingSpeaker* speaker_ = nullptr;
  std::unique_ptr<platform::TextConsole> io_;
  // Holds references to settings_ and *io_, so it is declared last and destroyed first.
  std::unique_ptr<Console> console_;
};

TEST_F(ConsoleTest, LayoutHasTheStatusLineBelowTheConsoleWindow) {
  Start({});
  EXPECT_EQ(screen().RowText(25), kStatusLineText);
  EXPECT_EQ(screen().At(1, 25).attr, platform::kLightGrey);
  EXPECT_EQ(screen().WindowTop(), 4);
  EXPECT_EQ(screen().WindowBottom(), 24);
  EXPECT_EQ(console_->Where().x, 1);
  EXPECT_EQ(console_->Where().y, 1);
}

TEST_F(ConsoleTest, BeepSoundsTwoTonesOnlyWhenOn) {
  Start({'x', 'x'});
  console_->Beep();
  console_->StatusLinePrompt("prompt");
  ExitCodeOf([&] { console_->FatalError("bad"); });
  EXPECT_TRUE(speaker_->tones.empty());

  // A new Start brings a new speaker, so the tones are counted from none.
  Start({'x'}, /*beep=*/true);
  console_->Beep();
  EXPECT_EQ(speaker_->tones, (Tones{{1600, 200}, {800, 400}}));
}

TEST_F(ConsoleTest, FatalErrorBeepsWritesTheMessageAndEndsWithOne) {
  Start({}, /*beep=*/true);
  console_->Write("Printing MEMO.GB");
  EXPECT_EQ(ExitCodeOf([&] { console_->FatalError("Empty font list"); }), 1);
  EXPECT_EQ(screen().RowText(4), "Printing MEMO.GB");
  EXPECT_EQ(screen().RowText(5), "Error: Empty font list");
  // The leading "\r\n" moves the message from window row 1 to 2, and the line end leaves the
  // cursor on 3.
  EXPECT_EQ(console_->Where().y, 3);
  EXPECT_EQ(speaker_->tones, (Tones{{1600, 200}, {800, 400}}));
}

TEST_F(ConsoleTest, StatusLinePromptAsksOnTheLastRowAndPutsEverythingBack) {
  Start({'y'});
  console_->Write("Printing MEMO.GB (2 pages) - pg#=1");
  const ConsolePosition before = console_->Where();
  EXPECT_EQ(console_->StatusLinePrompt("Press any key to continue..."), 'Y');
  EXPECT_EQ(screen().RowText(25), kStatusLineText);
  EXPECT_EQ(screen().At(1, 25).attr, platform::kLightGrey);
  EXPECT_EQ(console_->Where().x, before.x);
  EXPECT_EQ(console_->Where().y, before.y);
  EXPECT_EQ(screen().WindowTop(), 4);
  EXPECT_EQ(screen().WindowBottom(), 24);
  // Written without moving the cursor first, which shows that the prompt gave back the real
  // position.
  console_->Write(" more");
  EXPECT_EQ(screen().RowText(4), "Printing MEMO.GB (2 pages) - pg#=1 more");
}

// A keyboard that takes a snapshot of the status line at its first read.
class PeekingKeyboard : public platform::Keyboard {
 public:
  // Takes the pointer by reference because the keyboard is made before the console that owns the
  // screen; the test fills it in later, before the first read.
  PeekingKeyboard(const platform::Screen*& screen, std::deque<int> keys)
      : screen_(screen), keys_(std::move(keys)) {}
  int ReadKey() override {
    if (seen.empty()) {
      seen = screen_->RowText(screen_->Rows());
      seen_attr = screen_->At(1, screen_->Rows()).attr;
    }
    // With no keys left ESC is given, so a prompt that reads too often still ends.
    if (keys_.empty()) return platform::kKeyEsc;
    const int key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void Flush() override {}
  std::string seen;
  int seen_attr = -1;

 private:
  const platform::Screen*& screen_;
  std::deque<int> keys_;
};

TEST_F(ConsoleTest, StatusLinePromptShowsTheMessageInWhiteAndCutsIt) {
  const platform::Screen* screen_ptr = nullptr;
  auto keyboard = std::make_unique<PeekingKeyboard>(screen_ptr, std::deque<int>{0, 81});
  PeekingKeyboard* peek = keyboard.get();
  io_ = std::make_unique<platform::TextConsole>(std::make_unique<platform::Screen>(25),
                                                std::move(keyboard),
                                                std::make_unique<platform::RecordingSpeaker>());
  screen_ptr = &io_->screen();
  console_ = std::make_unique<Console>(*io_, settings_);
  console_->ShowStatusLine();
  console_->OpenConsoleWindow();
  const std::string long_message(78, 'm');
  // An extended key gives its second code.
  EXPECT_EQ(console_->StatusLinePrompt(long_message + "12345"), 81);
  // 78 + 5 = 83 bytes are cut at 80, which leaves "12" of the digits.
  EXPECT_EQ(peek->seen, long_message + "12");
  EXPECT_EQ(peek->seen_attr, platform::kWhite);
  EXPECT_EQ(screen().RowText(25), kStatusLineText);
}

TEST_F(ConsoleTest, PrintingErrorPromptRetriesOnAnyKey) {
  // One read for 'r', two for the extended key 0, 59 and one for the space make the four reads
  // below.
  Start({'r', 0, 59, ' '});
  console_->PrintingErrorPrompt();
  console_->PrintingErrorPrompt();
  console_->PrintingErrorPrompt();
  EXPECT_EQ(keyboard_->reads(), 4);
  EXPECT_EQ(screen().RowText(25), kStatusLineText);
}

TEST_F(ConsoleTest, EscAtThePrintingErrorPromptAbortsWithZero) {
  Start({platform::kKeyEsc});
  console_->Write("Printing MEMO.GB (1 pages) - pg#=1");
  EXPECT_EQ(ExitCodeOf([&] { console_->PrintingErrorPrompt(); }), 0);
  EXPECT_EQ(screen().RowText(4), "Printing MEMO.GB (1 pages) - pg#=1");
  EXPECT_EQ(screen().RowText(5), "*Aborted*");
  EXPECT_EQ(console_->Where().y, 3);
}

class NoTerminal : public platform::Keyboard {
 public:
  // ESC leads the prompt into its abort branch, where HasTerminal picks exit code 1 instead of 0.
  int ReadKey() override { return platform::kKeyEsc; }
  void Flush() override {}
  bool HasTerminal() const override { return false; }
};

TEST_F(ConsoleTest, APrintingErrorNobodyCanAnswerIsNotASuccess) {
  io_ = std::make_unique<platform::TextConsole>(std::make_unique<platform::Screen>(25),
                                                std::make_unique<NoTerminal>(),
                                                std::make_unique<platform::RecordingSpeaker>());
  console_ = std::make_unique<Console>(*io_, settings_);
  console_->ShowStatusLine();
  console_->OpenConsoleWindow();
  EXPECT_EQ(ExitCodeOf([&] { console_->PrintingErrorPrompt(); }), 1);
  EXPECT_EQ(screen().RowText(5), "*Aborted*");
}

TEST_F(ConsoleTest, CtrlBreakAtAPromptEndsWith255) {
  Start({'x'});
  io_->ctrl_break().SetEnabled(true);
  console_->Write("Printing MEMO.GB (1 pages) - pg#=1");
  io_->ctrl_break().Press();
  EXPECT_EQ(ExitCodeOf([&] { console_->PrintingErrorPrompt(); }), 255);
  // The empty write at the start of StatusLinePrompt sees the break, so the 'x' is never read.
  EXPECT_EQ(keyboard_->reads(), 0);
  // Seen before the window moves to the last row, the break prints "^C" after the job text and
  // leaves the status line alone.
  EXPECT_EQ(screen().RowText(4), "Printing MEMO.GB (1 pages) - pg#=1^C");
  EXPECT_EQ(screen().RowText(25), kStatusLineText);
}

}  // namespace
}  // namespace tv::tolvane
