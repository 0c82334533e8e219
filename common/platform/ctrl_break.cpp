/*
 * Keeps the break switch and its flag, and folds the process-wide signal state into the flag when
 * Pending is called.
 */
#include "common/platform/ctrl_break.h"

#include "common/platform/process_signals.h"

namespace tv::platform {

void CtrlBreak::InstallSignalHandler() { signals::InstallBreakHandler(); }

void CtrlBreak::SetEnabled(bool on) {
  if (on == enabled_) return;
  // Must run before enabled_ changes, because Pending records a signal only while the switch is
  // on.
  if (!on) Pending();  // a break that came while on stays pending
  signals::TakeBreakSignal();
  enabled_ = on;
  signals::SetBreakArmed(on);
}

bool CtrlBreak::Enabled() const { return enabled_; }

void CtrlBreak::Press() {
  if (enabled_) pending_ = true;
}

bool CtrlBreak::Pending() const {
  if (signals::TakeBreakSignal() && enabled_) pending_ = true;
  return pending_;
}

void CtrlBreak::ClearPending() {
  pending_ = false;
  signals::TakeBreakSignal();
}

}  // namespace tv::platform
