/*
 * Starts a child program with its standard streams redirected and gathers what it writes into
 * strings. The constructor makes the pipes and the optional pseudo-terminal, forks, and leaves the
 * parent with non-blocking read ends. Drain empties those into out, err and screen; Poll adds a
 * waitpid that does not block, and the waiting methods repeat Poll until their condition holds,
 * the program ends or a deadline passes. Once the child has been reaped, ended_ stays true and
 * status_ keeps its result, so it is neither waited for nor killed again.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace tv::test {
namespace {

using Clock = std::chrono::steady_clock;

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Appends what can be read now; false at the end of the stream.
bool ReadAvailable(int fd, std::string* into) {
  // The descriptor must be non-blocking: the loop ends on EAGAIN once the data is used up, where a
  // blocking read would hang.
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into->append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      return false;
    } else {
      // After these two the stream is still open and a later call goes on reading. Other errors
      // count as its end.
      return errno == EINTR || errno == EAGAIN;
    }
  }
}

}  // namespace

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& args,
                       RunOptions options) {
  int in[2] = {-1, -1}, out[2], err[2];
  // stdin_pipe is true by default and the child tests it before stdin_file, so without this a
  // given file would lose to the pipe.
  if (options.stdin_terminal || options.stdin_closed || !options.stdin_file.empty()) {
    options.stdin_pipe = false;
  }
  if (options.stdin_pipe) {
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
  }
  // Close-on-exec drops the original pipe ends at execve, while the copies made by dup2 stay open.
  // A stray write end of its own input pipe would keep the program from ever seeing end of input.
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
  std::string slave;
  if (options.terminal) {
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(terminal_, 0);
    EXPECT_EQ(grantpt(terminal_), 0);
    EXPECT_EQ(unlockpt(terminal_), 0);
    slave = ptsname(terminal_);
    // The size of the screen the programs lay out.
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(terminal_, TIOCSWINSZ, &size);
  }
  // Both lists are built before the fork, so the child has no need to allocate. The pointers lead
  // into the strings, so argv_text and env_text must not change once they are taken.
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  env_text.insert(env_text.end(), options.env.begin(), options.env.end());
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    // A session of its own; its controlling terminal, if any, is the
    // pseudo-terminal opened first in it.
    setsid();
    const int tty = options.terminal ? open(slave.c_str(), O_RDWR) : -1;
    // Failed set-up steps end with codes of their own (120 to 123, and 127 for execve), which Wait
    // returns like the program's. _exit skips the exit handlers and stdio buffers inherited from
    // the test.
    if (options.terminal && tty < 0) _exit(120);
    const int input = options.stdin_terminal        ? tty
                      : options.stdin_pipe          ? in[0]
                      : !options.stdin_file.empty() ? open(options.stdin_file.c_str(), O_RDONLY)
                                                    : open("/dev/null", O_RDONLY);
    if (input < 0) _exit(123);
    dup2(input, 0);
    dup2(out[1], 1);
    if (!options.stdout_file.empty()) {
      const int fd = open(options.stdout_file.c_str(),
                          O_WRONLY | O_CREAT | (options.stdout_append ? O_APPEND : O_TRUNC), 0644);
      if (fd < 0) _exit(122);
      dup2(fd, 1);
    }
    // Standard output has its final file by now, so merge_stderr follows it there, as `>file 2>&1`
    // does in a shell.
    dup2(options.merge_stderr ? 1 : err[1], 2);
    if (options.terminal && options.output_terminal) {
      dup2(tty, 1);
      dup2(tty, 2);
    }
    // The redirection files are opened before this, so their relative names count from the test's
    // directory; a relative program path counts from the new one.
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(121);
    if (options.stdin_closed) close(0);
    if (options.file_size_limit >= 0) {
      // A write past the limit fails instead, unless the test asks for
      // the shell's default.
      signal(SIGXFSZ, options.default_sigxfsz ? SIG_DFL : SIG_IGN);
      // An ignored signal stays ignored across execve, so the program's write then fails with
      // EFBIG. The limit concerns files, not the pipes that capture output.
      rlimit lim{static_cast<rlim_t>(options.file_size_limit), RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    execve(program.c_str(), argv.data(), env.data());
    _exit(127);
  }
  EXPECT_GT(pid_, 0);
  keep_screen_ = options.output_terminal;
  if (options.stdin_pipe) {
    close(in[0]);
    stdin_ = in[1];
  }
  // While the parent held these write ends, reading would never report the end of the stream, even
  // after the program had gone.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
  SetNonBlocking(out_);
  SetNonBlocking(err_);
}

ProgramRun::~ProgramRun() {
  if (!ended_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  CloseInput();
  for (int fd : {out_, err_, terminal_}) {
    if (fd >= 0) close(fd);
  }
}

void ProgramRun::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(stdin_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    ASSERT_GT(n, 0) << "the program's standard input took nothing";
    bytes.remove_prefix(static_cast<size_t>(n));
    Drain();  // a program that writes while it reads must not block on us
  }
}

void ProgramRun::CloseInput() {
  // Resetting to -1 makes repeated calls harmless: Wait and the destructor both call this after a
  // test may have done so.
  if (stdin_ >= 0) close(stdin_);
  stdin_ = -1;
}

void ProgramRun::Type(std::string_view keys) {
  ASSERT_GE(terminal_, 0) << "the program was started without a terminal";
  // The keys pass through the terminal's own processing: while ISIG is set, Ctrl-C raises SIGINT
  // instead of reaching the program as a byte.
  EXPECT_EQ(write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void ProgramRun::Signal(int sig) { kill(pid_, sig); }

void ProgramRun::Drain() {
  // At the end of the stream the descriptor is closed and set to -1, so later calls and the
  // destructor pass over it.
  if (out_ >= 0 && !ReadAvailable(out_, &out)) {
    close(out_);
    out_ = -1;
  }
  if (err_ >= 0 && !ReadAvailable(err_, &err)) {
    close(err_);
    err_ = -1;
  }
  if (terminal_ >= 0) {
    // What the program writes at its terminal is read, so that the
    // terminal never fills up; kept when the test asked for it.
    std::string written;
    SetNonBlocking(terminal_);
    // The result is ignored on purpose: the master side stays open until the destructor, since
    // Type and WaitForKeyMode use it.
    ReadAvailable(terminal_, &written);
    if (keep_screen_) screen += written;
  }
}

bool ProgramRun::Poll() {
  Drain();
  if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  // The program may have written between the first Drain and its end; this second one collects
  // that remainder.
  if (ended_) Drain();
  return !ended_;
}

bool ProgramRun::WaitForOutput(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const bool running = Poll();
    // Searched before looking at `running`, so text written just before the program ended still
    // counts. The whole of out is searched, so text from before the call matches at once.
    if (out.find(text) != std::string::npos) return true;
    if (!running || Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool ProgramRun::WaitForScreen(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const bool running = Poll();
    // Without output_terminal, screen stays empty and a non-empty text is not found.
    if (screen.find(text) != std::string::npos) return true;
    if (!running || Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool ProgramRun::WaitForKeyMode(std::chrono::milliseconds timeout) {
  if (terminal_ < 0) return false;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const bool running = Poll();
    // The master side reads the modes the program set on its side.
    termios modes;
    if (tcgetattr(terminal_, &modes) == 0 && (modes.c_lflag & ISIG) == 0) return true;
    if (!running || Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int ProgramRun::Wait(std::chrono::milliseconds timeout) {
  CloseInput();
  const auto deadline = Clock::now() + timeout;
  // Polling keeps the pipes drained meanwhile; a plain blocking waitpid could hang on a program
  // stuck writing to a full pipe.
  while (Poll()) {
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "the program did not end; killed";
      kill(pid_, SIGKILL);
      // Blocking is fine here, as SIGKILL cannot be caught. status_ then tells of a signal, which
      // gives -1 below.
      waitpid(pid_, &status_, 0);
      ended_ = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Drain();
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               RunOptions options) {
  // Input comes from /dev/null unless the options name a file or the terminal, so a program that
  // reads it meets the end at once.
  options.stdin_pipe = false;
  ProgramRun run(program, args, std::move(options));
  return run.Wait();
}

}  // namespace tv::test
