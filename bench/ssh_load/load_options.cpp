/*
 * Reads the command line into LoadOptions as key and value pairs, then checks the whole result at
 * once. --versus is the only flag without a value; every other key consumes the argument after it.
 * An unknown key, a key with no value or a failed check throws std::invalid_argument carrying
 * USAGE, and std::stoi or std::stod also throw on a value that is not a number.
 */
#include "load_options.hpp"

#include <stdexcept>
#include <vector>

namespace bench {
namespace {

constexpr const char* USAGE =
    "usage: ssh_load --port P --server-pid PID --play-user NAME --versus-user NAME "
    "--watch-user NAME --players N [--versus | --watchers M] [--rate R] [--play-seconds S] "
    "[--cipher NAME]";

}  // namespace

LoadOptions parse_load_options(int argc, char** argv) {
  LoadOptions options;
  // argv[0], the program's name, is skipped.
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& key = args[i];
    if (key == "--versus") {
      options.versus = true;
      continue;
    }
    // A value-taking key given last, with nothing after it.
    if (i + 1 >= args.size()) {
      throw std::invalid_argument(USAGE);
    }
    // Advancing i here makes the loop resume at the next key; a key given twice keeps its later
    // value.
    const std::string& value = args[++i];
    if (key == "--port") {
      options.port = std::stoi(value);
    } else if (key == "--server-pid") {
      options.server = std::stoi(value);
    } else if (key == "--play-user") {
      options.play_user = value;
    } else if (key == "--versus-user") {
      options.versus_user = value;
    } else if (key == "--watch-user") {
      options.watch_user = value;
    } else if (key == "--players") {
      options.players = std::stoi(value);
    } else if (key == "--watchers") {
      options.watchers = std::stoi(value);
    } else if (key == "--rate") {
      options.rate = std::stod(value);
    } else if (key == "--play-seconds") {
      options.play_seconds = std::stod(value);
    } else if (key == "--cipher") {
      options.cipher = value;
    } else {
      throw std::invalid_argument("unknown option " + key + "\n" + USAGE);
    }
  }
  // All three account names are required, whichever mode the run uses.
  const bool accounts =
      !options.play_user.empty() && !options.versus_user.empty() && !options.watch_user.empty();
  // --versus and a positive --watchers exclude each other; watchers may be 0, while rate and
  // play_seconds, 20 unless given, must stay positive.
  if (options.port <= 0 || options.server <= 0 || !accounts || options.players <= 0 ||
      options.watchers < 0 || (options.versus && options.watchers > 0) || options.rate <= 0.0 ||
      options.play_seconds <= 0.0) {
    throw std::invalid_argument(USAGE);
  }
  return options;
}

}  // namespace bench
