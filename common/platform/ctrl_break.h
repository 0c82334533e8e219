// The Ctrl-Break switch and pending flag. SIGINT (and Ctrl-C read as a key)
// set the pending flag while the switch is on; the flag is acted on at the
// next console write or key read (see TextConsole).
#pragma once

namespace platform {

class CtrlBreak {
 public:
  // Installs the SIGINT handler for the process (once); tests may skip it.
  static void InstallSignalHandler();

  void SetEnabled(bool on);
  bool Enabled() const;
  // A Ctrl-Break key press: remembered only while the switch is on.
  void Press();
  bool Pending() const;
  void ClearPending();
};

}  // namespace platform
