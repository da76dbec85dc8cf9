// What the hosted load benchmark is told to do: where the server listens,
// its accounts, and the load.
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

struct LoadOptions {
  int port = 0;
  pid_t server = 0;  // serve-ssh's process: the server side is what runs under it
  std::string play_user;
  std::string versus_user;
  std::string watch_user;
  int players = 0;
  bool versus = false;  // the players play each other in pairs, not the computer
  int watchers = 0;     // people who watch the players' games
  double rate = 20.0;   // connections a second: a burst would meet sshd's MaxStartups
  double play_seconds = 20.0;
  std::string cipher;
};

// Throws std::invalid_argument with the usage on anything unknown or missing.
LoadOptions parse_load_options(int argc, char** argv);

}  // namespace bench
