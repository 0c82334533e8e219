// A print scheduler of a test's own: the system's cupsd binary started as a
// child process, with its configuration, spool, cache, state, temporary and
// log directories under a scratch directory, listening only on 127.0.0.1 at
// a free port. Filters and their data are copied in with modes that let the
// scheduler's unprivileged user run and read them, wherever the build tree
// lies. Client commands (lpadmin, lp, cancel) are run against it alone.
#pragma once

#include <sys/types.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tv::test {

struct CommandResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

// IPP job states, as numbers.
enum class JobState { kPending = 3, kHeld, kProcessing, kStopped, kCanceled, kAborted, kCompleted };

inline void PrintTo(JobState s, std::ostream* os) {
  static const char* const kNames[] = {"pending",  "held",    "processing", "stopped",
                                       "canceled", "aborted", "completed"};
  const int i = static_cast<int>(s) - 3;
  *os << (i >= 0 && i < 7 ? kNames[i] : "unknown");
}

struct JobStatus {
  JobState state = JobState::kPending;
  bool timed_out = false;
  std::string reasons;  // job-state-reasons, comma separated
  std::string message;  // job-printer-state-message
  int sheets = 0;       // job-media-sheets-completed (the filter's PAGE: lines)
};

class PrivateScheduler {
 public:
  struct Options {
    // Lines added to cupsd.conf (JobRetryInterval, SetEnv, ...); "{root}"
    // stands for the scheduler's directory.
    std::vector<std::string> extra_config;
    // Lines added to cups-files.conf (SetEnv, ...), with "{root}" as above.
    std::vector<std::string> extra_files_config;
  };

  // Starts the scheduler; empty with `*error` set when it cannot start
  // (cupsd missing, or not answering within a few seconds).
  static std::unique_ptr<PrivateScheduler> Start(const Options& options, std::string* error);
  ~PrivateScheduler();  // stops the scheduler and removes its directory
  PrivateScheduler(const PrivateScheduler&) = delete;
  PrivateScheduler& operator=(const PrivateScheduler&) = delete;

  int port() const { return port_; }
  const std::string& root() const { return root_; }

  // Copies a program into the scheduler's filter directory as `name`.
  void InstallFilter(const std::string& program, const std::string& name);
  // Links an installed filter into it, so that the program still runs from
  // where it was installed (and finds its data from there).
  void LinkFilter(const std::string& program, const std::string& name);
  // Copies a file into `share/` (readable by the scheduler's user); returns
  // its path there.
  std::string InstallData(const std::string& file, const std::string& name);

  // Runs a client program (looked up on PATH) against this scheduler only.
  CommandResult Run(const std::vector<std::string>& argv) const;
  // lpadmin -p QUEUE -v URI -P PPD -E, plus `options` (-o name=value ...).
  CommandResult AddQueue(const std::string& queue, const std::string& device_uri,
                         const std::string& ppd, const std::vector<std::string>& options = {});
  // lp -d QUEUE -U USER [-o ...] FILE; returns the job id, or 0 with the
  // command's output in `*error`.
  int Submit(const std::string& queue, const std::string& file, const std::string& user,
             const std::vector<std::string>& lp_args = {}, std::string* error = nullptr);
  // The job's state now, asked over IPP.
  JobStatus Status(int job_id) const;
  // Waits until the job has left the pending, held and processing states,
  // or `seconds` pass (then timed_out is set), asking every `poll_ms`.
  JobStatus WaitForJob(int job_id, double seconds, int poll_ms = 100) const;
  // Waits until the job is processing (or beyond); false on time-out.
  bool WaitUntilProcessing(int job_id, double seconds) const;
  // The scheduler's error log (for test failure messages).
  std::string ErrorLog() const;

 private:
  PrivateScheduler() = default;
  bool Launch(const Options& options, std::string* error);
  enum class Started { kListening, kPortTaken, kFailed };
  Started Spawn(std::string* error);
  void Stop();

  std::string root_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace tv::test
