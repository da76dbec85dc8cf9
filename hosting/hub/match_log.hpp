// The one line the server logs for each match: who played, the score, how
// and why it ended, when it started and how long it lasted. Never a key.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace hub {

struct MatchEnd {
  std::uint64_t number = 0;  // counts every match the server started
  std::string left;          // who played each side, as the server knows them
  std::string right;
  int left_score = 0;
  int right_score = 0;
  enum class Result : std::uint8_t { LeftWon, RightWon, Unfinished } result = Result::Unfinished;
  std::string why;
  std::chrono::system_clock::time_point started;
  std::chrono::system_clock::time_point ended;
};

std::string match_log_line(const MatchEnd& end);

}  // namespace hub
