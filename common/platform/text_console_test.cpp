/*
 * Runs the console on a scripted keyboard, a screen with no back end and a recording speaker, so
 * that Ctrl-Break can be followed without a terminal. A break ends the program by throwing
 * ProgramExit, which ExitCodeOf turns into a number the tests can compare. The later tests cover
 * the scripted keyboard, the set clock and run-time errors.
 */
#include "common/platform/text_console.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "common/platform/clock.h"
#include "common/platform/program_exit.h"

namespace tv::platform {
namespace {

struct TestConsole {
  explicit TestConsole(std::deque<int> keys = {}) {
    auto kb = std::make_unique<ScriptedKeyboard>(std::move(keys));
    // Taken before the keyboard moves into the console, which then owns it; the pointer is valid
    // as long as the console lives.
    keyboard = kb.get();
    console = std::make_unique<TextConsole>(std::make_unique<Screen>(25), std::move(kb),
                                            std::make_unique<RecordingSpeaker>());
  }
  ScriptedKeyboard* keyboard;
  std::unique_ptr<TextConsole> console;
};

// Gives -1 when the action returns normally, which cannot be confused with the 255 and 101
// expected here.
int ExitCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return -1;
}

TEST(CtrlBreakTest, APressWhileOffIsForgottenEvenAfterSwitchingOn) {
  TestConsole t;
  t.console->ctrl_break().Press();
  t.console->ctrl_break().SetEnabled(true);
  t.console->Write("still running");
  EXPECT_EQ(t.console->screen().RowText(1), "still running");
}

TEST(CtrlBreakTest, APressWhileOnEndsTheProgramAtTheNextWrite) {
  TestConsole t;
  t.console->ctrl_break().SetEnabled(true);
  t.console->Write("pg#=1");
  t.console->ctrl_break().Press();
  EXPECT_EQ(ExitCodeOf([&] { t.console->Write("never shown"); }), 255);
  // "^C" goes where the cursor stood, right after the text, and its line end puts the cursor at
  // the start of row 2.
  EXPECT_EQ(t.console->screen().RowText(1), "pg#=1^C");
  EXPECT_EQ(t.console->WhereX(), 1);
  EXPECT_EQ(t.console->WhereY(), 2);
}

TEST(CtrlBreakTest, APressWhileOnEndsTheProgramAtTheNextKeyRead) {
  TestConsole t({'x'});
  t.console->ctrl_break().SetEnabled(true);
  t.console->ctrl_break().Press();
  EXPECT_EQ(ExitCodeOf([&] { t.console->ReadKey(); }), 255);
  // The check before the wait throws, so the scripted 'x' is never read.
  EXPECT_EQ(t.keyboard->reads(), 0);
  EXPECT_EQ(t.console->screen().RowText(1), "^C");
}

TEST(CtrlBreakTest, CtrlCReadAsAKeyIsABreakOnlyWhileOn) {
  // The first Ctrl-C comes while the switch is off and is an ordinary key. The 0 marks the next
  // code as a scan code, so the second is no break either; the third is, and the check after the
  // read throws.
  TestConsole t({kKeyCtrlC, 0, kKeyCtrlC, kKeyCtrlC});
  EXPECT_EQ(t.console->ReadKey(), kKeyCtrlC);
  t.console->ctrl_break().SetEnabled(true);
  EXPECT_EQ(t.console->ReadKey(), 0);
  EXPECT_EQ(t.console->ReadKey(), kKeyCtrlC);  // a scan code after 0
  EXPECT_EQ(ExitCodeOf([&] { t.console->ReadKey(); }), 255);
}

TEST(CtrlBreakTest, SigintFollowsTheSwitch) {
  // Must come before the first raise, because the default action of SIGINT would end the test
  // process.
  CtrlBreak::InstallSignalHandler();
  TestConsole t;
  raise(SIGINT);  // ignored while the switch is off
  t.console->ctrl_break().SetEnabled(true);
  // This write succeeds only if the earlier signal left nothing pending.
  t.console->Write("on");
  raise(SIGINT);
  EXPECT_EQ(ExitCodeOf([&] { t.console->Write("x"); }), 255);
  t.console->ctrl_break().SetEnabled(false);
}

TEST(TextConsoleTest, WriteLineEndsWithCrLf) {
  TestConsole t;
  t.console->WriteLine("first");
  t.console->Write("second");
  EXPECT_EQ(t.console->screen().RowText(1), "first");
  EXPECT_EQ(t.console->screen().RowText(2), "second");
}

TEST(ScriptedKeyboardTest, GivesItsKeysThenEsc) {
  ScriptedKeyboard keyboard({'a', 0, kScanPgDn});
  EXPECT_EQ(keyboard.ReadKey(), 'a');
  EXPECT_EQ(keyboard.ReadKey(), 0);
  EXPECT_EQ(keyboard.ReadKey(), kScanPgDn);
  // The script is used up after three codes; the Esc given in its place still counts as a read.
  EXPECT_EQ(keyboard.ReadKey(), kKeyEsc);
  EXPECT_EQ(keyboard.reads(), 4);
}

TEST(SetClockTest, ReadsTheTimesInOrderAndRepeatsTheLast) {
  SetClock clock({{1, 2, 3}, {4, 5, 6}});
  // Each call to Now takes a step: the hour is from the first time, the minute from the second,
  // and the second from the second time repeated.
  EXPECT_EQ(clock.Now().hour, 1);
  EXPECT_EQ(clock.Now().minute, 5);
  EXPECT_EQ(clock.Now().second, 6);
}

TEST(RunTimeErrorTest, EndsWithTheErrorNumber) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(ExitCodeOf([] { RunTimeErrorStop(kDiskWriteError, "console output"); }), 101);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 101: console output\n");
}

}  // namespace
}  // namespace tv::platform
