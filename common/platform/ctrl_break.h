// The Ctrl-Break switch and pending flag. SIGINT (and Ctrl-C read as a key)
// set the pending flag while the switch is on; the flag is acted on at the
// next console write or key read (see TextConsole).
#pragma once

namespace tv::platform {

class CtrlBreak {
 public:
  // Installs the SIGINT handler for the process (once); tests may skip it.
  // Until then SetEnabled touches no process state. While the switch is off
  // SIGINT is ignored; while it is on it sets the pending flag, and
  // interrupts a blocking system call (no restart), so that a write stuck
  // on a printer comes back as a failure and the break is seen.
  static void InstallSignalHandler();

  void SetEnabled(bool on);
  bool Enabled() const;
  // A Ctrl-Break key press: remembered only while the switch is on.
  void Press();
  // Also takes in a SIGINT that arrived while the switch was on.
  bool Pending() const;
  void ClearPending();

 private:
  bool enabled_ = false;
  mutable bool pending_ = false;
};

}  // namespace tv::platform
