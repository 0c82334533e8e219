// Running a built program in a test: in a directory of its choice, with
// extra environment, standard input from a pipe the test feeds (or
// /dev/null), standard output and error captured; either in a session of
// its own without a controlling terminal (keys read as ESC), or with a
// pseudo-terminal as its controlling terminal, where the test types keys.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tv::test {

struct RunOptions {
  std::string dir;               // working directory; empty: the test's own
  std::vector<std::string> env;  // "NAME=value" added to the test's environment
  bool terminal = false;         // a pseudo-terminal as the controlling terminal
  bool stdin_pipe = true;        // standard input from a pipe (else /dev/null)
  bool stdin_terminal = false;   // standard input the pseudo-terminal (with `terminal`)
  bool stdin_closed = false;     // standard input not open at all
  std::string stdout_file;       // standard output to this file instead of captured
  bool merge_stderr = false;     // standard error where standard output goes
  long file_size_limit = -1;     // RLIMIT_FSIZE in bytes (SIGXFSZ ignored); -1: none
  std::string stdin_file;        // standard input from this file (a redirection)
  bool stdout_append = false;    // stdout_file opened for appending (>>), not emptied
  // With `terminal`: standard output and error are the pseudo-terminal too,
  // as at a user's terminal; what the program writes there is collected in
  // `screen` (else it is dropped). Set TERM in `env`.
  bool output_terminal = false;
  // With file_size_limit: SIGXFSZ keeps its default action, as in a shell
  // (a write past the limit kills the program unless it ignores it).
  bool default_sigxfsz = false;
};

class ProgramRun {
 public:
  ProgramRun(const std::string& program, const std::vector<std::string>& args,
             RunOptions options = {});
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Writes to the program's standard input; ends it.
  void Feed(std::string_view bytes);
  void CloseInput();
  // Types at the pseudo-terminal (with `terminal`).
  void Type(std::string_view keys);
  void Signal(int sig);
  pid_t pid() const { return pid_; }

  // Collects what the program wrote so far (into out and err); true while
  // it runs.
  bool Poll();
  // Polls until `text` has appeared in out, or the program ended, or the
  // time is up; true when it appeared.
  bool WaitForOutput(std::string_view text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // The same for `screen` (with `output_terminal`).
  bool WaitForScreen(std::string_view text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Polls until the program's terminal has its signal keys off, that is
  // until it waits for a key and reads Ctrl-C as one (with `terminal`; a
  // prompt shows a moment before); true when it did.
  bool WaitForKeyMode(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Ends standard input and waits for the end (killing the program after
  // the timeout, a test failure). The exit code; -1 after a signal.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

  std::string out, err;
  std::string screen;  // written to the pseudo-terminal (with `output_terminal`)

 private:
  void Drain();

  pid_t pid_ = -1;
  int stdin_ = -1;
  int out_ = -1;
  int err_ = -1;
  int terminal_ = -1;
  bool ended_ = false;
  bool keep_screen_ = false;
  int status_ = 0;
};

// Runs to the end without input; the exit code (out and err dropped).
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               RunOptions options = {});

}  // namespace tv::test
