/*
 * Turns SIGINT into a flag that the program polls, and undoes terminal and file state from inside
 * signal handlers. Handlers read only static data here: each setter drops its valid flag before
 * touching the data and raises it last, so a handler that finds 0 skips that item. Setting the
 * saved modes, the reset bytes or the file to remove also installs the fatal and stop handlers,
 * once per process.
 */
#include "common/platform/process_signals.h"

#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tv::platform::signals {

namespace {

// The only process-wide state of the suite: signal handlers can reach
// nothing else.
volatile sig_atomic_t break_signalled = 0;
bool break_handler_installed = false;
bool fatal_handlers_installed = false;

volatile sig_atomic_t modes_valid = 0;
int modes_fd = -1;
struct termios saved_modes;
volatile sig_atomic_t active_valid = 0;
struct termios active_modes;
volatile sig_atomic_t continued_count = 0;

volatile sig_atomic_t reset_valid = 0;
int reset_fd = -1;
char reset_bytes[kMaxResetBytes];
size_t reset_size = 0;

volatile sig_atomic_t remove_valid = 0;
char remove_path[kMaxRemovePath + 1];

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                 SIGSEGV, SIGBUS, SIGFPE,  SIGILL};

void OnBreak(int) { break_signalled = 1; }

// Runs from signal handlers and at exit. A short write goes on from where it ended (20 of 64 bytes
// taken: 44 more from offset 20); a failed one ends the loop, so the modes are still put back.
void RestoreTerminal() {
  if (reset_valid) {
    size_t done = 0;
    while (done < reset_size) {
      ssize_t n = write(reset_fd, reset_bytes + done, reset_size - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  if (modes_valid) tcsetattr(modes_fd, TCSANOW, &saved_modes);
}

void OnFatal(int sig) {
  RestoreTerminal();
  if (remove_valid) unlink(remove_path);
  // The signal is blocked while its own handler runs, so the raised one stays pending until
  // OnFatal returns; it then ends the process by that signal, which the parent sees as the cause.
  signal(sig, SIG_DFL);
  raise(sig);
}

void OnStop(int) {
  const int saved_errno = errno;
  RestoreTerminal();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  // SIGTSTP is blocked inside its own handler. Without this, the raise would only stay pending and
  // reach OnStop again once it was reinstalled, and the process would not stop here.
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until continued
  action.sa_handler = OnStop;
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  // A background process that sets terminal modes is normally stopped by SIGTTOU, so the modes are
  // set only in the foreground; the count below goes up either way.
  if (modes_valid && active_valid && tcgetpgrp(modes_fd) == getpgrp()) {
    tcsetattr(modes_fd, TCSANOW, &active_modes);
  }
  continued_count = continued_count + 1;
  errno = saved_errno;
}

void InstallStopHandlers() {
  struct sigaction old;
  // An inherited SIG_IGN is kept, and then SIGCONT gets no handler either, so ContinuedCount stays
  // 0.
  if (sigaction(SIGTSTP, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnStop;
  sigaction(SIGTSTP, &action, nullptr);
  action.sa_handler = OnContinue;
  sigaction(SIGCONT, &action, nullptr);
}

// Puts the terminal back before the signal takes its default course,
// unless the signal is ignored.
void InstallFatalHandler(int sig) {
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnFatal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(sig, &action, nullptr);
}

void InstallFatalHandlers() {
  if (fatal_handlers_installed) return;
  fatal_handlers_installed = true;
  // An exit() that passes by the objects that would put the terminal back.
  std::atexit(RestoreTerminal);
  InstallStopHandlers();
  for (int sig : kFatalSignals) InstallFatalHandler(sig);
}

}  // namespace

void InstallBreakHandler() {
  if (break_handler_installed) return;
  break_handler_installed = true;
  // SIGINT starts out ignored; the flag is set only after SetBreakArmed(true).
  SetBreakArmed(false);
}

void MakeInterruptFatal() {
  if (!break_handler_installed) InstallFatalHandler(SIGINT);
}

void SetBreakArmed(bool on) {
  if (!break_handler_installed) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on ? OnBreak : SIG_IGN;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns and the break is seen
  sigaction(SIGINT, &action, nullptr);
}

bool TakeBreakSignal() {
  // Several SIGINTs between two calls count as one.
  if (!break_signalled) return false;
  break_signalled = 0;
  return true;
}

bool BreakSignalWaiting() { return break_signalled != 0; }

void SetTerminalModesToRestore(int fd, const termios& saved) {
  modes_valid = 0;
  modes_fd = fd;
  saved_modes = saved;
  modes_valid = 1;
  InstallFatalHandlers();
}

void ClearTerminalModesToRestore() {
  modes_valid = 0;
  active_valid = 0;
}

void SetActiveTerminalModes(const termios& active) {
  active_valid = 0;
  active_modes = active;
  active_valid = 1;
}

int ContinuedCount() { return continued_count; }

void SetScreenReset(int fd, std::string_view bytes) {
  reset_valid = 0;
  reset_fd = fd;
  reset_size = bytes.size() < kMaxResetBytes ? bytes.size() : kMaxResetBytes;
  std::memcpy(reset_bytes, bytes.data(), reset_size);
  reset_valid = 1;
  InstallFatalHandlers();
}

void ClearScreenReset() { reset_valid = 0; }

bool SetFileToRemove(std::string_view path) {
  // The earlier path is forgotten even when the new one is refused.
  remove_valid = 0;
  if (path.empty() || path.size() > kMaxRemovePath) return false;
  std::memcpy(remove_path, path.data(), path.size());
  remove_path[path.size()] = '\0';
  remove_valid = 1;
  InstallFatalHandlers();
  return true;
}

void ClearFileToRemove() { remove_valid = 0; }

FatalSignalsHeld::FatalSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
  // The old mask is kept and later restored whole, so an inner object does not release signals
  // that an outer one still holds.
  pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

FatalSignalsHeld::~FatalSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace tv::platform::signals
