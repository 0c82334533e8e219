// Process-wide signal state, kept in this one place: the SIGINT flag of the
// Ctrl-Break switch, and what must be undone on the terminal when a fatal
// signal ends the program or a stop (Ctrl-Z) suspends it. Everything a
// signal handler touches lives here.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string_view>

struct termios;

namespace tv::platform::signals {

// SIGINT: the handler sets a flag; SetBreakArmed(false) ignores the signal.
void InstallBreakHandler();
void SetBreakArmed(bool on);
// Returns whether a SIGINT came since the last call, and forgets it.
bool TakeBreakSignal();
// Whether a SIGINT came and was not yet taken.
bool BreakSignalWaiting();

// Fatal signals (SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, ...): the terminal modes
// saved by the keyboard are put back, the screen's reset bytes are written,
// and the signal then takes its default course.
void SetTerminalModesToRestore(int fd, const termios& saved);
void ClearTerminalModesToRestore();
// The modes the program runs the terminal in; put back when the program is
// continued in the foreground after a stop (Ctrl-Z), before which the
// terminal got its saved modes back.
void SetActiveTerminalModes(const termios& active);
// How many times the program was continued after a stop; a screen redraws
// itself when this changes, since the shell wrote on the terminal meanwhile.
int ContinuedCount();
// At most kMaxResetBytes bytes are kept.
inline constexpr size_t kMaxResetBytes = 64;
void SetScreenReset(int fd, std::string_view bytes);
void ClearScreenReset();

// A file that a fatal signal removes before the program ends: an output
// being written under a temporary name, say. One at a time; false (and
// nothing kept) when the path is longer than kMaxRemovePath bytes.
inline constexpr size_t kMaxRemovePath = 4096;
bool SetFileToRemove(std::string_view path);
void ClearFileToRemove();
// While one lives, SIGTERM, SIGHUP and SIGQUIT wait (and come when it
// goes): a file created and then named for removal is never left behind
// by a signal that comes between the two.
class FatalSignalsHeld {
 public:
  FatalSignalsHeld();
  ~FatalSignalsHeld();
  FatalSignalsHeld(const FatalSignalsHeld&) = delete;
  FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};
// For programs without a Ctrl-Break switch: SIGINT is fatal too (it puts
// the terminal back and removes that file before it ends the program); left
// alone when SIGINT is ignored or the break handler is installed.
void MakeInterruptFatal();

}  // namespace tv::platform::signals
