// How late a 50 ms tick anchored as the game's is comes on this machine
// while the load runs: a thread of the load program that does nothing but
// wait for such ticks. What it sees late, every game sees late, whatever
// the game does: the machine's own share of the frame intervals.
#pragma once

#include <thread>
#include <vector>

namespace bench {

class TickProbe {
 public:
  TickProbe();
  // Stops the ticks; gives how late each one came, in milliseconds.
  std::vector<double> stop();

 private:
  std::vector<double> late_ms_;  // written by the thread alone until it is joined
  std::jthread thread_;
};

}  // namespace bench
