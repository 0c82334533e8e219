// The PC speaker: a tone of a given frequency for a given time.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace tv::platform {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Returns when the tone is over (or at once where no sound can be made).
  virtual void Tone(int hertz, int milliseconds) = 0;
};

// The terminal bell on a terminal (the duration is kept as a pause), nothing
// elsewhere.
std::unique_ptr<Speaker> MakeTerminalSpeaker(int fd);
// The same for a descriptor already known to be a terminal or not.
std::unique_ptr<Speaker> MakeTerminalSpeaker(int fd, bool is_terminal);

class RecordingSpeaker : public Speaker {
 public:
  void Tone(int hertz, int milliseconds) override { tones.emplace_back(hertz, milliseconds); }
  std::vector<std::pair<int, int>> tones;
};

}  // namespace tv::platform
