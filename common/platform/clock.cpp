/*
 * Supplies the time of day either from the system's local time or from a fixed list.
 */
#include "common/platform/clock.h"

#include <ctime>

namespace tv::platform {

namespace {

class SystemClock : public Clock {
 public:
  TimeOfDay Now() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return {};
    return {local.tm_hour, local.tm_min, local.tm_sec};
  }
};

}  // namespace

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }

TimeOfDay SetClock::Now() {
  if (times_.empty()) return {};
  // Past the end the last entry is read again: two times give entries 0, 1, 1.
  const TimeOfDay t = times_[next_ < times_.size() ? next_ : times_.size() - 1];
  if (next_ < times_.size()) ++next_;
  return t;
}

}  // namespace tv::platform
