// The clock: the local time of day in hours, minutes and seconds.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tv::platform {

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay Now() = 0;
};

std::unique_ptr<Clock> MakeSystemClock();

// For tests: reads the times given, one per call; the last one repeats.
class SetClock : public Clock {
 public:
  explicit SetClock(std::vector<TimeOfDay> times) : times_(std::move(times)) {}
  TimeOfDay Now() override;

 private:
  std::vector<TimeOfDay> times_;
  size_t next_ = 0;
};

}  // namespace tv::platform
