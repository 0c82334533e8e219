/*
 * Runs a cupsd of the test's own on a loopback port, with its configuration, spool, logs and
 * filters in a scratch directory. Start builds that directory, spawns the daemon and watches its
 * log until it listens, taking another port when the first is gone. From then on `root_` and
 * `port_` connect the rest: the install functions write below `root_`, while Run and Status reach
 * the daemon through `port_`. Jobs are submitted with the command-line tools and followed with IPP
 * requests. The destructor stops the daemon before it removes the directory.
 */
#include "tests/support/private_scheduler.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <system_error>
#include <thread>

#include "tests/support/test_files.h"

extern char** environ;

namespace tv::test {
namespace {

namespace fs = std::filesystem;

// The scheduler's programs: the filters, backends and helpers it runs.
constexpr const char kSystemServerBin[] = "/usr/lib/cups";

// Binding to port 0 makes the kernel choose a port; closing the socket gives it back, so the
// number is a suggestion and not a reservation. Returns 0 when binding fails.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  close(fd);
  return port;
}

// A successful connect proves that something listens on the port, not that it is this scheduler,
// so Spawn also looks for its line in the log.
bool Answers(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// True when every directory above `dir` can be passed through by others
// (the scheduler's user must reach its files).
bool OthersCanReach(const fs::path& dir) {
  // Starts with `dir` itself and leaves out the root directory: for /tmp/a it looks at /tmp/a and
  // /tmp. A directory that cannot be examined counts as unreachable.
  for (fs::path p = fs::absolute(dir); !p.empty() && p != p.root_path(); p = p.parent_path()) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

void MakeDir(const fs::path& p, fs::perms mode = fs::perms(0755)) {
  fs::create_directories(p);
  // Set separately because the umask limits the mode of a directory when it is created.
  fs::permissions(p, mode);
}

}  // namespace

std::unique_ptr<PrivateScheduler> PrivateScheduler::Start(const Options& options,
                                                          std::string* error) {
  if (access("/usr/sbin/cupsd", X_OK) != 0) {
    *error = "cupsd is not installed";
    return nullptr;
  }
  std::unique_ptr<PrivateScheduler> s(new PrivateScheduler);
  // On failure `s` is destroyed here, which stops a daemon that started but did not answer and
  // removes the scratch directory.
  if (!s->Launch(options, error)) return nullptr;
  return s;
}

bool PrivateScheduler::Launch(const Options& options, std::string* error) {
  // The scratch base when the scheduler's user can reach it, else /tmp
  // (a TMPDIR under a private home directory is not reachable).
  std::string base = ScratchBase();
  if (!OthersCanReach(base)) base = "/tmp";
  std::string pattern = base + "/tvcups_XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards. `root_` is set
  // only on success, and the destructor removes nothing while it is empty.
  if (mkdtemp(pattern.data()) == nullptr) {
    *error = "cannot make a scratch directory under " + base;
    return false;
  }
  root_ = pattern;
  const fs::path root(root_);
  // mkdtemp gives the directory mode 0700, which would shut out the scheduler's user.
  fs::permissions(root, fs::perms(0755));
  for (const char* d : {"etc/ppd", "etc/ssl", "spool", "cache", "state", "log", "share"}) {
    MakeDir(root / d);
  }
  // The filters' temporary directory, writable by the scheduler's user.
  MakeDir(root / "tmp", fs::perms(01777));
  // The system's backends and helpers, and a filter directory of our own
  // holding the system's filters beside the ones a test installs.
  MakeDir(root / "lib/filter");
  for (const char* d : {"backend", "daemon", "cgi-bin", "monitor", "notifier"}) {
    fs::create_directory_symlink(fs::path(kSystemServerBin) / d, root / "lib" / d);
  }
  std::error_code ec;
  // Filters are linked one by one, not as a directory, so that InstallFilter can replace one
  // without touching the system's. With `ec`, a missing directory makes an empty loop instead of
  // an exception.
  for (const auto& f : fs::directory_iterator(fs::path(kSystemServerBin) / "filter", ec)) {
    fs::create_symlink(f.path(), root / "lib/filter" / f.path().filename(), ec);
  }

  auto with_root = [&](std::string line) {
    // Each search starts again at the front of the line, which comes to an end as long as the
    // scratch path does not itself contain {root}.
    for (size_t at; (at = line.find("{root}")) != std::string::npos;) line.replace(at, 6, root_);
    return line;
  };
  std::ofstream files(root / "etc/cups-files.conf");
  files << "ServerRoot " << root_ << "/etc\n"
        << "ServerBin " << root_ << "/lib\n"
        << "RequestRoot " << root_ << "/spool\n"
        << "CacheDir " << root_ << "/cache\n"
        << "StateDir " << root_ << "/state\n"
        << "TempDir " << root_ << "/tmp\n"
        << "ErrorLog " << root_ << "/log/error_log\n"
        << "AccessLog " << root_ << "/log/access_log\n"
        << "PageLog " << root_ << "/log/page_log\n"
        << "Printcap " << root_ << "/state/printcap\n"
        << "User lp\nGroup lp\nSystemGroup root\nFileDevice No\n";
  for (const std::string& line : options.extra_files_config) files << with_root(line) << "\n";
  // Writes out the buffer before the daemon reads the file; `files` stays in scope through the
  // attempts below.
  files.close();

  // The free port is free only when asked: another test may take it before
  // the scheduler binds it. The scheduler's log tells whether it listens
  // there; if not, it starts again on another.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreePort();
    std::ofstream conf(root / "etc/cupsd.conf");
    conf << "Listen 127.0.0.1:" << port_ << "\n"
         << "LogLevel debug\nMaxLogSize 0\nBrowsing No\nDefaultAuthType None\nWebInterface No\n"
         << "DefaultPaperSize Letter\n"
         << "<Location />\n  Order allow,deny\n  Allow from 127.0.0.1\n</Location>\n"
         << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    for (const std::string& line : options.extra_config) conf << with_root(line) << "\n";
    conf.close();
    switch (Spawn(error)) {
      case Started::kListening:
        return true;
      case Started::kPortTaken:
        // The daemon may still be running without its socket, so it is ended before the next
        // attempt overwrites `pid_`.
        Stop();
        continue;
      case Started::kFailed:
        return false;
    }
  }
  *error = "cupsd found no free port";
  return false;
}

PrivateScheduler::Started PrivateScheduler::Spawn(std::string* error) {
  const std::string conf_path = root_ + "/etc/cupsd.conf";
  const std::string files_path = root_ + "/etc/cups-files.conf";
  const std::string out_path = root_ + "/log/cupsd.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // Standard error joins standard output in a file that is truncated at each start, so a start-up
  // failure shows this attempt's output alone.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Makes the daemon the leader of a new process group, so that Stop can kill it together with the
  // children still in that group.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  // -f keeps cupsd in the foreground; if it forked into the background, `pid_` would name a
  // process that had already ended.
  std::vector<std::string> args = {"/usr/sbin/cupsd", "-f", "-c", conf_path, "-s", files_path};
  // Holds pointers into the strings of `args`, which must therefore neither change nor go away
  // before the spawn.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) {
    // Stop takes a `pid_` of 0 or less to mean that there is no process to end.
    pid_ = -1;
    *error = "cannot start cupsd";
    return Started::kFailed;
  }
  const std::string address = "127.0.0.1:" + std::to_string(port_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const std::string log = ErrorLog();
    // The port is part of the address, so lines an earlier attempt left for another port do not
    // match. The space at the end keeps port 4000 from matching 40001.
    if (log.find("Listening to " + address + " ") != std::string::npos && Answers(port_)) {
      return Started::kListening;
    }
    // Looked at before the exit check, so a daemon that logged this and then ended counts as a
    // taken port, not as a failure.
    if (log.find("Unable to open listen socket for address " + address) != std::string::npos) {
      return Started::kPortTaken;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The process has been reaped and its number may be reused, so Stop must not signal it.
      pid_ = -1;
      *error = "cupsd ended at start-up:\n" + ReadFile(out_path) + log;
      return Started::kFailed;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      *error = "cupsd did not answer on port " + std::to_string(port_) + "\n" + log;
      return Started::kFailed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void PrivateScheduler::Stop() {
  if (pid_ <= 0) return;
  // The daemon alone gets SIGTERM and has about 10 seconds, 200 looks 50 ms apart, to end. After
  // that SIGKILL goes to the whole group, and the last waitpid reaps the daemon.
  kill(pid_, SIGTERM);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    ended = waitpid(pid_, &status, WNOHANG) == pid_;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

PrivateScheduler::~PrivateScheduler() {
  Stop();
  // Setting TV_KEEP_SCHEDULER, even to nothing, keeps the directory with its logs and
  // configuration for inspection.
  if (!root_.empty() && std::getenv("TV_KEEP_SCHEDULER") == nullptr) {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
}

void PrivateScheduler::InstallFilter(const std::string& program, const std::string& name) {
  const fs::path to = fs::path(root_) / "lib/filter" / name;
  // The name may be a link to a system filter. Removing it takes away the link and not its target,
  // and copy_file would fail on a name that exists.
  fs::remove(to);
  fs::copy_file(program, to);
  fs::permissions(to, fs::perms(0755));
}

void PrivateScheduler::LinkFilter(const std::string& program, const std::string& name) {
  const fs::path to = fs::path(root_) / "lib/filter" / name;
  fs::remove(to);
  // The target is made absolute because a relative one would be resolved from the link's own
  // directory. Unlike a copy, the program must stay where it is and be reachable for the
  // scheduler's user.
  fs::create_symlink(fs::absolute(program), to);
}

std::string PrivateScheduler::InstallData(const std::string& file, const std::string& name) {
  const fs::path to = fs::path(root_) / "share" / name;
  fs::remove(to);
  fs::copy_file(file, to);
  // copy_file carries over the source's mode, which might keep the scheduler's user from reading
  // the copy.
  fs::permissions(to, fs::perms(0644));
  return to.string();
}

CommandResult PrivateScheduler::Run(const std::vector<std::string>& command) const {
  CommandResult result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // The caller's own CUPS_ settings are left out, so that they cannot steer the command
    // elsewhere.
    if (std::strncmp(*e, "CUPS_", 5) != 0) env.emplace_back(*e);
  }
  env.push_back("CUPS_SERVER=127.0.0.1:" + std::to_string(port_));
  // Filled after `env` is complete, since adding to `env` could move its strings and leave these
  // pointers dangling.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = command;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this end open, the read loop would never see the end of the pipe.
  close(out[1]);
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n;
    // Reads to the end before waiting: a command with more output than the pipe holds would block,
    // and waitpid with it.
    while ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) result.output.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A command ended by a signal has no exit code and gives -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  } else {
    // posix_spawnp returns the error number itself, so errno is not used.
    result.output = command[0] + ": " + std::strerror(spawned);
  }
  close(out[0]);
  return result;
}

CommandResult PrivateScheduler::AddQueue(const std::string& queue, const std::string& device_uri,
                                         const std::string& ppd,
                                         const std::vector<std::string>& options) {
  // The place of -E matters to lpadmin: after -p it enables the queue and lets it accept jobs,
  // while before it would ask for encryption.
  std::vector<std::string> args = {"lpadmin", "-p", queue, "-v", device_uri, "-P", ppd, "-E"};
  for (const std::string& o : options) {
    args.push_back("-o");
    args.push_back(o);
  }
  return Run(args);
}

int PrivateScheduler::Submit(const std::string& queue, const std::string& file,
                             const std::string& user, const std::vector<std::string>& lp_args,
                             std::string* error) {
  std::vector<std::string> args = {"lp", "-d", queue, "-U", user};
  args.insert(args.end(), lp_args.begin(), lp_args.end());
  // Ends the options, so that a file name starting with a dash is still taken as a file.
  args.push_back("--");
  args.push_back(file);
  const CommandResult r = Run(args);
  std::smatch m;
  // The queue name may contain dashes: from "request id is a-b-12" the greedy \S+ takes "a-b" and
  // the group takes 12. Without a match the result is 0, with the command's output in `error`.
  if (r.exit_code == 0 &&
      std::regex_search(r.output, m, std::regex("request id is \\S+-([0-9]+)"))) {
    return std::stoi(m[1]);
  }
  if (error) *error = r.output;
  return 0;
}

JobStatus PrivateScheduler::Status(int job_id) const {
  JobStatus status;
  http_t* http =
      httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
  if (http == nullptr) {
    // Also set when the connection is refused, not just when the 5 seconds run out.
    status.timed_out = true;
    return status;
  }
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri =
      "ipp://127.0.0.1:" + std::to_string(port_) + "/jobs/" + std::to_string(job_id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "root");
  // cupsDoRequest frees the request, so only the response is deleted below.
  ipp_t* response = cupsDoRequest(http, request, "/");
  if (response != nullptr) {
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
      // The number is cast as it comes, so JobState's values have to equal IPP's job-state
      // numbers. An attribute that is not in the response leaves its field at the default.
      status.state = static_cast<JobState>(ippGetInteger(a, 0));
    }
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD)) {
      for (int i = 0; i < ippGetCount(a); ++i) {
        if (i) status.reasons += ",";
        status.reasons += ippGetString(a, i, nullptr);
      }
    }
    if (ipp_attribute_t* a =
            ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT)) {
      status.message = ippGetString(a, 0, nullptr);
    }
    if (ipp_attribute_t* a =
            ippFindAttribute(response, "job-media-sheets-completed", IPP_TAG_INTEGER)) {
      status.sheets = ippGetInteger(a, 0);
    }
    ippDelete(response);
  }
  httpClose(http);
  return status;
}

JobStatus PrivateScheduler::WaitForJob(int job_id, double seconds, int poll_ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    JobStatus s = Status(job_id);
    // IPP numbers processing 5, stopped 6, canceled 7, aborted 8 and completed 9, so a stopped job
    // ends the wait too, while a held one (4) does not.
    if (s.state >= JobState::kStopped && s.state != JobState::kProcessing) return s;
    if (std::chrono::steady_clock::now() > deadline) {
      // The last status read goes back with the mark, so the caller can see where the job stood.
      s.timed_out = true;
      return s;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
  }
}

bool PrivateScheduler::WaitUntilProcessing(int job_id, double seconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // Later states count as well, so a job that finished between two looks is not missed.
  while (Status(job_id).state < JobState::kProcessing) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Reads the file anew on each call, which lets Spawn follow the log as it grows.
std::string PrivateScheduler::ErrorLog() const { return ReadFile(root_ + "/log/error_log"); }

}  // namespace tv::test
